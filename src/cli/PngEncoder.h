#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace ZentabCli {

/// Writes the PNG of pixels (as WritePng takes them, arguments already checked) to file;
/// WritePng does the rest. Returns why it failed, or an empty text when the PNG was written.
std::string EncodePng(std::FILE* file, int width, int height, int channels, const uint8_t* pixels);

} // namespace ZentabCli
