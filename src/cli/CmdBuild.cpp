#include "BuildRun.h"
#include "CommandPrefix.h"
#include "Commands.h"
#include "ConsoleProgress.h"
#include "Counted.h"
#include "EditsOption.h"
#include "FailOn.h"
#include "KindOption.h"
#include "OutputGuard.h"
#include "PasswordOptions.h"
#include "SourceOptions.h"

#include "basic/Directory.h"
#include "basic/PrintableText.h"
#include "basic/WriteFileSafely.h"
#include "editor/ABuildLog.h"
#include "editor/BuildDriver.h"
#include "editor/BuildLogFile.h"
#include "editor/BuildReport.h"
#include "editor/CConfiguration.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryChanges.h"
#include "editor/LibraryConstants.h"
#include "editor/LibraryTransaction.h"
#include "editor/RemovalEstimate.h"
#include "editor/SourceFormats.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ZentabCli {

namespace {

/// The most read workers --threads accepts: far beyond a useful count, it only stops
/// values that cannot be meant.
constexpr int kMaxThreads = 1024;

/// Findings of one code the summary names one by one; the rest are counted, so that a
/// directory of hundreds of such sources still ends in a summary one can read.
constexpr size_t kNamedPerCode = 5;

/// Takes a whole number from 0 to kMaxThreads, with a short message otherwise (the range
/// check of the option library would print the whole range of the type).
CLI::Validator ThreadCount() {
    const std::string expected = "expected a whole number from 0 to " + std::to_string(kMaxThreads);
    return CLI::Validator(
        [expected](std::string& text) {
            int value = -1;
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            const bool valid =
                error == std::errc() && stop == end && value >= 0 && value <= kMaxThreads;
            return valid ? std::string() : expected;
        },
        "");
}

/// The command a build runs as: "check" or "build".
const char* CommandName(const SBuildOptions& options) {
    return options.check ? "check" : "build";
}

/// The prefix of every message of the command.
std::string Prefix(const SBuildOptions& options) {
    return CommandPrefix(CommandName(options));
}

/// What one run gathers for its report: the build's log and summary, and the report that
/// points into them. The report is written once the run is over, whatever its end.
struct SBuildRun {
    EditorBrin::CLineLog log;
    EditorBrin::SBuildSummary summary;
    EditorBrin::SBuildReport report;
    /// The report's path passed the output guard; before that no report may be written.
    bool reportAllowed = false;
};

/// Prints message as the command's error and keeps it for the report, which tells the first
/// failure of a run.
void Complain(const SBuildOptions& options, SBuildRun& run, EditorBrin::EBuildOutcome outcome,
              const std::string& message, std::ostream& err) {
    err << Prefix(options) << Basic::PrintableText(message) << "\n";
    run.report.outcome = outcome;
    if (run.report.message.empty()) {
        run.report.message = message;
    }
}

/// The lines of a quiet build or a check, whose log goes nowhere: every finding that fails
/// the command by --fail-on (every error at the least, logged or not), so that an exit 1 is
/// never left without its reason.
void PrintFailingFindings(const std::vector<EditorBrin::SBuildFinding>& findings,
                          const std::string& failOn, const std::string& prefix, std::ostream& err) {
    for (const EditorBrin::SBuildFinding& finding : findings) {
        const bool error = finding.severity == EditorBrin::EFindingSeverity::Error;
        const bool warning = finding.severity == EditorBrin::EFindingSeverity::Warning;
        if (!error && !(warning && FindingsFail(failOn, 0, 1))) {
            continue;
        }
        err << prefix;
        if (!finding.printed) {
            err << EditorBrin::FindingSeverityName(finding.severity) << " "
                << EditorBrin::FindingCodeName(finding.code) << ": ";
        }
        err << Basic::PrintableText(finding.text.Str()) << "\n";
    }
}

/// The refusal of the removal guard, or an empty text when the build may go on: a rebuild
/// that finds no source at all for a library with objects, or whose sources feed less than
/// half of its objects, is most likely run on the wrong directory, and what it would remove
/// (hand-edited origins and frame lists among it) exists nowhere else.
std::string RemovalRefusal(const EditorBrin::CGfxBuilder& library,
                           const std::vector<Basic::CCharString>& files,
                           const EditorBrin::SBuildSettings& settings,
                           const SBuildOptions& options) {
    const EditorBrin::SRemovalEstimate estimate =
        EditorBrin::EstimateRemovals(library, files, settings.libraryKind);
    if (options.allowRemovals || estimate.objects == 0 ||
        (!files.empty() && !estimate.LosesMostObjects())) {
        return {};
    }
    const std::string found =
        files.empty()
            ? "no source images were found in '" + options.sourceDirectory + "'"
            : "the sources in '" + options.sourceDirectory + "' give no image for most objects";
    return found + ": the build would remove " + std::to_string(estimate.Losing()) + " of the " +
           std::to_string(estimate.objects) + " objects of " + options.libraryFile + " (" +
           std::to_string(estimate.spritesRemoved) + " sprites removed, " +
           std::to_string(estimate.animationsEmptied) + " animations and " +
           std::to_string(estimate.largeImagesEmptied) +
           " large images left without images); nothing was written. --allow-removals lets "
           "the build proceed";
}

/// Names the findings the build log does not hold, a few of each code, in the order of
/// their first finding.
void PrintUnloggedFindings(const std::vector<EditorBrin::SBuildFinding>& findings,
                           size_t namedPerCode, const std::string& prefix, std::ostream& err) {
    std::vector<EditorBrin::EFindingCode> order;
    std::map<EditorBrin::EFindingCode, std::vector<const EditorBrin::SBuildFinding*>> byCode;
    for (const EditorBrin::SBuildFinding& finding : findings) {
        if (finding.printed) {
            continue;
        }
        auto& group = byCode[finding.code];
        if (group.empty()) {
            order.push_back(finding.code);
        }
        group.push_back(&finding);
    }
    for (const EditorBrin::EFindingCode code : order) {
        const auto& group = byCode[code];
        const std::string label = prefix +
                                  EditorBrin::FindingSeverityName(group.front()->severity) + " " +
                                  EditorBrin::FindingCodeName(code) + ": ";
        for (size_t i = 0; i < group.size() && i < namedPerCode; ++i) {
            err << label << Basic::PrintableText(group[i]->text.Str()) << "\n";
        }
        if (group.size() > namedPerCode) {
            err << label << (group.size() - namedPerCode) << " more like these\n";
        }
    }
}

/// False, with a message, when the file of option (--log, --depfile, --report) is a file the
/// build reads or writes, or another of its outputs.
bool ReportMayBeWritten(const SBuildOptions& options, const EditorBrin::SBuildSettings& settings,
                        const std::string& option, const std::string& path, std::ostream& err) {
    COutputGuard guard;
    guard.Guard(options.libraryFile, "the library");
    guard.Guard(options.configFile, "the configuration file");
    guard.Guard(options.passwords.passwordFile, "the password file");
    guard.Guard(options.passwords.defaultPasswordFile, "the default password file");
    guard.Guard(options.editsFile, "the edits file");
    guard.GuardSources(options.sourceDirectory,
                       EditorBrin::SourceFormatOf(settings.sourceKind).pattern, "a source image");
    if (option != "--log") {
        guard.Guard(options.logFile, "the build log");
    }
    if (option == "--report") {
        guard.Guard(options.depFile, "the depfile");
    }
    if (const std::optional<std::string> role = guard.Refusal(path)) {
        err << Prefix(options) << option << " " << path << " is " << *role
            << "; choose another file for the " << option.substr(2) << " (nothing was written)\n";
        return false;
    }
    return true;
}

/// A path as both Make and Ninja read it back from a depfile: ' ', '#' and ':' escaped by a
/// backslash (the backslashes before a space doubled), '$' doubled. nullopt for a path that
/// one of them would read as another name or cut short: control characters (a newline ends
/// the rule), characters outside Ninja's file name set (quotes, '&', '*', '?', '|', ';',
/// '<', '>', '^', '`'), Make's '=' (a variable), '[' (a wildcard) and a leading '~', a
/// backslash before '#', ':', '$' or at the end (the two unescape those differently), and '%'
/// in the target (a pattern rule).
std::optional<std::string> DepfilePath(const std::string& path, bool target = false) {
    static const std::string plain = "+,/_.~(){}@!]-";
    std::string escaped;
    size_t backslashes = 0; // the run of backslashes just before the character at hand
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        const bool afterBackslash = backslashes > 0;
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == ' ') {
            escaped.append(2 * backslashes + 1, '\\'); // 2N+1 backslashes: N and a space
        } else {
            escaped.append(backslashes, '\\');
        }
        backslashes = 0;
        if (c == ' ') {
            escaped += ' ';
        } else if (c == '#' || c == ':' || c == '$') {
            if (afterBackslash) {
                return std::nullopt;
            }
            escaped += c == '$' ? "$$" : std::string("\\") + static_cast<char>(c);
        } else if (std::isalnum(c) || c >= 0x80 ||
                   (plain.find(static_cast<char>(c)) != std::string::npos &&
                    !(c == '~' && i == 0)) ||
                   (c == '%' && !target)) {
            escaped += static_cast<char>(c);
        } else {
            return std::nullopt;
        }
    }
    if (backslashes > 0) {
        return std::nullopt; // it would escape the separator that follows
    }
    return escaped;
}

