#pragma once

#include "basic/CCharString.h"

#include <cstdint>

namespace ZentabCli {

/// Writes an 8-bit PNG of width x height pixels with channels 1 (grey), 3 (RGB) or 4 (RGBA).
/// pixels holds the rows from top to bottom, tightly packed (width x channels bytes each).
/// The file is written beside path under a temporary name and renamed over path only when
/// it is complete, so a failed write leaves an existing file at path as it was. Returns
/// false with reason (when given) saying why, naming no path; PNG holds no image with a
/// width or height of 0, so such sizes are refused.
bool WritePng(const char* path, int width, int height, int channels, const uint8_t* pixels,
              Basic::CCharString* reason);

} // namespace ZentabCli
