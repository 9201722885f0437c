#include "Commands.h"
#include "ConsoleProgress.h"
#include "KindOption.h"
#include "OutputGuard.h"
#include "PasswordOptions.h"

#include "basic/CFileLock.h"
#include "basic/CSafeFileWriter.h"
#include "basic/Directory.h"
#include "basic/SystemFile.h"
#include "editor/ABuildLog.h"
#include "editor/BuildDriver.h"
#include "editor/BuildLogFile.h"
#include "editor/CConfiguration.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryChanges.h"
#include "editor/LibraryConstants.h"
#include "editor/RemovalEstimate.h"
#include "editor/SourceFormats.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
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

/// How long a build waits for another build of the same library before it gives up.
constexpr std::chrono::seconds kLockWait{60};

struct SBuildOptions {
    std::string sourceDirectory;
    std::string libraryFile;
    std::string kind;
    std::string source;
    std::optional<bool> ktr;
    std::optional<bool> crop;
    bool use32Bit = false;
    std::string logFile;
    std::string depFile;
    std::string configFile = "zentab_config.txt";
    bool configGiven = false;
    int threads = 0;
    SPasswordOptions passwords;
    std::string failOn = "error";
    bool allowRemovals = false;
    bool quiet = false;
    bool verbose = false;
    /// Builds in memory only and reports how the library would change (zentab check).
    bool check = false;
};

/// The --fail-on levels, the strictest first; at "never" no finding fails a build.
constexpr const char* kFailOnLevels[] = {"warning", "error", "never"};

/// True when the build's findings reach the --fail-on level.
bool FindingsFail(const std::string& failOn, const EditorBrin::SBuildSummary& summary) {
    if (failOn == "warning") {
        return summary.errors + summary.warnings > 0;
    }
    return failOn == "error" && summary.errors > 0;
}

/// The lines of a quiet build: every error, logged or not, since its log goes nowhere.
void PrintErrors(const std::vector<EditorBrin::SBuildFinding>& findings, std::ostream& err) {
    for (const EditorBrin::SBuildFinding& finding : findings) {
        if (finding.severity != EditorBrin::EFindingSeverity::Error) {
            continue;
        }
        err << "zentab build: ";
        if (!finding.printed) {
            err << "error " << EditorBrin::FindingCodeName(finding.code) << ": ";
        }
        err << finding.text.GetText() << "\n";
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
    return "zentab build: " + found + ": the build would remove " +
           std::to_string(estimate.Losing()) + " of the " + std::to_string(estimate.objects) +
           " objects of " + options.libraryFile + " (" + std::to_string(estimate.spritesRemoved) +
           " sprites removed, " + std::to_string(estimate.animationsEmptied) + " animations and " +
           std::to_string(estimate.largeImagesEmptied) +
           " large images left without images); nothing was written. --allow-removals lets "
           "the build proceed\n";
}

/// Names the findings the build log does not hold, a few of each code, in the order of
/// their first finding.
void PrintUnloggedFindings(const std::vector<EditorBrin::SBuildFinding>& findings,
                           size_t namedPerCode, std::ostream& err) {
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
        const std::string label = std::string("zentab build: ") +
                                  EditorBrin::FindingSeverityName(group.front()->severity) + " " +
                                  EditorBrin::FindingCodeName(code) + ": ";
        for (size_t i = 0; i < group.size() && i < namedPerCode; ++i) {
            err << label << group[i]->text.GetText() << "\n";
        }
        if (group.size() > namedPerCode) {
            err << label << (group.size() - namedPerCode) << " more like these\n";
        }
    }
}

/// False, with a message, when the file of option (--log, --depfile) is a file the build
/// reads or writes, or another of its reports.
bool ReportMayBeWritten(const SBuildOptions& options, const EditorBrin::SBuildSettings& settings,
                        const std::string& option, const std::string& path, std::ostream& err) {
    COutputGuard guard;
    guard.Guard(options.libraryFile, "the library");
    guard.Guard(options.configFile, "the configuration file");
    guard.Guard(options.passwords.passwordFile, "the password file");
    guard.Guard(options.passwords.defaultPasswordFile, "the default password file");
    const uint8_t sourceKind = settings.libraryKind == EditorBrin::ELibraryKind::LargeImage
                                   ? settings.largeImageKind
                                   : settings.interfaceImageKind;
    guard.GuardSources(options.sourceDirectory, EditorBrin::SourceFormatOf(sourceKind).pattern,
                       "a source image");
    if (option != "--log") {
        guard.Guard(options.logFile, "the build log");
    }
    if (const std::optional<std::string> role = guard.Refusal(path)) {
        err << "zentab build: " << option << " " << path << " is " << *role
            << "; choose another file for the " << (option == "--log" ? "log" : "depfile")
            << " (nothing was written)\n";
        return false;
    }
    return true;
}