/// path as a message may show it: control characters and backslashes as C escapes.
std::string Shown(const std::string& path) {
    static const char* const hex = "0123456789abcdef";
    std::string shown;
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            shown += std::string("\\x") + hex[c >> 4] + hex[c & 15];
        } else {
            shown += ch;
        }
    }
    return shown;
}

/// The refusal of a depfile for a path it cannot hold, or an empty text.
std::string DepfileRefusal(const std::string& path, const char* role, bool target = false) {
    if (DepfilePath(path, target)) {
        return {};
    }
    return "--depfile: the name of " + std::string(role) + " '" + Shown(path) +
           "' cannot be written so that both Make and Ninja read it back (a control character, "
           "one of \" ' & * ? | ; < > ^ ` = [, a leading ~, a backslash before # : $ or at "
           "the end, or % in the library's name); rename it or build without --depfile "
           "(nothing was written)";
}

/// The refusal of the depfile for the first source, or a directory above one, that it
/// cannot name, or an empty text.
std::string SourcesDepfileRefusal(const std::vector<Basic::CCharString>& files) {
    for (const Basic::CCharString& file : files) {
        std::string refusal = DepfileRefusal(file.Str(), "the source");
        for (size_t slash = file.Str().rfind('/');
             refusal.empty() && slash != std::string::npos && slash > 0;
             slash = file.Str().rfind('/', slash - 1)) {
            refusal = DepfileRefusal(file.Str().substr(0, slash), "the directory");
        }
        if (!refusal.empty()) {
            return refusal;
        }
    }
    return {};
}

