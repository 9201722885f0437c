#pragma once

#include <cstdint>
#include <vector>

namespace Basic {
class CFileStream;
}

namespace GfxBrin {

/// The blocking grid of cell sprites and cell animations: one byte per cell, row by row.
struct CCellGrid {
    int32_t cellsX = 0;
    int32_t cellsY = 0;
    int32_t cellOffsetX = 0; ///< pixels from the image's origin
    int32_t cellOffsetY = 0;
    std::vector<uint8_t> cells; ///< cell (x, y) is cells[x + y * cellsX]; non-zero = blocked

    /// False outside the grid.
    bool IsCellSet(int32_t x, int32_t y) const;
    /// Reads the grid record; false when it is damaged (negative or oversized counts, or
    /// a record that runs past the end of the stream).
    bool Read(Basic::CFileStream& stream);
    bool Write(Basic::CFileStream& stream) const;

    friend bool operator==(const CCellGrid&, const CCellGrid&) = default;
};

} // namespace GfxBrin
