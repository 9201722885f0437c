#pragma once

#include "basic/CCharString.h"

#include <vector>

namespace EditorBrin {

/// Writes the build log to path, every line followed by CR LF, the last one included, through
/// Basic::WriteFileSafely: an existing file is replaced only by a complete one, and standard
/// output, a pipe or a device is written straight. On false, reason (when given) says what
/// failed and path is unchanged.
bool WriteBuildLogFile(const char* path, const std::vector<Basic::CCharString>& lines,
                       Basic::CCharString* reason = nullptr);

} // namespace EditorBrin