/// Writes the depfile of a build: the library depends on every source file, every directory
/// listed (a file added or removed there changes what is built) and the configuration file.
bool WriteDepfile(const SBuildOptions& options, const EditorBrin::SBuildSummary& summary,
                  Basic::CCharString& reason, bool& nameRefused) {
    nameRefused = true;
    const std::optional<std::string> target = DepfilePath(options.libraryFile, true);
    if (!target) {
        reason = DepfileRefusal(options.libraryFile, "the library", true);
        return false;
    }
    std::string text = *target + ":";
    std::string refusal;
    const auto add = [&text, &refusal](const std::string& path, const char* role) {
        const std::optional<std::string> escaped = DepfilePath(path);
        if (!escaped && refusal.empty()) {
            refusal = DepfileRefusal(path, role);
        }
        text += " \\\n  " + escaped.value_or("");
    };
    for (const Basic::CCharString& source : summary.sourcePaths) {
        add(source.Str(), "the source");
    }
    for (const Basic::CCharString& directory : summary.directories) {
        add(directory.Str(), "the directory");
    }
    if (!options.editsFile.empty()) {
        add(options.editsFile, "the edits file"); // --edits: its values are in the library too
    }
    // A configuration that is absent is no prerequisite: Make would look for a rule to make it.
    if (Basic::FileExists(options.configFile.c_str())) {
        add(options.configFile, "the configuration file");
    }
    if (!refusal.empty()) {
        reason = refusal;
        return false;
    }
    nameRefused = false;
    text += "\n";
    return Basic::WriteFileSafely(options.depFile.c_str(), text, &reason);
}

/// The closing counts of a build: "<n> textures, <n> objects, ...", "1 texture" for one.
std::string Counts(const EditorBrin::SBuildSummary& summary) {
    std::string counts =
        Counted(summary.textures, "texture") + ", " + Counted(summary.objects, "object") + ", " +
        Counted(summary.warnings, "warning") + ", " + Counted(summary.errors, "error");
    // Only a build that found identical images says so.
    if (!summary.aliasGroups.empty()) {
        size_t users = 0;
        for (const auto& group : summary.aliasGroups) {
            users += group.size();
        }
        counts += "; " +
                  Counted(static_cast<int64_t>(summary.aliasGroups.size()), "identical image") +
                  " packed once for " + std::to_string(users) + " sources, " +
                  std::to_string(summary.aliasSavedBytes) + " bytes of texture space saved";
    }
    return counts;
}

/// The summary line naming the configuration file the build read, or that it read none.
void PrintConfiguration(const SBuildOptions& options, const EditorBrin::SBuildReport& report,
                        std::ostream& err) {
    err << Prefix(options) << "configuration: " << report.configurationPath.value_or("none")
        << "\n";
}

