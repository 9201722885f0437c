#pragma once

#include "basic/Result.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace ZentabCli {

/// Writes the PNG of pixels (as WritePng takes them, arguments already checked) to file;
/// WritePng does the rest. Fails, saying why, when the PNG could not be written.
Basic::SResult EncodePng(std::FILE* file, int width, int height, int channels,
                         const uint8_t* pixels);

} // namespace ZentabCli