/// A path as a Make or Ninja depfile needs it: spaces and '#' escaped by a backslash, '$'
/// doubled.
std::string DepfilePath(const std::string& path) {
    std::string escaped;
    for (const char c : path) {
        if (c == ' ' || c == '#') {
            escaped += '\\';
        } else if (c == '$') {
            escaped += '$';
        }
        escaped += c;
    }
    return escaped;
}

/// Writes the depfile of a build: the library depends on every source file, every directory
/// listed (a file added or removed there changes what is built) and the configuration file.
bool WriteDepfile(const SBuildOptions& options, const EditorBrin::SBuildSummary& summary,
                  Basic::CCharString& reason) {
    std::string text = DepfilePath(options.libraryFile) + ":";
    const auto add = [&text](const std::string& path) { text += " \\\n  " + DepfilePath(path); };
    for (const Basic::CCharString& source : summary.sourcePaths) {
        add(source.Str());
    }
    for (const Basic::CCharString& directory : summary.directories) {
        add(directory.Str());
    }
    // A configuration that is absent is no prerequisite: Make would look for a rule to make it.
    if (Basic::FileExists(options.configFile.c_str())) {
        add(options.configFile);
    }
    text += "\n";
    Basic::CSafeFileWriter writer;
    if (!writer.Open(options.depFile.c_str(), &reason)) {
        return false;
    }
    if (!writer.GetStream().Write(text.data(), text.size())) {
        reason = Basic::CCharString("cannot write ") + writer.GetTemporaryPath();
        writer.Abandon();
        return false;
    }
    return writer.Commit(&reason);
}

std::string LowerCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

/// The names of the source formats, for --source.
std::vector<std::string> SourceNames() {
    std::vector<std::string> names;
    for (const EditorBrin::SSourceFormat& format : EditorBrin::SourceFormats()) {
        names.push_back(LowerCase(format.name));
    }
    return names;
}

/// Sets the source formats of settings from --source, --ktr/--tga and the configuration;
/// false, with a message, when the options contradict each other or the library kind.
bool ChooseSourceFormats(const SBuildOptions& options,
                         const EditorBrin::SConfiguration& configuration,
                         EditorBrin::SBuildSettings& settings, std::ostream& err) {
    const EditorBrin::SSourceFormat* chosen =
        options.source.empty() ? nullptr : EditorBrin::FindSourceFormat(options.source.c_str());
    if (options.ktr) {
        const EditorBrin::SSourceFormat& flagged = EditorBrin::SourceFormatOf(
            *options.ktr ? EditorBrin::IMAGE_KIND_KTR : EditorBrin::IMAGE_KIND_TGA);
        if (chosen && chosen != &flagged) {
            err << "zentab build: --source " << options.source << " contradicts "
                << (*options.ktr ? "--ktr" : "--tga") << "\n";
            return false;
        }
        chosen = &flagged;
    }
    if (settings.libraryKind == EditorBrin::ELibraryKind::LargeImage) {
        // --ktr and --tga choose the sources of interface builds only.
        const EditorBrin::SSourceFormat* large = options.source.empty() ? nullptr : chosen;
        if (large && !large->convertsToTarget) {
            std::string usable;
            for (const EditorBrin::SSourceFormat& format : EditorBrin::SourceFormats()) {
                if (format.convertsToTarget) {
                    usable += (usable.empty() ? "" : " or ") + LowerCase(format.name);
                }
            }
            err << "zentab build: " << large->name
                << " sources cannot build a large-image library; choose --source " << usable
                << "\n";
            return false;
        }
        settings.largeImageKind = large ? large->kind : EditorBrin::IMAGE_KIND_TGA;
    }
    settings.interfaceImageKind = chosen ? uint8_t{chosen->kind} : configuration.interfaceImageKind;
    return true;
}

