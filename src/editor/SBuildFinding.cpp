/*
 * Holds the one table that ties a finding code to its stable name, its severity and whether its
 * text belongs in the build log. FindingCodeName and the SBuildFinding constructor both read it
 * through Traits, so a finding and its reported name cannot disagree. A new code needs its case
 * there and nothing else in this code.
 */
#include "editor/SBuildFinding.h"

#include <utility>

namespace EditorBrin {

namespace {

// name points to a string literal, so it outlives the struct and may be handed out as it is.
struct SCodeTraits {
    const char* name;
    EFindingSeverity severity;
    bool printed;
};

// The switch has no default, which lets compilers that check enum switches point out a code
// without a case.
SCodeTraits Traits(EFindingCode code) {
    using enum EFindingCode;
    constexpr EFindingSeverity error = EFindingSeverity::Error;
    constexpr EFindingSeverity warning = EFindingSeverity::Warning;
    switch (code) {
    case DirectoryUnlistable:
        return {"directory-unlistable", error, true};
    case HandleMissing:
        // Severity and logging are independent: this note is printed, while the error
        // name-without-frames is not.
        return {"handle-missing", EFindingSeverity::Note, true};
    case HandleOverflow:
        return {"handle-overflow", error, true};
    case FrameLimit:
        return {"frame-limit", error, true};
    case FrameOutOfRange:
        return {"frame-out-of-range", error, true};
    case ImageUnreadable:
        return {"image-unreadable", error, true};
    case ImageUnreadableKept:
        return {"image-unreadable-kept", error, true};
    case ImageTooBig:
        return {"image-too-big", error, true};
    case ImageInvisible:
        return {"image-invisible", warning, false};
    case ImageFlipped:
        return {"image-flipped", warning, false};
    case SourceDuplicate:
        return {"source-duplicate", warning, false};
    case FrameMissing:
        return {"frame-missing", warning, true};
    case FrameLost:
        return {"frame-lost", warning, true};
    case SpriteEmpty:
        return {"sprite-empty", warning, true};
    case SpriteLost:
        return {"sprite-lost", warning, true};
    case BuildStopped:
        return {"build-stopped", error, true};
    case NameWithoutHandle:
        return {"name-without-handle", warning, false};
    case NameWithoutFrames:
        return {"name-without-frames", error, false};
    case FrameCountMismatch:
        return {"frame-count-mismatch", warning, false};
    case HandleConflict:
        return {"handle-conflict", warning, false};
    case SourceIdentical:
        return {"source-identical", EFindingSeverity::Note, false};
    case EditsHandleUnknown:
        return {"edits-handle-unknown", warning, false};
    case EditsKindMismatch:
        return {"edits-kind-mismatch", warning, false};
    case EditsEntryUnknown:
        return {"edits-entry-unknown", warning, false};
    case EditsEntryDuplicate:
        return {"edits-entry-duplicate", warning, false};
    case EditsFrameImageOutside:
        return {"edits-frame-image-outside", warning, false};
    case EditsJumpOutside:
        return {"edits-jump-outside", warning, false};
    }
    // Reached only by a value that is none of the enumerators; it counts as a printed error, so it
    // shows up instead of being passed over.
    return {"unknown", error, true};
}

} // namespace

// The caller must not free the result; it stays valid for the whole run.
const char* FindingCodeName(EFindingCode code) {
    return Traits(code).name;
}

const char* FindingSeverityName(EFindingSeverity severity) {
    switch (severity) {
    case EFindingSeverity::Error:
        return "error";
    case EFindingSeverity::Warning:
        return "warning";
    case EFindingSeverity::Note:
        return "note";
    }
    // A value outside the enumeration is reported as the gravest severity, matching the fallback
    // in Traits.
    return "error";
}

// Severity and logging are copied once from the code, so assigning another code later does not
// update them. The hint, path, handle and frame start out empty and count starts at 1; whoever
// reports the finding fills in what is known.
SBuildFinding::SBuildFinding(EFindingCode findingCode, Basic::CCharString findingText)
    : code(findingCode), severity(Traits(findingCode).severity),
      printed(Traits(findingCode).printed), text(std::move(findingText)) {}

} // namespace EditorBrin
