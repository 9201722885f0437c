/*
 * Keeps the pieces of a large picture in owned slots and stores them as a count, the piece records
 * back to back and the column count. AddEmptyPieces has to make the slots before SetPieceAt can
 * fill them.
 */
#include "gfx/CLargeImage.h"

#include "gfx/RecordIo.h"

namespace GfxBrin {

CImage* CLargeImage::GetImage() {
    return GetPieceAt(0);
}

CImage* CLargeImage::GetPieceAt(int32_t i) const {
    if (i < 0 || i >= GetPieceCount()) {
        return nullptr;
    }
    return pieces_[static_cast<size_t>(i)].get();
}

void CLargeImage::SetPieceAt(int32_t i, std::unique_ptr<CImage> image) {
    if (i >= 0 && i < GetPieceCount()) {
        pieces_[static_cast<size_t>(i)] = std::move(image);
    }
}

void CLargeImage::AddEmptyPieces(int32_t n) {
    if (n > 0) {
        pieces_.resize(pieces_.size() + static_cast<size_t>(n));
    }
}

bool CLargeImage::Read(Basic::CFileStream& stream) {
    pieces_.clear();
    int32_t pieceCount = 0;
    // The 4 trailing bytes are the column word: 2 pieces need 2 * 28 + 4 = 60 bytes after the
    // count.
    if (!ReadCount(stream, CImage::kRecordSize, 4, pieceCount)) {
        return false;
    }
    pieces_.reserve(static_cast<size_t>(pieceCount));
    for (int32_t i = 0; i < pieceCount; ++i) {
        auto piece = std::make_unique<CImage>();
        if (!piece->Read(stream)) {
            return false;
        }
        pieces_.push_back(std::move(piece));
    }
    return ReadWord(stream, columns_);
}

bool CLargeImage::Write(Basic::CFileStream& stream) const {
    // This takes a pass of its own because the count goes out before the pieces and would already
    // be written when a gap is found.
    for (const auto& piece : pieces_) {
        if (!piece) {
            return false;
        }
    }
    if (stream.WriteInt(GetPieceCount()) != 1) {
        return false;
    }
    for (const auto& piece : pieces_) {
        if (!piece->Write(stream)) {
            return false;
        }
    }
    return stream.WriteInt(columns_) == 1;
}

} // namespace GfxBrin