/// The end of zentab check: the change report on out, and 0 when the file holds what the build
/// would write, 3 when it would change, 1 when the build failed or findings reach --fail-on.
/// loadBefore loads the library as it is on disk; it is called only when the file differs from
/// what the build made, since a file that holds exactly that compares as the build's result does.
int CheckResult(const SBuildOptions& options, SBuildRun& run,
                EditorBrin::CLibraryTransaction& transaction,
                const std::function<void(EditorBrin::CGfxBuilder&)>& loadBefore, std::ostream& out,
                std::ostream& err) {
    const EditorBrin::CGfxBuilder& built = transaction.GetLibrary();
    if (run.summary.failed) {
        Complain(options, run, EditorBrin::EBuildOutcome::Stopped,
                 "the build stopped (" + run.summary.failure.Str() + ")", err);
        return 1;
    }
    EditorBrin::CNullProgress quiet;
    bool matches = false;
    if (const EditorBrin::SResult compared = transaction.Matches(quiet, matches); !compared) {
        Complain(options, run, EditorBrin::EBuildOutcome::Stopped,
                 options.libraryFile + " could not be built (" + compared.reason.Str() + ")", err);
        return 1;
    }
    EditorBrin::CGfxBuilder before;
    if (!matches) {
        loadBefore(before);
    }
    run.report.changes =
        EditorBrin::CompareLibraries(matches ? built : before, built, &run.summary.sources);
    const EditorBrin::SLibraryChanges& changes = *run.report.changes;
    const auto list = [&out](const char* label, const std::vector<EditorBrin::SObjectChange>& items,
                             const char* suffix) {
        for (const EditorBrin::SObjectChange& item : items) {
            out << label << item.Text() << suffix << "\n";
        }
    };
    list("added ", changes.added, "");
    list("removed ", changes.removed, "");
    list("updated ", changes.updated, "");
    list("kept ", changes.keptEdits, " kept");
    out << options.libraryFile << (matches ? " is up to date" : " would change") << ": "
        << changes.added.size() << " added, " << changes.removed.size() << " removed, "
        << changes.updated.size() << " updated\n";
    run.report.outcome =
        matches ? EditorBrin::EBuildOutcome::UpToDate : EditorBrin::EBuildOutcome::WouldChange;
    const bool findingsFail = run.report.failedByFindings;
    err << Prefix(options) << Counts(run.summary)
        << (findingsFail ? "; exit 1 by --fail-on " + options.failOn : std::string()) << "\n";
    if (findingsFail) {
        return 1;
    }
    return matches ? 0 : 3;
}

/// Saves the built library (unless it is up to date) and prints the closing line; the exit
/// code of the save and the --fail-on policy.
int SaveResult(const SBuildOptions& options, SBuildRun& run,
               EditorBrin::CLibraryTransaction& transaction, std::ostream& err) {
    if (run.summary.failed) {
        Complain(options, run, EditorBrin::EBuildOutcome::Stopped,
                 "the build stopped (" + run.summary.failure.Str() + "); " + options.libraryFile +
                     " was not changed",
                 err);
        return 1;
    }
    EditorBrin::CNullProgress quiet;
    bool upToDate = false;
    if (const EditorBrin::SResult saved = transaction.SaveIfChanged(quiet, upToDate); !saved) {
        Complain(options, run, EditorBrin::EBuildOutcome::NotWritten,
                 options.libraryFile + " could not be written (" + saved.reason.Str() + ")", err);
        return 1;
    }
    run.report.outcome =
        upToDate ? EditorBrin::EBuildOutcome::UpToDate : EditorBrin::EBuildOutcome::Written;
    // One piece, written while the lock is held: the order of these lines is the order of
    // the saves even when several builds share one error stream.
    const std::string done =
        upToDate ? options.libraryFile + " is up to date" : "wrote " + options.libraryFile;
    const std::string failNote =
        run.report.failedByFindings ? "; exit 1 by --fail-on " + options.failOn : "";
    err << (Prefix(options) + done + ": " + Counts(run.summary) + failNote + "\n");
    return run.report.failedByFindings ? 1 : 0;
}

