#pragma once

#include "gfx/CCellGrid.h"

namespace Basic {
class CFileStream;
}

namespace GfxBrin {

/// Gives a sprite or animation class a blocking grid: its record is followed by the grid
/// record, and the cell queries answer from the grid.
template <class TBase> class CCellGridObject : public TBase {
public:
    bool Read(Basic::CFileStream& stream) override {
        return TBase::Read(stream) && grid_.Read(stream);
    }
    bool Write(Basic::CFileStream& stream) const override {
        return TBase::Write(stream) && grid_.Write(stream);
    }

    bool IsCellSet(int32_t x, int32_t y) const override { return grid_.IsCellSet(x, y); }
    int32_t GetCellsX() const override { return grid_.cellsX; }
    int32_t GetCellsY() const override { return grid_.cellsY; }
    int32_t GetCellOffsetX() const override { return grid_.cellOffsetX; }
    int32_t GetCellOffsetY() const override { return grid_.cellOffsetY; }
    CCellGrid& GetGrid() { return grid_; }
    const CCellGrid& GetGrid() const { return grid_; }

private:
    CCellGrid grid_;
};

} // namespace GfxBrin
