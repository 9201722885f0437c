#pragma once

#include "basic/CCharString.h"

#include <cstdint>

namespace EditorBrin {

/// What a source file's name says about the object its image belongs to.
struct SSourceName {
    int32_t handle = 0;
    bool isAnimation = false; ///< the name holds an 'a' (interface libraries only)
    int32_t frameCount = 0; ///< animations: the digits after the character that follows the handle
    int32_t frameIndex = 0; ///< animations: the digits after the next character; 0 = first frame
};

/// Reads a source path by the naming convention: the title (after the last '/', before the
/// first '.'), lower-cased, cut at its first '-'; the leading digits are the handle. In an
/// interface library a remaining 'a' anywhere makes it an animation frame,
/// "<handle>a<count>_<index>". A large-image library reads only the handle.
SSourceName ParseSourceName(const Basic::CCharString& path, bool interfaceLibrary);

/// The handle the missing-handle report uses: the digits at the very start of the title,
/// with neither lower-casing nor the '-' rule.
int32_t ReportHandle(const Basic::CCharString& path);

} // namespace EditorBrin