/// Locks the library, makes sure its file may be replaced and loads it into the transaction's
/// library: 0 when the build may go on, else its exit code with the message printed. The
/// lock is released when the transaction ends.
int OpenLibrary(const SBuildOptions& options, SBuildRun& run, const std::string& password,
                const std::string& defaultPassword, EditorBrin::CLibraryTransaction& transaction,
                std::ostream& err) {
    const std::string prefix = Prefix(options);
    const auto sayWaiting = [&err, &options, &prefix] {
        err << (prefix + "waiting for another build of " + options.libraryFile + " to finish\n");
    };
    if (const EditorBrin::SResult locked = transaction.Lock(EditorBrin::kLockWait, sayWaiting);
        !locked) {
        Complain(options, run, EditorBrin::EBuildOutcome::NotOpened,
                 options.libraryFile + " cannot be locked (" + locked.reason.Str() +
                     "); the library was not changed",
                 err);
        return 1;
    }
    if (const EditorBrin::SResult replaceable = transaction.CheckReplaceable(); !replaceable) {
        Complain(options, run, EditorBrin::EBuildOutcome::NotOpened,
                 replaceable.reason.Str() + "; the library was not changed", err);
        return 1;
    }
    EditorBrin::CGfxBuilder& library = transaction.GetLibrary();
    const EditorBrin::SLoadResult& loaded =
        transaction.Load(password.c_str(), defaultPassword.c_str());
    switch (loaded.status) {
    case EditorBrin::ELoadStatus::WrongPassword:
        Complain(options, run, EditorBrin::EBuildOutcome::NotOpened,
                 options.libraryFile + ": wrong password; the library was not changed", err);
        return 1;
    case EditorBrin::ELoadStatus::Damaged:
        Complain(options, run, EditorBrin::EBuildOutcome::NotOpened,
                 options.libraryFile + " cannot be read (" + loaded.reason.Str() +
                     "); the library was not changed",
                 err);
        return 1;
    case EditorBrin::ELoadStatus::NewFile:
        // A new library is protected by the password given, or by none.
        library.SetPassword(password.c_str());
        if (options.use32Bit) {
            library.Set32Bit();
        }
        break;
    case EditorBrin::ELoadStatus::Opened:
        if (options.use32Bit && !library.Is32Bit()) {
            // A usage error: no report tells of it.
            run.reportAllowed = false;
            err << prefix << options.libraryFile
                << " is a 16-bit library; --32bit applies to new libraries only\n";
            return 2;
        }
        break;
    }
    return 0;
}

/// Writes the --log and --depfile of a run whose library is saved (or whose save failed) and
/// returns result, or the exit code of an output that could not be written.
int WriteBuildOutputs(const SBuildOptions& options, SBuildRun& run, bool libraryInPlace, int result,
                      std::ostream& err) {
    // The log file comes after the library, so that the library is safe whatever happens to
    // the log, and is written whether or not the save worked: it tells what the build found
    // either way.
    Basic::CCharString reason;
    if (!options.logFile.empty() &&
        !EditorBrin::WriteBuildLogFile(options.logFile.c_str(), run.log.GetLines(), &reason)) {
        Complain(options, run, run.report.outcome, "build log not written: " + reason.Str(), err);
        result = 1;
    }
    // Only for a library in place: after a failed build the old dependencies still hold.
    bool nameRefused = false;
    if (libraryInPlace && !options.depFile.empty() &&
        !WriteDepfile(options, run.summary, reason, nameRefused)) {
        Complain(options, run, run.report.outcome, "depfile not written: " + reason.Str(), err);
        result = nameRefused ? 2 : 1;
    }
    return result;
}

/// What the options of a build resolve to before the library is touched.
struct SResolvedBuild {
    SResolvedSources sources; ///< the kind and the configuration
    std::string password;
    std::string defaultPassword;
    EditorBrin::SBuildSettings settings;
    std::optional<EditorBrin::SEdits> edits; ///< --edits, read and checked whole
};

