/*
 * Pixel work on source images before and while they go into textures: trimming invisible borders,
 * widening 16-bit pixels, cutting large images into texture-sized pieces and copying an image into
 * its texture. CropImage and CutLargeImage both take their rectangles through CopyRect, whose null
 * result they turn into an "out of memory" failure. Rows are addressed through each canvas's own
 * pitch, so source and target may differ in it.
 */
#include "editor/ImageOperations.h"
#include "editor/CTextureBuilder.h"
#include "editor/LibraryConstants.h"
#include "graphics/PixelFormat.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace EditorBrin {

using Basic::CCharString;
using Graphics::CCanvas;

/// Copies the w x h rectangle at (sx, sy) of source into a new canvas of the same depth.
std::unique_ptr<CCanvas> CopyRect(const CCanvas& source, int32_t sx, int32_t sy, int32_t w,
                                  int32_t h) {
    // Does not check the rectangle, so callers must pass one that lies inside source. Returns null
    // only when the new canvas cannot be created.
    auto piece = std::make_unique<CCanvas>();
    if (!piece->Create(w, h, source.GetBitsPerPixel())) {
        return nullptr;
    }
    const int32_t bytesPerPixel = source.GetBitsPerPixel() / 8;
    const size_t rowBytes = static_cast<size_t>(w) * bytesPerPixel;
    uint8_t* target = piece->Lock();
    // A rectangle without area is allowed and copies nothing; CutLargeImage asks for such pieces
    // when a side is a multiple of the texture size.
    if (rowBytes != 0 && h != 0) {
        for (int32_t row = 0; row < h; ++row) {
            std::memcpy(target + static_cast<size_t>(row) * piece->GetPitch(),
                        source.GetPixels() + static_cast<int64_t>(sy + row) * source.GetPitch() +
                            static_cast<int64_t>(sx) * bytesPerPixel,
                        rowBytes);
        }
    }
    piece->Unlock();
    return piece;
}

// Returns the number of pixels cut off, or nullopt with reason set when the copy fails, in which
// case record is unchanged. On the early return of 0 margins is not written.
std::optional<int64_t> CTextureBuilder::CropImage(SImageInfo& record, CCharString* reason,
                                                  SCropMargins* margins) {
    const CCanvas& source = *record.canvas;
    const int32_t w = source.GetWidth();
    const int32_t h = source.GetHeight();
    const int32_t bytesPerPixel = source.GetBitsPerPixel() / 8;
    if (w == 0 || h == 0 || (bytesPerPixel != 2 && bytesPerPixel != 4)) {
        return 0;
    }
    // The analysis runs on interface images, whose alpha is A4R4G4B4's top nibble at 16 bits
    // and byte 3 at 32.
    const Graphics::EPixelFormat format =
        bytesPerPixel == 4 ? Graphics::EPixelFormat::BytesBGRA : Graphics::EPixelFormat::A4R4G4B4;
    const uint8_t* pixels = source.GetPixels();
    const int32_t pitch = source.GetPitch();
    auto visible = [&](int32_t x, int32_t y) {
        return Graphics::IsVisible(format,
                                   pixels + int64_t{y} * pitch + int64_t{x} * bytesPerPixel);
    };

    // Rows are scanned whole for the top and bottom; columns only between them.
    int32_t top = -1;
    // Stops at the first row with a visible pixel; top stays -1 when there is none.
    for (int32_t y = 0; y < h && top < 0; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (visible(x, y)) {
                top = y;
                break;
            }
        }
    }
    int32_t left = 0;
    int32_t right = 1;
    int32_t bottom = 1;
    const bool empty = top < 0;
    if (empty) {
        // No visible pixel: one transparent pixel at the top-left corner stays.
        top = 0;
    } else {
        int32_t lastRow = top;
        // The scan ends above top, which is known to be visible, so an image with one visible row
        // keeps lastRow equal to top.
        for (int32_t y = h - 1; y > top; --y) {
            bool found = false;
            for (int32_t x = 0; x < w && !found; ++x) {
                found = visible(x, y);
            }
            if (found) {
                lastRow = y;
                break;
            }
        }
        int32_t firstColumn = w;
        int32_t lastColumn = -1;
        for (int32_t y = top; y <= lastRow; ++y) {
            // Looks only left of the best column so far, and the loop below only right of it, so
            // the columns already known to be inside are not tested again.
            for (int32_t x = 0; x < firstColumn; ++x) {
                if (visible(x, y)) {
                    firstColumn = x;
                    break;
                }
            }
            for (int32_t x = w - 1; x > lastColumn; --x) {
                if (visible(x, y)) {
                    lastColumn = x;
                    break;
                }
            }
        }
        // One extra column and row stay at the left and top where the image has them, none at the
        // right and bottom; right and bottom are exclusive. With visible pixels in x 3 to 6 and y
        // 2 to 5 of a 10 x 8 image, left is 2, right 7, top 1 and bottom 6: a 5 x 5 result with 55
        // pixels cut off.
        left = std::max(firstColumn - 1, 0);
        right = lastColumn + 1;
        top = std::max(top - 1, 0);
        bottom = lastRow + 1;
    }

    std::unique_ptr<CCanvas> cropped = CopyRect(source, left, top, right - left, bottom - top);
    if (!cropped) {
        if (reason) {
            *reason = "out of memory";
        }
        return std::nullopt;
    }
    if (empty) {
        // The kept pixel was invisible but may hold colour bits; clearing it makes all its bytes
        // zero.
        std::memset(cropped->Lock(), 0, static_cast<size_t>(bytesPerPixel));
        cropped->Unlock();
    }
    const int64_t cutOff = int64_t{w} * h - int64_t{right - left} * (bottom - top);
    if (margins) {
        *margins = {.left = left, .top = top, .right = w - right, .bottom = h - bottom};
    }
    // The origin moves with the cut so that it stays on the same pixel: 5 with two columns cut
    // becomes 3. It may turn negative.
    record.originX -= left;
    record.originY -= top;
    // source and pixels refer to the old canvas, so nothing may read them after this.
    record.canvas = std::move(cropped);
    return cutOff;
}

