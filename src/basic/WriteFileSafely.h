#pragma once

#include "basic/CCharString.h"

#include <string_view>

namespace Basic {

/// Replaces (or creates) the file at path with text through CSafeFileWriter: the old file
/// stays whole until the new one is complete. False, with the reason, when it cannot.
bool WriteFileSafely(const char* path, std::string_view text, CCharString* reason = nullptr);

} // namespace Basic