/// The end of zentab check: the change report on out, and 0 when the file holds what the build
/// would write, 3 when it would change, 1 when the build failed or findings reach --fail-on.
int CheckResult(const SBuildOptions& options, const EditorBrin::SBuildSummary& summary,
                const EditorBrin::CGfxBuilder& before, EditorBrin::CGfxBuilder& built,
                bool findingsFail, std::ostream& out, std::ostream& err) {
    if (summary.failed) {
        err << "zentab check: the build stopped (" << summary.failure.GetText() << ")\n";
        return 1;
    }
    EditorBrin::CNullProgress quiet;
    Basic::CCharString reason;
    bool matches = false;
    if (!built.MatchesFile(quiet, matches, &reason)) {
        err << "zentab check: " << options.libraryFile << " could not be built ("
            << reason.GetText() << ")\n";
        return 1;
    }
    const EditorBrin::SLibraryChanges changes = EditorBrin::CompareLibraries(before, built);
    const auto list = [&out](const char* label, const std::vector<std::string>& items) {
        for (const std::string& item : items) {
            out << label << item << "\n";
        }
    };
    list("added ", changes.added);
    list("removed ", changes.removed);
    list("updated ", changes.updated);
    list("kept ", changes.keptEdits);
    out << options.libraryFile << (matches ? " is up to date" : " would change") << ": "
        << changes.added.size() << " added, " << changes.removed.size() << " removed, "
        << changes.updated.size() << " updated\n";
    err << "zentab check: " << summary.textures << " textures, " << summary.objects << " objects, "
        << summary.warnings << " warnings, " << summary.errors << " errors"
        << (findingsFail ? "; exit 1 by --fail-on " + options.failOn : std::string()) << "\n";
    if (findingsFail) {
        return 1;
    }
    return matches ? 0 : 3;
}