/// Checks the paths and options of a build and resolves them into resolved: 0, or the exit
/// code (a usage error) with its message printed. Nothing is read of the library yet.
int ResolveBuild(const SBuildOptions& options, SResolvedBuild& resolved, SBuildOutcome* outcome,
                 std::ostream& err) {
    const std::string prefix = Prefix(options);
    const char* command = CommandName(options);
    if (!Basic::DirectoryExists(options.sourceDirectory.c_str())) {
        err << prefix << "source directory '" << options.sourceDirectory << "' does not exist\n";
        return 2;
    }
    // Before anything is read: a typing error in a path must not cost a whole build.
    for (const auto& [output, role] :
         {std::pair{&options.libraryFile, "the library"}, std::pair{&options.logFile, "the log"},
          std::pair{&options.reportFile, "the report"},
          std::pair{&options.depFile, "the depfile"}}) {
        if (const std::optional<std::string> directory = MissingOutputDirectory(*output)) {
            err << prefix << "the directory '" << *directory << "' for " << role << " " << *output
                << " does not exist (nothing was read)\n";
            return 2;
        }
    }
    if (const std::optional<std::string> dangling = DanglingLinkRefusal(options.libraryFile)) {
        err << prefix << "the library " << options.libraryFile << " is " << *dangling
            << "; choose another file (nothing was read)\n";
        return 2;
    }
    if (!ResolveSourceConfiguration(command, options, options.libraryFile, resolved.sources, err)) {
        return 2;
    }
    const EditorBrin::SConfiguration& configuration = resolved.sources.configuration;
    const bool configurationRead = resolved.sources.configurationRead;
    std::string& password = resolved.password;
    std::string& defaultPassword = resolved.defaultPassword;
    defaultPassword = configuration.defaultPassword.Str();
    std::string error;
    bool defaultGiven = false;
    if (!ResolvePassword(options.passwords, password, error) ||
        !ResolveDefaultPassword(options.passwords, defaultPassword, defaultGiven, error)) {
        err << prefix << error << "\n";
        return 2;
    }

    EditorBrin::SBuildSettings& settings = resolved.settings;
    ApplyOutputChoices(options.choices, resolved.sources.configuration, settings);
    if (!ChooseSourceSettings(command, options, resolved.sources, settings, err)) {
        return 2;
    }
    settings.threads = options.threads;
    if (outcome) {
        outcome->sourcePattern = EditorBrin::SourceFormatOf(settings.sourceKind).pattern;
    }
    for (const auto& [option, path] :
         {std::pair{"--log", &options.logFile}, std::pair{"--depfile", &options.depFile},
          std::pair{"--report", &options.reportFile}}) {
        if (!path->empty() && !ReportMayBeWritten(options, settings, option, *path, err)) {
            return 2;
        }
    }
    // A name the depfile cannot hold is refused before anything is built; the sources' names
    // are seen once they are listed.
    if (!options.depFile.empty() && !options.check) {
        std::string refusal = DepfileRefusal(options.libraryFile, "the library", true);
        const std::string configurationPath = configurationRead ? options.configFile : "";
        for (const auto& [path, role] :
             {std::pair{&options.sourceDirectory, "the source directory"},
              std::pair{&options.editsFile, "the edits file"},
              std::pair{&configurationPath, "the configuration file"}}) {
            if (refusal.empty() && !path->empty()) {
                refusal = DepfileRefusal(*path, role);
            }
        }
        if (!refusal.empty()) {
            err << prefix << refusal << "\n";
            return 2;
        }
    }
    // ---- --edits: the whole file is read and checked before the build starts ----
    std::optional<EditorBrin::SEdits>& edits = resolved.edits;
    if (!options.editsFile.empty() && !(edits = ReadEditsOption(command, options.editsFile, err))) {
        return 2;
    }
    // ---- end of --edits ----
    return 0;
}

/// Everything of a build or check but the report, which RunBuild writes at the end from run.
/// What the report knows of a run before the library is opened.
void StartReport(const SBuildOptions& options, const SResolvedBuild& resolved, SBuildRun& run) {
    EditorBrin::SBuildReport& report = run.report;
    report.command = CommandName(options);
    report.libraryPath = options.libraryFile;
    report.libraryKind = resolved.sources.kind;
    report.sourceDirectory = options.sourceDirectory;
    if (resolved.sources.configurationRead) {
        report.configurationPath = options.configFile;
    }
    report.failOn = options.failOn;
    run.reportAllowed = !options.reportFile.empty();
}

