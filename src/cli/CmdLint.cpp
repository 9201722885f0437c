/*
 * Registers the `lint` subcommand and runs it: the sources are checked, findings go to standard
 * output, and messages and the summary go to standard error. Parsing only fills a shared options
 * object and stores an action. The action then refuses bad paths, resolves the configuration into
 * build settings, lints with them and turns the findings into totals. Those totals feed the
 * optional JSON report, the summary line and the exit code, so the three agree.
 */
#include "CommandPrefix.h"
#include "Commands.h"
#include "Counted.h"
#include "FailOn.h"
#include "OutputGuard.h"
#include "SourceOptions.h"

#include "basic/Directory.h"
#include "basic/PrintableText.h"
#include "editor/BuildReport.h"
#include "editor/ConfiguredChoices.h"
#include "editor/FindingJson.h"
#include "editor/SourceFormats.h"
#include "editor/SourceLint.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace ZentabCli {

namespace {

// The command-line parser writes straight into these fields, so the object has to stay at one
// address from registration until the action has run.
struct SLintOptions : SSourceOptions {
    // No library file: the kind is the --kind value, interface unless told.
    SLintOptions() { kind = "interface"; }
    std::string failOn = "error";
    std::string reportFile;
};

struct STotals {
    int64_t errors = 0;
    int64_t warnings = 0;
    int64_t notes = 0;
};

// Tallies findings by severity. Two errors and one note give errors 2, warnings 0, notes 1; an
// empty list leaves all three at zero.
STotals Count(const std::vector<EditorBrin::SBuildFinding>& findings) {
    STotals totals;
    for (const EditorBrin::SBuildFinding& finding : findings) {
        switch (finding.severity) {
        case EditorBrin::EFindingSeverity::Error:
            ++totals.errors;
            break;
        case EditorBrin::EFindingSeverity::Warning:
            ++totals.warnings;
            break;
        case EditorBrin::EFindingSeverity::Note:
            ++totals.notes;
            break;
        }
    }
    return totals;
}

/// Writes the report: what was checked, every finding and the totals, as JSON.
bool WriteReport(const SLintOptions& options, const EditorBrin::SBuildSettings& settings,
                 const EditorBrin::SSourceFormat& format, const EditorBrin::SLintResult& result,
                 const STotals& totals, Basic::CCharString& reason) {
    // The kind comes from the resolved settings, not from the option text. Whatever is not
    // LargeImage is reported as "interface".
    const bool large = settings.libraryKind == EditorBrin::ELibraryKind::LargeImage;
    // nlohmann reads a braced list as an object only if each element is a pair that starts with a
    // string. An entry of another shape would silently turn its whole object into an array.
    const nlohmann::json report = {
        {"sourceDirectory", options.sourceDirectory},
        {"kind", large ? "large" : "interface"},
        {"format", SourceName(format)},
        {"bits", options.use32Bit ? 32 : 16},
        {"findings", EditorBrin::FindingsToJson(result.findings)},
        {"totals",
         {{"sources", result.files.size()},
          {"findings", result.findings.size()},
          {"errors", totals.errors},
          {"warnings", totals.warnings},
          {"notes", totals.notes}}},
    };
    return EditorBrin::WriteJsonFile(options.reportFile.c_str(), report, &reason);
}

// Returns 2 when the run is refused before linting, 1 when findings reach the --fail-on level or
// the report cannot be written, and 0 otherwise.
int RunLint(const SLintOptions& options, std::ostream& out, std::ostream& err) {
    const std::string prefix = CommandPrefix("lint");
    if (!Basic::DirectoryExists(options.sourceDirectory.c_str())) {
        err << prefix << "source directory '" << options.sourceDirectory << "' does not exist\n";
        return 2;
    }
    // Checked before the configuration is loaded, so a mistyped report path costs no lint run and
    // "nothing was read" in the message holds.
    if (!options.reportFile.empty()) {
        if (const std::optional<std::string> directory =
                MissingOutputDirectory(options.reportFile)) {
            err << prefix << "the directory '" << *directory << "' for the report "
                << options.reportFile << " does not exist (nothing was read)\n";
            return 2;
        }
    }
    // The configuration chooses the source format of interface builds, as for build.
    SResolvedSources resolved;
    EditorBrin::SBuildSettings settings;
    // The order matters: the first call fills resolved, which the second uses to fill settings. If
    // the first fails, the second is not run.
    if (!ResolveSourceConfiguration("lint", options, "", resolved, err) ||
        !ChooseSourceSettings("lint", options, resolved, settings, err)) {
        return 2;
    }
    // Identical sources are noted when the configuration packs them once.
    EditorBrin::TakeConfiguredChoices(resolved.configuration, settings);
    const EditorBrin::SSourceFormat& format = EditorBrin::SourceFormatOf(settings.sourceKind);
    // This check cannot join the earlier one on the report path, because it needs the pattern of
    // the chosen format. It has to stay ahead of the lint and the report, so that a refusal leaves
    // the named file untouched.
    if (!options.reportFile.empty()) {
        COutputGuard guard;
        guard.Guard(options.configFile, "the configuration file");
        guard.GuardSources(options.sourceDirectory, format.pattern, "a source image");
        if (const std::optional<std::string> role = guard.Refusal(options.reportFile)) {
            err << prefix << "--report " << options.reportFile << " is " << *role
                << "; choose another file for the report (nothing was written)\n";
            return 2;
        }
    }

    const EditorBrin::SLintResult result = EditorBrin::LintSources(settings);
    for (const EditorBrin::SBuildFinding& finding : result.findings) {
        // A finding without a path concerns no single file, so it is printed under the source
        // directory and the line keeps its '<path>: ' start.
        out << Basic::PrintableText(finding.path.HasText() ? finding.path.Str()
                                                           : options.sourceDirectory)
            << ": " << EditorBrin::FindingSeverityName(finding.severity) << " "
            << EditorBrin::FindingCodeName(finding.code) << ": "
            << Basic::PrintableText(finding.text.Str()) << "\n";
        if (finding.hint.HasText()) {
            out << "  hint: " << Basic::PrintableText(finding.hint.Str()) << "\n";
        }
    }
    // Flushed before anything more goes to err, so that findings precede the summary when both
    // streams share a terminal.
    out << std::flush;

    const STotals totals = Count(result.findings);
    // Notes are not passed on, so however many there are, they cannot change the exit code.
    int code = FindingsFail(options.failOn, totals.errors, totals.warnings) ? 1 : 0;
    if (!options.reportFile.empty()) {
        Basic::CCharString reason;
        if (!WriteReport(options, settings, format, result, totals, reason)) {
            err << prefix << "report not written: " << reason.GetText() << "\n";
            // A lost report fails the run even when no finding does.
            code = 1;
        }
    }
    // FindingsFail is asked again instead of testing code, which may be 1 for the report alone.
    // With no errors or warnings and an unwritable report, the run returns 1 but the summary does
    // not blame --fail-on.
    err << prefix << options.sourceDirectory << ": "
        << Counted(static_cast<int64_t>(result.files.size()), "source") << ", "
        << Counted(totals.errors, "error") << ", " << Counted(totals.warnings, "warning")
        << (FindingsFail(options.failOn, totals.errors, totals.warnings)
                ? "; exit 1 by --fail-on " + options.failOn
                : std::string())
        << "\n";
    return code;
}

} // namespace

