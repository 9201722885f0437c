/*
 * Converts the seven fields of an image to and from a 28-byte record of little-endian words. Read
 * and Write must keep the same field order.
 */
#include "gfx/CImage.h"

#include "gfx/RecordIo.h"

namespace GfxBrin {

bool CImage::Read(Basic::CFileStream& stream) {
    unsigned char record[kRecordSize];
    if (!stream.Read(record, sizeof record)) {
        return false;
    }
    // The fields change only once the whole record has arrived, so a short stream leaves the image
    // as it was.
    textureHandle_ = static_cast<int32_t>(GetWord(record));
    offsetX_ = static_cast<int32_t>(GetWord(record + 4));
    offsetY_ = static_cast<int32_t>(GetWord(record + 8));
    width_ = static_cast<int32_t>(GetWord(record + 12));
    height_ = static_cast<int32_t>(GetWord(record + 16));
    originX_ = static_cast<int32_t>(GetWord(record + 20));
    originY_ = static_cast<int32_t>(GetWord(record + 24));
    return true;
}

bool CImage::Write(Basic::CFileStream& stream) const {
    unsigned char record[kRecordSize];
    const int32_t fields[] = {textureHandle_, offsetX_, offsetY_, width_,
                              height_,        originX_, originY_};
    // Seven words of 4 bytes fill kRecordSize exactly, so a new field changes both numbers.
    for (int i = 0; i < 7; ++i) {
        PutWord(record + 4 * i, static_cast<uint32_t>(fields[i]));
    }
    return stream.Write(record, sizeof record);
}

} // namespace GfxBrin