int BuildSteps(const SBuildOptions& options, SBuildRun& run, std::ostream& out, std::ostream& err,
               SBuildOutcome* outcome) {
    SResolvedBuild resolved;
    if (const int code = ResolveBuild(options, resolved, outcome, err); code != 0) {
        return code;
    }
    const std::string prefix = Prefix(options);
    const char* command = CommandName(options);
    const EditorBrin::ELibraryKind kind = resolved.sources.kind;
    const std::string& password = resolved.password;
    const std::string& defaultPassword = resolved.defaultPassword;
    EditorBrin::SBuildSettings& settings = resolved.settings;
    const std::optional<EditorBrin::SEdits>& edits = resolved.edits;

    // ---- from here on every end of the run is told in the report ----
    StartReport(options, resolved, run);
    EditorBrin::SBuildReport& report = run.report;

    // ---- one build of a library at a time: the lock is held from the load to the save ----
    EditorBrin::CGfxBuilder library;
    EditorBrin::CLibraryTransaction transaction(library, options.libraryFile.c_str());
    if (const int code = OpenLibrary(options, run, password, defaultPassword, transaction, err);
        code != 0) {
        return code;
    }
    const EditorBrin::SLoadResult& loaded = transaction.GetLoadResult();
    // The build changes library in place; the change report compares with the file as it was.
    const auto loadBefore = [&](EditorBrin::CGfxBuilder& before) {
        if (loaded.status == EditorBrin::ELoadStatus::Opened) {
            before.Load(options.libraryFile.c_str(), password.c_str(), defaultPassword.c_str());
        }
    };
    EditorBrin::CGfxBuilder before;
    if (run.reportAllowed && !options.check) {
        loadBefore(before);
    }

    // ---- the removal guard: refused before any source is read ----
    std::string removalRefusal;
    std::string depfileRefusal;
    settings.confirmSources = [&](const std::vector<Basic::CCharString>& files) {
        if (!options.depFile.empty() && !options.check) {
            depfileRefusal = SourcesDepfileRefusal(files);
            if (!depfileRefusal.empty()) {
                return false;
            }
        }
        removalRefusal = RemovalRefusal(library, files, settings, options);
        return removalRefusal.empty();
    };
    // ---- end of the removal guard ----

    CConsoleProgress console(err, CConsoleProgress::IsTerminal(err), options.verbose);
    EditorBrin::CNullProgress silent;
    EditorBrin::AProgressSink& progress =
        options.quiet ? static_cast<EditorBrin::AProgressSink&>(silent) : console;
    run.summary = EditorBrin::GenerateTextures(settings, library, run.log, progress);
    report.summary = &run.summary;
    report.findings = &run.log.GetFindings();
    if (outcome) {
        outcome->summary = run.summary;
        outcome->findings = run.log.GetFindings();
        outcome->refused = !removalRefusal.empty();
    }
    if (!options.quiet && !options.check) {
        for (const Basic::CCharString& line : run.log.GetLines()) {
            out << line.GetText() << '\n';
        }
        out << std::flush;
    }
    if (!depfileRefusal.empty()) {
        Complain(options, run, EditorBrin::EBuildOutcome::Refused, depfileRefusal, err);
        return 2;
    }
    if (!removalRefusal.empty()) {
        PrintConfiguration(options, report, err);
        Complain(options, run, EditorBrin::EBuildOutcome::Refused, removalRefusal, err);
        return 1;
    }
    if (edits && !run.summary.failed) {
        ApplyEditsOption(command, *edits, options.editsFile, library, err);
    }
    if (!run.summary.failed && run.reportAllowed && !options.check) {
        report.changes = EditorBrin::CompareLibraries(before, library, &run.summary.sources);
    }

    // Before the closing line, whose counts include them.
    if (options.quiet || options.check) {
        PrintFailingFindings(run.log.GetFindings(), options.failOn, prefix, err);
    } else {
        PrintUnloggedFindings(run.log.GetFindings(), options.verbose ? SIZE_MAX : kNamedPerCode,
                              prefix, err);
    }
    PrintConfiguration(options, report, err);
    // ---- the exit policy: findings at or above --fail-on fail a build that was saved ----
    report.failedByFindings =
        FindingsFail(options.failOn, run.summary.errors, run.summary.warnings);
    // ---- end of the exit policy ----
    if (options.check) {
        return CheckResult(options, run, transaction, loadBefore, out, err);
    }
    int result = SaveResult(options, run, transaction, err);
    const bool libraryInPlace = report.outcome == EditorBrin::EBuildOutcome::Written ||
                                report.outcome == EditorBrin::EBuildOutcome::UpToDate;
    if (outcome) {
        outcome->saved = libraryInPlace;
        outcome->upToDate = report.outcome == EditorBrin::EBuildOutcome::UpToDate;
        if (libraryInPlace && outcome->onSaved) {
            outcome->onSaved(library, kind);
        }
    }
    return WriteBuildOutputs(options, run, libraryInPlace, result, err);
}

} // namespace

/// Runs a build or check and, when asked, writes its report last, so that the report's exit
/// code is the command's.
int RunBuild(const SBuildOptions& options, std::ostream& out, std::ostream& err,
             SBuildOutcome* outcome) {
    SBuildRun run;
    int result = BuildSteps(options, run, out, err, outcome);
    if (!run.reportAllowed) {
        return result;
    }
    run.report.exitCode = result;
    Basic::CCharString reason;
    if (!EditorBrin::WriteJsonFile(options.reportFile.c_str(),
                                   EditorBrin::BuildReportToJson(run.report), &reason)) {
        err << Prefix(options) << "report not written: " << reason.GetText() << "\n";
        result = 1;
    }
    return result;
}

void AddBuildCommand(CLI::App& app, SCommandContext& context) {
    AddBuildRun(app, context, false);
}

