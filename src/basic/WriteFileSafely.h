#pragma once

#include "basic/CCharString.h"

#include <string_view>

namespace Basic {

/// Replaces (or creates) the file at path with text through CSafeFileWriter: the old file
/// stays whole until the new one is complete. False, with the reason, when it cannot.
///
/// An output that is no regular file cannot be replaced by a rename and is written straight:
/// "-" and /dev/stdout (or /dev/fd/1) are the process's standard output, /dev/stderr (or
/// /dev/fd/2) its standard error, each written through its own stream so that the text lands
/// where the stream stands between the lines before and after it; another path that names an
/// existing file that is not regular (a pipe, a character device) is opened and written
/// without a temporary file.
bool WriteFileSafely(const char* path, std::string_view text, CCharString* reason = nullptr);

/// True when WriteFileSafely writes path straight rather than through a temporary file.
bool IsStraightOutput(const char* path);

} // namespace Basic
