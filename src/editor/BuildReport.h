#pragma once

#include "basic/CCharString.h"
#include "editor/BuildDriver.h"
#include "editor/LibraryChanges.h"
#include "editor/LibraryKind.h"
#include "editor/SBuildFinding.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace EditorBrin {

/// How a build (or a check) ended, as its report tells it.
enum class EBuildOutcome : uint8_t {
    Written,     ///< the library was saved
    UpToDate,    ///< the library on disk already holds what the build made; not rewritten
    WouldChange, ///< a check: the build would change the library on disk
    Refused,     ///< the removal guard refused the build before any source was read
    Stopped,     ///< a stage failed; nothing was saved
    NotWritten,  ///< the save failed; the library on disk is as it was
    NotOpened,   ///< the library could not be locked or opened; nothing was built
};

/// "written", "up-to-date", "would-change", "refused", "stopped", "not-written", "not-opened".
const char* BuildOutcomeName(EBuildOutcome outcome);

/// Everything one report tells. The pointers are not owned and may be null when the build
/// did not get that far (a library that could not be opened was never built).
struct SBuildReport {
    std::string command = "build"; ///< "build" or "check"
    std::string libraryPath;
    ELibraryKind libraryKind = ELibraryKind::Interface;
    std::string sourceDirectory;
    /// The configuration file that was read; none when there was none to read.
    std::optional<std::string> configurationPath;
    const SBuildSummary* summary = nullptr;
    const std::vector<SBuildFinding>* findings = nullptr;
    /// Against the library as it was before the build; none when nothing was built.
    std::optional<SLibraryChanges> changes;
    EBuildOutcome outcome = EBuildOutcome::NotOpened;
    std::string failOn;            ///< the --fail-on level
    bool failedByFindings = false; ///< findings reached failOn
    int exitCode = 0;
    std::string message; ///< why the build failed or was refused; empty otherwise
};

/// The report as JSON, in the shape of docs/build-report.schema.json.
nlohmann::json BuildReportToJson(const SBuildReport& report);

/// Writes json to path with two-space indents and a trailing newline, through a temporary
/// file that replaces path only when complete; bytes that are not UTF-8 become U+FFFD. False,
/// with reason, when it cannot be written (the file at path is then unchanged).
bool WriteJsonFile(const char* path, const nlohmann::json& json, Basic::CCharString* reason);

} // namespace EditorBrin