std::shared_ptr<SBuildOptions> AddBuildOptions(CLI::App* cmd) {
    auto options = std::make_shared<SBuildOptions>();
    cmd->add_option("source-dir", options->sourceDirectory,
                    "Directory searched for source images (sub-directories first)")
        ->required();
    cmd->add_option("library-file", options->libraryFile,
                    "Library to create or update (.igcl interface, .lgcl large image)")
        ->required();
    AddKindOption(cmd, options->kind);
    AddSourceOptions(cmd, options->source, options->ktr, options->crop,
                     {"Format of the source images (default: tga, or the configuration's for "
                      "interface builds)",
                      "Interface builds read *.ktr (or *.tga) files; overrides the configuration",
                      "Interface builds crop images to their visible pixels; overrides the "
                      "configuration"});
    cmd->add_flag("--32bit", options->use32Bit, "A new library gets 32-bit textures");
    cmd->add_option("--log", options->logFile, "Also write the build log to this file (CR LF)");
    cmd->add_option("--depfile", options->depFile,
                    "Also write a Make/Ninja depfile: the library depends on the sources, the "
                    "directories searched and the configuration file");
    cmd->add_option("--report", options->reportFile,
                    "Also write a JSON report of the build: every source and what became of it, "
                    "the findings, the objects added, updated and removed, the totals and the "
                    "outcome (share/zentab/schemas/build-report.schema.json); written also when "
                    "the build fails "
                    "or is refused");
    AddConfigOption(cmd, options->configFile);
    AddOutputChoiceOptions(cmd, options->choices);
    cmd->add_option("--threads", options->threads,
                    "Workers reading the source files (0 to " + std::to_string(kMaxThreads) +
                        "); 0 = one per hardware thread")
        ->check(ThreadCount());
    AddPasswordOptions(cmd, options->passwords);
    AddEditsOption(cmd, options->editsFile);
    // ---- exit policy, removal guard and output level ----
    AddFailOnOption(cmd, options->failOn,
                    "Exit 1 after the library is written when a finding of this level or "
                    "above occurred (warning, error or never; default: error)");
    cmd->add_flag("--allow-removals", options->allowRemovals,
                  "Build even when the sources give no image for more than half of the "
                  "library's objects, or none is found at all (refused otherwise, exit 1)");
    CLI::Option* quiet = cmd->add_flag(
        "-q,--quiet", options->quiet,
        "Print no build log on standard output and, on standard error, only the findings "
        "that fail the build by --fail-on (every error) and the closing summary");
    cmd->add_flag("-v,--verbose", options->verbose,
                  "Name every finding the log does not print, and give each stage line the "
                  "milliseconds since the start")
        ->excludes(quiet);
    // ---- end of exit policy, removal guard and output level ----
    return options;
}

void AddBuildRun(CLI::App& app, SCommandContext& context, bool check) {
    CLI::App* cmd =
        check ? app.add_subcommand("check", "Build in memory, write nothing, and report how the "
                                            "library on disk would change")
              : app.add_subcommand("build",
                                   "Build a ZivIdizo library from a directory of source images");
    const std::shared_ptr<SBuildOptions> options = AddBuildOptions(cmd);
    options->check = check;
    if (check) {
        cmd->get_option("library-file")
            ->description("Library compared with what the build would write (.igcl interface, "
                          ".lgcl large image); never written");
        cmd->get_option("--fail-on")
            ->description("Exit 1 when a finding of this level or above occurred (warning, "
                          "error or never; default: error)");
        // Taken and ignored, so that one argument list serves build and check, but not offered.
        for (const char* ignored : {"--log", "--depfile"}) {
            cmd->get_option(ignored)->group("");
        }
        cmd->footer("Writes nothing but the --report (no library, log or depfile; build's --log "
                    "and --depfile are taken and ignored). Exit codes: 0 "
                    "the library on disk is exactly what the build would write; 3 the build would "
                    "change it; "
                    "1 the build failed or a finding reached --fail-on; 2 a usage error.");
    } else {
        cmd->footer("Exit codes: 0 the library was written (and no finding reached --fail-on); 1 "
                    "the work failed (the library could not be opened, locked or written, the "
                    "build stopped, the removal guard refused it, a finding reached --fail-on, or "
                    "the log or standard output could not be written); 2 a usage error (a bad "
                    "option, a missing source or output directory, an unusable password or "
                    "configuration file, a refused --log, --depfile or --report).");
    }
    cmd->callback([&context, options, cmd] {
        options->configGiven = cmd->count("--config") > 0;
        context.action = [&context, options] {
            return RunBuild(*options, context.out, context.err);
        };
    });
}

} // namespace ZentabCli
