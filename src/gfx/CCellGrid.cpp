/*
 * Answers blocked-cell queries and moves the grid to and from its record: four words of size and
 * offset, then one byte per cell. The fields are public and can disagree, so Write refuses a grid
 * with the wrong number of cells and IsCellSet tests the index against the array too.
 */
#include "gfx/CCellGrid.h"

#include "gfx/RecordIo.h"

namespace GfxBrin {

bool CCellGrid::IsCellSet(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= cellsX || y >= cellsY) {
        return false;
    }
    // In a grid 5 cells wide, cell (2, 3) has index 2 + 3 * 5 = 17.
    const size_t index = static_cast<size_t>(x) + static_cast<size_t>(y) * cellsX;
    return index < cells.size() && cells[index] != 0;
}

bool CCellGrid::Read(Basic::CFileStream& stream) {
    int32_t x = 0;
    int32_t y = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    if (!ReadWord(stream, x) || !ReadWord(stream, y) || !ReadWord(stream, offsetX) ||
        !ReadWord(stream, offsetY) || x < 0 || y < 0) {
        return false;
    }
    // Multiplied in 64 bits, so 65536 x 65536 gives 4294967296 and not a wrapped 0 that would pass
    // the test below.
    const int64_t count = static_cast<int64_t>(x) * y;
    if (count > RemainingBytes(stream)) {
        return false;
    }
    // A record rejected above leaves the old grid as it was; from here on it is replaced.
    cellsX = x;
    cellsY = y;
    cellOffsetX = offsetX;
    cellOffsetY = offsetY;
    cells.assign(static_cast<size_t>(count), 0);
    return stream.Read(cells.data(), cells.size());
}

bool CCellGrid::Write(Basic::CFileStream& stream) const {
    const int64_t count = static_cast<int64_t>(cellsX) * cellsY;
    if (cellsX < 0 || cellsY < 0 || static_cast<int64_t>(cells.size()) != count) {
        return false; // a grid whose cells do not match its size cannot be stored
    }
    unsigned char words[16];
    PutWord(words, static_cast<uint32_t>(cellsX));
    PutWord(words + 4, static_cast<uint32_t>(cellsY));
    PutWord(words + 8, static_cast<uint32_t>(cellOffsetX));
    PutWord(words + 12, static_cast<uint32_t>(cellOffsetY));
    return stream.Write(words, sizeof words) && stream.Write(cells.data(), cells.size());
}

} // namespace GfxBrin