int RunBuild(const SBuildOptions& options, std::ostream& out, std::ostream& err) {
    if (!Basic::DirectoryExists(options.sourceDirectory.c_str())) {
        err << "zentab build: source directory '" << options.sourceDirectory
            << "' does not exist\n";
        return 2;
    }
    // Before anything is read: a typing error in a path must not cost a whole build.
    for (const auto& [output, role] :
         {std::pair{&options.libraryFile, "the library"}, std::pair{&options.logFile, "the log"}}) {
        if (const std::optional<std::string> directory = MissingOutputDirectory(*output)) {
            err << "zentab build: the directory '" << *directory << "' for " << role << " "
                << *output << " does not exist (nothing was read)\n";
            return 2;
        }
    }
    const std::optional<EditorBrin::ELibraryKind> kind =
        ResolveLibraryKind("build", options.libraryFile, options.kind, err);
    if (!kind) {
        return 2;
    }
    std::error_code ignored;
    const std::string startDirectory = Basic::Utf8Of(std::filesystem::current_path(ignored));
    const EditorBrin::SConfiguration configuration =
        EditorBrin::ReadConfiguration(options.configFile.c_str(), startDirectory);
    if (configuration.problem.HasText()) {
        err << "zentab build: " << configuration.problem.GetText() << "\n";
        return 2;
    }
    // Checked after the reader, which refuses a FIFO without opening it for a wait.
    if (options.configGiven && !Basic::FileExists(options.configFile.c_str())) {
        err << "zentab build: configuration file '" << options.configFile << "' cannot be read\n";
        return 2;
    }
    std::string password;
    std::string defaultPassword = configuration.defaultPassword.Str();
    std::string error;
    bool defaultGiven = false;
    if (!ResolvePassword(options.passwords, password, error) ||
        !ResolveDefaultPassword(options.passwords, defaultPassword, defaultGiven, error)) {
        err << "zentab build: " << error << "\n";
        return 2;
    }

    EditorBrin::SBuildSettings settings;
    settings.directory = options.sourceDirectory;
    settings.libraryKind = *kind;
    if (!ChooseSourceFormats(options, configuration, settings, err)) {
        return 2;
    }
    settings.interfaceAnalyse = options.crop.value_or(configuration.interfaceAnalyse);
    settings.threads = options.threads;
    if (!options.logFile.empty() &&
        !ReportMayBeWritten(options, settings, "--log", options.logFile, err)) {
        return 2;
    }
    if (!options.depFile.empty() &&
        !ReportMayBeWritten(options, settings, "--depfile", options.depFile, err)) {
        return 2;
    }

    // ---- one build of a library at a time: the lock is held from the load to the save ----
    Basic::CFileLock lock;
    Basic::CCharString lockReason;
    const auto sayWaiting = [&err, &options] {
        err << ("zentab build: waiting for another build of " + options.libraryFile +
                " to finish\n");
    };
    const Basic::CFileLock::EResult locked =
        lock.Acquire(options.libraryFile.c_str(), kLockWait, &lockReason, sayWaiting);
    // Without a lock file nobody can save there either; the save says why.
    if (locked != Basic::CFileLock::EResult::Locked &&
        locked != Basic::CFileLock::EResult::NoLockFile) {
        err << "zentab build: " << options.libraryFile << " cannot be locked ("
            << lockReason.GetText() << "); the library was not changed\n";
        return 1;
    }
    if (!Basic::CSafeFileWriter::CheckReplaceable(options.libraryFile.c_str(), &lockReason)) {
        err << "zentab build: " << lockReason.GetText() << "; the library was not changed\n";
        return 1;
    }
    // ---- end of the lock's set-up; it is released when the build returns ----

    EditorBrin::CGfxBuilder library;
    const EditorBrin::SLoadResult loaded =
        library.Load(options.libraryFile.c_str(), password.c_str(), defaultPassword.c_str());
    switch (loaded.status) {
    case EditorBrin::ELoadStatus::WrongPassword:
        err << "zentab build: " << options.libraryFile
            << ": wrong password; the library was not changed\n";
        return 1;
    case EditorBrin::ELoadStatus::Damaged:
        err << "zentab build: " << options.libraryFile << " cannot be read ("
            << loaded.reason.GetText() << "); the library was not changed\n";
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
            err << "zentab build: " << options.libraryFile
                << " is a 16-bit library; --32bit applies to new libraries only\n";
            return 2;
        }
        break;
    }

    // The build changes library in place; the check compares with the file as it was.
    EditorBrin::CGfxBuilder before;
    if (options.check && loaded.status == EditorBrin::ELoadStatus::Opened) {
        before.Load(options.libraryFile.c_str(), password.c_str(), defaultPassword.c_str());
    }

    // ---- the removal guard: refused before any source is read ----
    std::string removalRefusal;
    settings.confirmSources = [&](const std::vector<Basic::CCharString>& files) {
        removalRefusal = RemovalRefusal(library, files, settings, options);
        return removalRefusal.empty();
    };
    // ---- end of the removal guard ----

    EditorBrin::CLineLog log;
    CConsoleProgress console(err, CConsoleProgress::IsTerminal(err), options.verbose);
    EditorBrin::CNullProgress silent;
    EditorBrin::AProgressSink& progress =
        options.quiet ? static_cast<EditorBrin::AProgressSink&>(silent) : console;
    const EditorBrin::SBuildSummary summary =
        EditorBrin::GenerateTextures(settings, library, log, progress);
    if (!options.quiet && !options.check) {
        for (const Basic::CCharString& line : log.GetLines()) {
            out << line.GetText() << '\n';
        }
        out << std::flush;
    }
    if (!removalRefusal.empty()) {
        err << removalRefusal;
        return 1;
    }

    // Before the closing line, whose counts include them.
    if (options.quiet || options.check) {
        PrintErrors(log.GetFindings(), err);
    } else {
        PrintUnloggedFindings(log.GetFindings(), options.verbose ? SIZE_MAX : kNamedPerCode, err);
    }
    // ---- the exit policy: findings at or above --fail-on fail a build that was saved ----
    const bool findingsFail = FindingsFail(options.failOn, summary);
    const std::string failNote = findingsFail ? "; exit 1 by --fail-on " + options.failOn : "";
    // ---- end of the exit policy ----
    Basic::CCharString reason;
    EditorBrin::CNullProgress quiet;
    if (options.check) {
        return CheckResult(options, summary, before, library, findingsFail, out, err);
    }
    int result = 0;
    bool upToDate = false;
    bool libraryInPlace = false;
    if (summary.failed) {
        err << "zentab build: the build stopped (" << summary.failure.GetText() << "); "
            << options.libraryFile << " was not changed\n";
        result = 1;
    } else if (library.SaveIfChanged(quiet, upToDate, &reason)) {
        // One piece, written while the lock is held: the order of these lines is the order of
        // the saves even when several builds share one error stream.
        const std::string done =
            upToDate ? options.libraryFile + " is up to date" : "wrote " + options.libraryFile;
        err << ("zentab build: " + done + ": " + std::to_string(summary.textures) + " textures, " +
                std::to_string(summary.objects) + " objects, " + std::to_string(summary.warnings) +
                " warnings, " + std::to_string(summary.errors) + " errors" + failNote + "\n");
        result = findingsFail ? 1 : 0;
        libraryInPlace = true;
    } else {
        err << "zentab build: " << options.libraryFile << " could not be written ("
            << reason.GetText() << ")\n";
        result = 1;
    }
    // The log file comes after the library, so that the library is safe whatever happens to
    // the log, and is written whether or not the save worked: it tells what the build found
    // either way.
    if (!options.logFile.empty() &&
        !EditorBrin::WriteBuildLogFile(options.logFile.c_str(), log.GetLines(), &reason)) {
        err << "zentab build: build log not written: " << reason.GetText() << "\n";
        result = 1;
    }
    // Only for a library in place: after a failed build the old dependencies still hold.
    if (libraryInPlace && !options.depFile.empty() && !WriteDepfile(options, summary, reason)) {
        err << "zentab build: depfile not written: " << reason.GetText() << "\n";
        result = 1;
    }
    return result;
}

} // namespace