void AddLintCommand(CLI::App& app, SCommandContext& context) {
    // Shared ownership, because the callback and the action both run after this function has
    // returned.
    auto options = std::make_shared<SLintOptions>();
    CLI::App* cmd = app.add_subcommand(
        "lint", "Check a directory of source images without building: names, clashes, files "
                "the readers refuse, images the build drops, hides or flips");
    cmd->add_option("source-dir", options->sourceDirectory,
                    "Directory searched for source images (sub-directories first)")
        ->required();
    cmd->add_option("--kind", options->kind,
                    "Kind of library the sources are for (default: interface)")
        ->check(CLI::IsMember({"interface", "large"}));
    AddSourceOptions(cmd, options->source, options->ktr, options->crop,
                     {"Format of the source images (default: tga, or the configuration's for "
                      "interface libraries)",
                      "Interface sources are *.ktr (or *.tga) files; overrides the configuration",
                      "Interface images are cropped to their visible pixels before their size "
                      "is judged; overrides the configuration"});
    cmd->add_flag("--32bit", options->use32Bit, "Check for a library of 32-bit textures");
    AddConfigOption(cmd, options->configFile);
    AddFailOnOption(cmd, options->failOn,
                    "Exit 1 when a finding of this level or above occurred (warning, error or "
                    "never; default: error)");
    cmd->add_option("--report", options->reportFile,
                    "Also write the findings as JSON to this file "
                    "(share/zentab/schemas/lint-report.schema.json)");
    cmd->footer("Prints one line per finding, '<path>: <severity> <code>: <text>', each followed "
                "by an indented 'hint: ' line on how to fix it, and a summary on standard "
                "error. Writes nothing but the report. Exit codes: 0 no finding reached "
                "--fail-on; 1 one did, or the report could not be written; 2 a usage error (a "
                "bad option, a missing source directory or report directory, an unusable "
                "configuration file, a refused --report).");
    // Runs during parsing and only stores the work. Whether --config was given is taken from the
    // parser's count, since the file name alone cannot tell a given value from a default. The
    // action holds context by reference, so context must outlive it.
    cmd->callback([&context, options, cmd] {
        options->configGiven = cmd->count("--config") > 0;
        context.action = [&context, options] {
            return RunLint(*options, context.out, context.err);
        };
    });
}

} // namespace ZentabCli
