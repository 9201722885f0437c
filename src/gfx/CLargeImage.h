#pragma once

#include "gfx/AGfxObject.h"
#include "gfx/CImage.h"

#include <memory>
#include <vector>

namespace GfxBrin {

/// A picture cut into pieces of at most 256 x 256, row by row.
class CLargeImage : public AGfxObject {
public:
    /// The first piece, or null when there is none.
    CImage* GetImage() override;
    bool Read(Basic::CFileStream& stream) override;
    /// Writes the large-image record; false (writing nothing) when a piece is missing,
    /// since the record cannot express an absent piece.
    bool Write(Basic::CFileStream& stream) const override;
    EGfxType GetType() const override { return GFX_LARGEIMAGE; }
    int32_t GetImageCount() const override { return GetPieceCount(); }
    CImage* GetImageAt(int32_t i) const override { return GetPieceAt(i); }

    int32_t GetPieceCount() const { return static_cast<int32_t>(pieces_.size()); }
    /// Piece i, or null when it is empty or i is out of range.
    CImage* GetPieceAt(int32_t i) const;
    /// Stores image at slot i (releasing the old one); ignored when i is out of range.
    void SetPieceAt(int32_t i, std::unique_ptr<CImage> image);
    void AddEmptyPieces(int32_t n);
    int32_t GetColumns() const { return columns_; }
    void SetColumns(int32_t n) { columns_ = n; }

private:
    std::vector<std::unique_ptr<CImage>> pieces_;
    int32_t columns_ = 0; ///< pieces per row
};

} // namespace GfxBrin
