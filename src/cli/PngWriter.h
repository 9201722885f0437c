#pragma once

#include "basic/CCharString.h"
#include "basic/CSafeFileWriter.h"

#include <cstdint>

namespace ZentabCli {

/// Writes an 8-bit PNG of width x height pixels with channels 1 (grey), 3 (RGB) or 4 (RGBA).
/// pixels holds the rows from top to bottom, tightly packed (width x channels bytes each).
/// The file is written beside path under a temporary name (Basic::CSafeFileWriter), synced
/// and renamed over path only when it is complete, so a failed write leaves an existing file
/// at path as it was. Returns false with reason (when given) saying why; PNG holds no image
/// with a width or height of 0, so such sizes are refused.
bool WritePng(const char* path, int width, int height, int channels, const uint8_t* pixels,
              Basic::CCharString* reason);
/// The same into writer, opened on the file already (so that a command learns that it can
/// write there before it does the work); the writer is committed or abandoned.
bool WritePng(Basic::CSafeFileWriter& writer, int width, int height, int channels,
              const uint8_t* pixels, Basic::CCharString* reason);

} // namespace ZentabCli
