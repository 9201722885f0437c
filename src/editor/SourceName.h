#pragma once

#include "basic/CCharString.h"

#include <cstdint>

namespace EditorBrin {

/// The most image entries an animation may take from a file name. A name asking for more
/// (or for a frame beyond them) is refused before anything is allocated: two billion empty
/// entries are a typing error, not an animation.
constexpr int32_t kMaxAnimationFrames = 10000;

/// The handle of a name whose leading digits stand for 4294967295 or more: such a name
/// fits no 32-bit handle other than -1, which names no object, and is refused.
constexpr int32_t kUnfitHandle = -1;

/// What a source file's name says about the object its image belongs to.
struct SSourceName {
    int32_t handle = 0;       ///< kUnfitHandle when the leading digits do not fit
    bool isAnimation = false; ///< the name holds an 'a' (interface libraries only)
    /// Animations: the digits after the character that follows the handle. Numbers beyond
    /// the 32-bit range read as INT32_MAX, so they never wrap below a limit.
    int32_t frameCount = 0;
    int32_t frameIndex = 0; ///< animations: the digits after the next character; 0 = first frame
    /// Animations: digits follow the character after the handle. Without them the name asks
    /// for 0 frames, which is a name that misses the convention rather than a count.
    bool hasFrameCount = false;
};

/// Reads a source path by the naming convention: the title (after the last '/', before the
/// first '.'), lower-cased, cut at its first '-'; the leading digits are the handle. In an
/// interface library a remaining 'a' anywhere makes it an animation frame,
/// "<handle>a<count>_<index>". A large-image library reads only the handle.
SSourceName ParseSourceName(const Basic::CCharString& path, bool interfaceLibrary);

/// The handle the missing-handle report uses: the digits at the very start of the title,
/// with neither lower-casing nor the '-' rule; kUnfitHandle when they do not fit.
int32_t ReportHandle(const Basic::CCharString& path);

} // namespace EditorBrin