void AddBuildCommand(CLI::App& app, SCommandContext& context) {
    AddBuildRun(app, context, false);
}

void AddBuildRun(CLI::App& app, SCommandContext& context, bool check) {
    auto options = std::make_shared<SBuildOptions>();
    options->check = check;
    CLI::App* cmd =
        check ? app.add_subcommand("check", "Build in memory, write nothing, and report how the "
                                            "library on disk would change")
              : app.add_subcommand("build",
                                   "Build a ZivIdizo library from a directory of source images");
    cmd->add_option("source-dir", options->sourceDirectory,
                    "Directory searched for source images (sub-directories first)")
        ->required();
    cmd->add_option("library-file", options->libraryFile,
                    "Library to create or update (.igcl interface, .lgcl large image)")
        ->required();
    AddKindOption(cmd, options->kind);
    cmd->add_option("--source", options->source,
                    "Format of the source images (default: tga, or the configuration's for "
                    "interface builds)")
        ->check(CLI::IsMember(SourceNames(), CLI::ignore_case));
    cmd->add_flag_function(
        "--ktr,!--tga", [options](int64_t n) { options->ktr = n > 0; },
        "Interface builds read *.ktr (or *.tga) files; overrides the configuration");
    cmd->add_flag_function(
        "--crop,!--no-crop", [options](int64_t n) { options->crop = n > 0; },
        "Interface builds crop images to their visible pixels; overrides the configuration");
    cmd->add_flag("--32bit", options->use32Bit, "A new library gets 32-bit textures");
    cmd->add_option("--log", options->logFile, "Also write the build log to this file (CR LF)");
    cmd->add_option("--depfile", options->depFile,
                    "Also write a Make/Ninja depfile: the library depends on the sources, the "
                    "directories searched and the configuration file");
    cmd->add_option("--config", options->configFile,
                    "Configuration file (default: zentab_config.txt in the current directory)");
    cmd->add_option("--threads", options->threads,
                    "Workers reading the source files (0 to " + std::to_string(kMaxThreads) +
                        "); 0 = one per hardware thread")
        ->check(ThreadCount());
    AddPasswordOptions(cmd, options->passwords);
    // ---- exit policy, removal guard and output level ----
    cmd->add_option("--fail-on", options->failOn,
                    "Exit 1 after the library is written when a finding of this level or "
                    "above occurred (warning, error or never; default: error)")
        ->check(CLI::IsMember(
            std::vector<std::string>(std::begin(kFailOnLevels), std::end(kFailOnLevels))));
    cmd->add_flag("--allow-removals", options->allowRemovals,
                  "Build even when the sources give no image for more than half of the "
                  "library's objects, or none is found at all (refused otherwise, exit 1)");
    CLI::Option* quiet = cmd->add_flag(
        "-q,--quiet", options->quiet,
        "Print no build log on standard output and, on standard error, only the errors and "
        "the closing summary");
    cmd->add_flag("-v,--verbose", options->verbose,
                  "Name every finding the log does not print, and give each stage line the "
                  "milliseconds since the start")
        ->excludes(quiet);
    if (check) {
        cmd->footer("Writes nothing (no library, log or depfile). Exit codes: 0 the library on "
                    "disk is exactly what the build would write; 3 the build would change it; "
                    "1 the build failed or a finding reached --fail-on; 2 a usage error.");
    } else {
        cmd->footer("Exit codes: 0 the library was written (and no finding reached --fail-on); 1 "
                    "the work failed (the library could not be opened, locked or written, the "
                    "build stopped, the removal guard refused it, a finding reached --fail-on, or "
                    "the log or standard output could not be written); 2 a usage error (a bad "
                    "option, a missing source or output directory, an unusable password or "
                    "configuration file, a refused --log).");
    }
    // ---- end of exit policy, removal guard and output level ----
    cmd->callback([&context, options, cmd] {
        options->configGiven = cmd->count("--config") > 0;
        context.action = [&context, options] {
            return RunBuild(*options, context.out, context.err);
        };
    });
}

} // namespace ZentabCli
