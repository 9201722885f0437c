#pragma once

#include "basic/CCharString.h"

#include <cstdint>
#include <optional>

namespace EditorBrin {

/// How much a finding matters: an error cost a source or the build, a warning cost or hides
/// an image, a note only informs.
enum class EFindingSeverity : uint8_t { Error, Warning, Note };

/// Every kind of problem a build reports. Each has one severity, one stable name
/// (FindingCodeName) that reports and scripts may rely on, and is either a line of the build
/// log or kept out of it.
enum class EFindingCode : uint8_t {
    DirectoryUnlistable, ///< a directory of the sources could not be listed
    HandleMissing,       ///< no source gives a handle below the largest one (note)
    HandleOverflow,      ///< a name's leading digits do not fit a 32-bit handle
    FrameLimit,          ///< a name asks for more frames than an animation may have
    FrameOutOfRange,     ///< a name's frame index lies beyond its animation's entries
    ImageUnreadable,     ///< a source could not be read; its objects lose the image
    ImageUnreadableKept, ///< a source could not be read; the library's image was kept
    ImageTooBig,         ///< an interface image larger than one texture, dropped
    ImageInvisible,      ///< a source without alpha in a 16-bit interface build (not logged)
    ImageFlipped,        ///< a TGA stored top-down: built upside down (not logged)
    SourceDuplicate,     ///< a later source replaces another's image (not logged)
    FrameMissing,        ///< an animation entry holds no image
    FrameLost,           ///< an animation entry's source is gone; its image is removed
    SpriteEmpty,         ///< a sprite without an image, removed
    SpriteLost,          ///< a sprite whose source is gone, removed
    BuildStopped,        ///< a stage failed; the build is incomplete
    // Found by lint only, before any build: the build itself reads these names as they are.
    NameWithoutHandle,  ///< a title without leading digits: handle 0
    NameWithoutFrames,  ///< a title with an 'a' but no frame count: an animation of 0 frames
    FrameCountMismatch, ///< the frames of one animation name different frame counts
    HandleConflict,     ///< sprites and animations share a handle: one kind gets no image
    SourceIdentical,    ///< a source's file equals an earlier one's: packed once when aliased
    // Found when an edits file is applied; never logged.
    EditsHandleUnknown,     ///< the edits name a handle no object of the library has; skipped
    EditsKindMismatch,      ///< the edits' object kind differs from the library's object; skipped
    EditsEntryUnknown,      ///< an origin for an image entry the object does not have; skipped
    EditsEntryDuplicate,    ///< a further entry of a handle and kind than the library has; skipped
    EditsFrameImageOutside, ///< frame entries show an image the animation lacks; applied
    EditsJumpOutside,       ///< jump entries target a position past the frame list; applied
};

/// The stable kebab-case name of code, such as "image-unreadable".
const char* FindingCodeName(EFindingCode code);
/// "error", "warning" or "note".
const char* FindingSeverityName(EFindingSeverity severity);

/// One finding of a build. A logged finding's text is its line of the build log, byte for
/// byte; the text of one kept out of the log is for summaries and reports only.
struct SBuildFinding {
    /// A finding of code, with the severity and logging its code has.
    SBuildFinding(EFindingCode code, Basic::CCharString text);

    EFindingCode code;
    EFindingSeverity severity;
    bool printed; ///< the text is a line of the build log
    Basic::CCharString text;
    Basic::CCharString hint;        ///< one line on how to fix it; empty when none is known
    Basic::CCharString path;        ///< the source file or directory; empty when none
    std::optional<uint32_t> handle; ///< the object's handle, when one is known
    std::optional<int32_t> frame;   ///< the animation entry, when the finding is about one
    /// Handles or frames the finding stands for, from handle or frame on: a range line of the
    /// log covers many.
    uint64_t count = 1;
};

} // namespace EditorBrin