// Widens in place; a 32-bit canvas is left as it is, and depths other than 16 and 32 give false.
bool CTextureBuilder::WidenTo32Bit(CCanvas& canvas) {
    if (canvas.GetBitsPerPixel() != 16) {
        return canvas.GetBitsPerPixel() == 32;
    }
    CCanvas wide;
    if (!wide.Create(canvas.GetWidth(), canvas.GetHeight(), 32)) {
        return false;
    }
    // Takes all pixels as one long row, which needs rows stored without padding. The result goes
    // to a second canvas because creating canvas anew replaces the pixels being read.
    Graphics::WidenRow(canvas.GetPixels(), static_cast<size_t>(canvas.GetPixelCount()),
                       wide.Lock());
    wide.Unlock();
    if (!canvas.Create(wide.GetWidth(), wide.GetHeight(), 32)) {
        return false;
    }
    std::memcpy(canvas.Lock(), wide.GetPixels(), static_cast<size_t>(wide.GetSize()));
    canvas.Unlock();
    return true;
}

Basic::SResult CTextureBuilder::CutLargeImage(const SImageInfo& source,
                                              std::vector<std::unique_ptr<SImageInfo>>& pieces) {
    const CCanvas& canvas = *source.canvas;
    // The grid always has one column and one row beyond the full ones, even when the remainder is
    // 0. An image of 600 x 300 gives nx 2, rx 88, ny 1, ry 44, so 3 columns and 6 pieces, the
    // corner being 88 x 44 with index 5.
    const int32_t nx = canvas.GetWidth() / kTextureSize;
    const int32_t rx = canvas.GetWidth() % kTextureSize;
    const int32_t ny = canvas.GetHeight() / kTextureSize;
    const int32_t ry = canvas.GetHeight() % kTextureSize;
    const int32_t columns = nx + 1;
    const int32_t count = columns * (ny + 1);

    // Cut apart first, so that a failure leaves pieces as it was.
    std::vector<std::unique_ptr<SImageInfo>> cut;
    cut.reserve(static_cast<size_t>(count));
    // q and r are the column and row in the grid. index is passed in because pieces are not added
    // in index order once there are two or more full rows.
    auto add = [&](int32_t q, int32_t r, int32_t w, int32_t h, int32_t index) {
        auto piece = std::make_unique<SImageInfo>();
        piece->canvas = CopyRect(canvas, q * kTextureSize, r * kTextureSize, w, h);
        if (!piece->canvas) {
            return false;
        }
        piece->path = source.path;
        piece->pieceIndex = index;
        piece->pieceCount = count;
        piece->piecesPerRow = columns;
        cut.push_back(std::move(piece));
        return true;
    };
    // Full pieces row by row, then the last column, the last row and the corner.
    bool complete = true;
    for (int32_t r = 0; r < ny && complete; ++r) {
        for (int32_t q = 0; q < nx && complete; ++q) {
            complete = add(q, r, kTextureSize, kTextureSize, r * columns + q);
        }
    }
    for (int32_t r = 0; r < ny && complete; ++r) {
        // The last slot of row r: with 3 columns, row 0 gives index 2 and row 1 gives 5.
        complete = add(nx, r, rx, kTextureSize, columns * (r + 1) - 1);
    }
    for (int32_t q = 0; q < nx && complete; ++q) {
        complete = add(q, ny, kTextureSize, ry, ny * columns + q);
    }
    if (!complete || !add(nx, ny, rx, ry, ny * columns + nx)) {
        return Basic::SResult::Fail("out of memory");
    }
    pieces.reserve(pieces.size() + cut.size());
    for (std::unique_ptr<SImageInfo>& piece : cut) {
        pieces.push_back(std::move(piece));
    }
    return Basic::SResult::Ok();
}

void CTextureBuilder::CopyIntoTexture(CCanvas& texture, const CCanvas& image, int32_t x,
                                      int32_t y) {
    const int32_t w = image.GetWidth();
    const int32_t h = image.GetHeight();
    // An image that does not fit wholly or has another depth is skipped without a report, so
    // callers must check the place and depth beforehand.
    if (w == 0 || h == 0 || x < 0 || y < 0 || x + w > texture.GetWidth() ||
        y + h > texture.GetHeight() || image.GetBitsPerPixel() != texture.GetBitsPerPixel()) {
        return;
    }
    const int32_t bytesPerPixel = texture.GetBitsPerPixel() / 8;
    const uint8_t* from = image.GetPixels();
    uint8_t* to = texture.Lock();
    for (int32_t row = 0; row < h; ++row) {
        std::memcpy(to + static_cast<int64_t>(y + row) * texture.GetPitch() +
                        static_cast<int64_t>(x) * bytesPerPixel,
                    from + static_cast<int64_t>(row) * image.GetPitch(),
                    static_cast<size_t>(w) * bytesPerPixel);
    }
    texture.Unlock();
}

} // namespace EditorBrin
