#include "BuildRun.h"
#include "CommandPrefix.h"
#include "Commands.h"
#include "Counted.h"
#include "OutputGuard.h"
#include "TextureExport.h"

#include "basic/CDirectoryWatcher.h"
#include "basic/Directory.h"
#include "basic/FileIdentity.h"
#include "basic/PrintableText.h"
#include "basic/SettleRule.h"
#include "basic/SourceStamps.h"
#include "basic/SystemFile.h"
#include "basic/WriteFileSafely.h"
#include "editor/SBuildFinding.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ZentabCli {

namespace {

using Clock = std::chrono::steady_clock;
using Basic::CDirectoryWatcher;
using Basic::SDirectoryChange;

/// How often a source directory that went away is looked for again.
constexpr std::chrono::milliseconds kReturnPoll{250};
/// The longest quiet time --settle accepts: beyond it no artist would wait.
constexpr int kMaxSettleMs = 60000;
/// New findings a line names one by one (all of them with --verbose).
constexpr size_t kNamedFindings = 5;
/// Changed sources a line names; beyond that it only counts them.
constexpr size_t kNamedSources = 3;

struct SWatchOptions {
    std::shared_ptr<SBuildOptions> build;
    int settleMs = static_cast<int>(Basic::kDefaultSettle.count());
    std::string exportDirectory;
};

// ---- the stop: Ctrl+C or SIGTERM ends the watch between builds ----
// The handler only sets a flag and wakes the wait; a second signal ends the process at once
// (the safe save still leaves no half-written library then).
volatile std::sig_atomic_t g_stopSignal = 0;
std::atomic<CDirectoryWatcher*> g_stopWatcher{nullptr};

extern "C" void OnStopSignal(int signal) {
    if (g_stopSignal != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_stopSignal = signal;
    if (CDirectoryWatcher* watcher = g_stopWatcher.load()) {
        watcher->Wake();
    }
}

/// Routes SIGINT and SIGTERM to watcher's Wake while it lives, and restores the handlers.
class CStopSignals {
public:
    explicit CStopSignals(CDirectoryWatcher& watcher) {
        g_stopSignal = 0;
        g_stopWatcher = &watcher;
        previousInterrupt_ = std::signal(SIGINT, OnStopSignal);
        previousTerminate_ = std::signal(SIGTERM, OnStopSignal);
    }
    ~CStopSignals() {
        std::signal(SIGINT, previousInterrupt_);
        std::signal(SIGTERM, previousTerminate_);
        g_stopWatcher = nullptr;
    }
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    bool Stopped() const { return g_stopSignal != 0; }

private:
    void (*previousInterrupt_)(int) = SIG_DFL;
    void (*previousTerminate_)(int) = SIG_DFL;
};
// ---- end of the stop ----

using Basic::SNamedPaths;
using Basic::SourceStamps;

SourceStamps StampSources(const std::string& directory, const std::string& pattern) {
    return Basic::StampSources({.directory = directory, .pattern = pattern, .isSourceName = {}});
}

/// Leaves out of stamps the files whose name does not match pattern (the sources of a build
/// whose pattern was not known when they were stamped, or whose configuration changed).
void KeepMatching(SourceStamps& stamps, const std::string& pattern) {
    for (auto it = stamps.begin(); it != stamps.end();) {
        const size_t slash = it->first.rfind('/');
        const char* name = it->first.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        it = Basic::MatchesPattern(name, pattern.c_str()) ? std::next(it) : stamps.erase(it);
    }
}

/// The sources one rebuild was for.
struct SSourceChanges {
    std::vector<std::string> added;
    std::vector<std::string> changed;
    std::vector<std::string> removed;

    bool Empty() const { return added.empty() && changed.empty() && removed.empty(); }
};

SSourceChanges CompareSources(const SourceStamps& before, const SourceStamps& after) {
    SSourceChanges changes;
    for (const auto& [path, stamp] : after) {
        const auto old = before.find(path);
        if (old == before.end()) {
            changes.added.push_back(path);
        } else if (!(old->second == stamp)) {
            changes.changed.push_back(path);
        }
    }
    for (const auto& [path, stamp] : before) {
        if (after.count(path) == 0) {
            changes.removed.push_back(path);
        }
    }
    return changes;
}

/// "2 added (a.tga, b.tga)", the names only while they are few.
std::string CountedSources(size_t count, const char* what, const std::vector<std::string>& paths) {
    std::string text = std::to_string(count) + " " + what;
    if (!paths.empty() && paths.size() <= kNamedSources) {
        text += " (";
        for (size_t i = 0; i < paths.size(); ++i) {
            text += (i == 0 ? "" : ", ") + paths[i];
        }
        text += ")";
    }
    return text;
}

/// What tells one finding from another across builds; its text is for people only.
using FindingKey = std::tuple<EditorBrin::EFindingCode, std::string, int64_t>;

FindingKey KeyOf(const EditorBrin::SBuildFinding& finding) {
    return {finding.code, finding.path.Str(), finding.handle ? int64_t{*finding.handle} : -1};
}

std::string DescribeFinding(const EditorBrin::SBuildFinding& finding) {
    std::string text = std::string(EditorBrin::FindingSeverityName(finding.severity)) + " " +
                       EditorBrin::FindingCodeName(finding.code);
    if (finding.path.HasText()) {
        text += " " + finding.path.Str();
    }
    if (finding.handle) {
        text += " (handle " + std::to_string(*finding.handle) + ")";
    }
    return text;
}

/// Runs the builds of one watch and keeps what the next one is compared with.
class CWatchSession {
public:
    CWatchSession(const SWatchOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err) {}

    /// Builds as zentab build would, quietly, and prints the one line of the build; changes
    /// is null for the first build. Returns build's exit code.
    int Build(const SSourceChanges* changes) {
        SBuildOptions build = *options_.build;
        // The watch prints its own line; the log still goes to --log.
        build.quiet = true;
        build.verbose = false;
        SBuildOutcome outcome;
        bool exported = true;
        std::ostringstream messages;
        if (!options_.exportDirectory.empty()) {
            outcome.onSaved = [this, &exported, &messages](const EditorBrin::CGfxBuilder& library,
                                                           EditorBrin::ELibraryKind kind) {
                exported = ExportTextures(library, kind, options_.exportDirectory, messages);
            };
        }
        const Clock::time_point start = Clock::now();
        const int code = RunBuild(build, out_, messages, &outcome);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        ++builds_;
        if (!outcome.sourcePattern.empty()) {
            pattern_ = outcome.sourcePattern;
        }

        std::vector<const EditorBrin::SBuildFinding*> fresh;
        std::set<FindingKey> keys;
        for (const EditorBrin::SBuildFinding& finding : outcome.findings) {
            // Notes only inform (a handle no source gives), and a build has many of them.
            if (finding.severity == EditorBrin::EFindingSeverity::Note) {
                continue;
            }
            const FindingKey key = KeyOf(finding);
            if (keys.insert(key).second && findingKeys_.count(key) == 0) {
                fresh.push_back(&finding);
            }
        }
        // A refused or stopped build found nothing that the library now shows.
        if (outcome.saved) {
            findingKeys_ = std::move(keys);
        }

        const bool failed = code != 0 || !exported;
        if (!options_.build->quiet || failed || !fresh.empty()) {
            PrintLine(changes, outcome, code, elapsed, fresh);
        }
        if (failed || options_.build->verbose) {
            err_ << messages.str() << std::flush;
        }
        return code;
    }

    /// The pattern of the sources, known once a build has understood its options.
    const std::string& Pattern() const { return pattern_; }

private:
    void PrintLine(const SSourceChanges* changes, const SBuildOutcome& outcome, int code,
                   std::chrono::milliseconds elapsed,
                   const std::vector<const EditorBrin::SBuildFinding*>& fresh) {
        const std::string& library = options_.build->libraryFile;
        std::string line = "build " + std::to_string(builds_) + ": ";
        if (changes) {
            line += CountedSources(changes->added.size(), "added", changes->added) + ", " +
                    CountedSources(changes->changed.size(), "changed", changes->changed) + ", " +
                    CountedSources(changes->removed.size(), "removed", changes->removed);
        } else {
            line += Counted(outcome.summary.sourceFiles, "source");
        }
        line += ": ";
        if (outcome.refused) {
            line += "refused by the removal guard";
        } else if (!outcome.saved) {
            line += library + " not changed (exit " + std::to_string(code) + ")";
        } else {
            line += outcome.upToDate ? library + " is up to date" : "wrote " + library;
            if (code != 0) {
                line += " (exit " + std::to_string(code) + " by --fail-on " +
                        options_.build->failOn + ")";
            }
        }
        line += " in " + std::to_string(elapsed.count()) + " ms; ";
        const char* which = changes ? "new " : "";
        if (fresh.empty()) {
            line += std::string("no ") + which + "findings";
        } else {
            line += std::to_string(fresh.size()) + " " + which + "finding" +
                    (fresh.size() == 1 ? "" : "s") + ": ";
            const size_t named = options_.build->verbose ? fresh.size() : kNamedFindings;
            for (size_t i = 0; i < fresh.size() && i < named; ++i) {
                line += (i == 0 ? "" : ", ") + DescribeFinding(*fresh[i]);
            }
            if (fresh.size() > named) {
                line += " and " + std::to_string(fresh.size() - named) + " more";
            }
        }
        // Source names may hold a newline or an escape sequence: the line stays one line.
        out_ << Basic::PrintableText(line) << "\n" << std::flush;
    }

    const SWatchOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    int builds_ = 0;
    std::string pattern_ = "*";
    std::set<FindingKey> findingKeys_;
};

enum class ESettled : uint8_t {
    Settled, ///< changes came, then none for the quiet time
    Gone,    ///< the source directory went away
    Stopped, ///< a stop signal came
    Failed,  ///< the watch broke; reason says why
};

/// Waits for a change that concerns a source (unless one is pending already), then until the
/// settle rule counts the changes as done; paths collects what they named.
ESettled WaitUntilSettled(CDirectoryWatcher& watcher, bool pending, const std::string& pattern,
                          std::chrono::milliseconds settle, const CStopSignals& signals,
                          SNamedPaths& paths, Basic::CCharString& reason) {
    Basic::CSettleClock clock(settle);
    if (pending) {
        clock.Note(Clock::now());
    }
    const auto isSource = [&pattern](const char* name) {
        return Basic::MatchesPattern(name, pattern.c_str());
    };
    std::vector<SDirectoryChange> changes;
    while (!signals.Stopped()) {
        const std::chrono::milliseconds wait =
            clock.Left(Clock::now()).value_or(std::chrono::hours(1));
        if (clock.Pending() && wait.count() == 0) {
            return ESettled::Settled;
        }
        changes.clear();
        const CDirectoryWatcher::EWait waited = watcher.Wait(wait, changes, &reason);
        if (waited == CDirectoryWatcher::EWait::Failed) {
            return ESettled::Failed;
        }
        if (waited == CDirectoryWatcher::EWait::Gone) {
            return ESettled::Gone;
        }
        if (clock.Note(changes, isSource, Clock::now())) {
            paths.Add(changes);
        }
    }
    return ESettled::Stopped;
}

/// True when path is directory or lies below it (links followed as far as they exist).
bool LiesBelow(const std::string& path, const std::string& directory) {
    std::error_code ignored;
    const std::filesystem::path inner =
        std::filesystem::weakly_canonical(Basic::FsPath(path), ignored);
    const std::filesystem::path outer =
        std::filesystem::weakly_canonical(Basic::FsPath(directory), ignored);
    const auto [end, rest] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return end == outer.end();
}

int RunWatch(const SWatchOptions& options, std::ostream& out, std::ostream& err) {
    const std::string prefix = CommandPrefix("watch");
    const std::string& directory = options.build->sourceDirectory;
    if (!Basic::DirectoryExists(directory.c_str())) {
        err << prefix << "source directory '" << directory << "' does not exist\n";
        return 2;
    }
    if (const std::optional<std::string> missing =
            options.exportDirectory.empty() ? std::nullopt
                                            : MissingOutputDirectory(options.exportDirectory)) {
        err << prefix << "the directory '" << *missing << "' for --export "
            << options.exportDirectory << " does not exist (nothing was read)\n";
        return 2;
    }
    if (!options.exportDirectory.empty() && LiesBelow(options.exportDirectory, directory)) {
        // Its pictures would be changes to build again, and PNG sources of the next build.
        err << prefix << "--export " << options.exportDirectory << " lies in the source directory "
            << directory << "; choose one outside it\n";
        return 2;
    }
    // Every build writes these again; inside the watched tree each write would be a change,
    // and one with a source's name a source of the next build.
    for (const auto& [option, path] : {std::pair{"--log", &options.build->logFile},
                                       std::pair{"--depfile", &options.build->depFile},
                                       std::pair{"--report", &options.build->reportFile}}) {
        if (!path->empty() && !Basic::IsStraightOutput(path->c_str()) &&
            OutputLiesBelow(*path, directory)) {
            err << prefix << option << " " << *path << " lies in the source directory " << directory
                << "; choose a file outside it (nothing was written)\n";
            return 2;
        }
    }
    CDirectoryWatcher watcher;
    Basic::CCharString reason;
    // Watching starts before the first build, so that nothing saved during it is missed.
    if (!watcher.Start(directory.c_str(), &reason)) {
        err << prefix << reason.GetText() << "\n";
        return 1;
    }
    CStopSignals signals(watcher);
    CWatchSession session(options, out, err);

    SourceStamps stamps = StampSources(directory, session.Pattern());
    if (session.Build(nullptr) == 2) {
        return 2; // the options cannot build at all
    }
    KeepMatching(stamps, session.Pattern());
    const std::chrono::milliseconds settle{options.settleMs};
    err << prefix << "watching " << directory << " (changes settle for " << options.settleMs
        << " ms; Ctrl+C stops)\n"
        << std::flush;

    bool pending = false;
    SNamedPaths named;
    for (;;) {
        const ESettled settled =
            WaitUntilSettled(watcher, pending, session.Pattern(), settle, signals, named, reason);
        if (settled == ESettled::Stopped) {
            break;
        }
        if (settled == ESettled::Failed) {
            err << prefix << reason.GetText() << "\n";
            return 1;
        }
        if (settled == ESettled::Gone || !Basic::DirectoryExists(directory.c_str())) {
            watcher.Stop();
            err << prefix << directory << " is gone; watching for it to come back\n" << std::flush;
            std::vector<SDirectoryChange> none;
            while (!signals.Stopped() && !(Basic::DirectoryExists(directory.c_str()) &&
                                           watcher.Start(directory.c_str(), &reason))) {
                watcher.Wait(kReturnPoll, none, &reason); // no watch: a sleep that Wake ends
            }
            if (signals.Stopped()) {
                break;
            }
            err << prefix << directory << " is back\n" << std::flush;
            // What it holds may still be coming: the quiet time first.
            pending = true;
            named.all = true;
            continue;
        }
        pending = false;
        SourceStamps now = Basic::RestampSources(
            {.directory = directory, .pattern = session.Pattern(), .isSourceName = {}}, stamps,
            named);
        named.Clear();
        const SSourceChanges sources = CompareSources(stamps, now);
        if (sources.Empty()) {
            continue;
        }
        // Stamped before the build reads, so that a save during it is seen afterwards.
        stamps = std::move(now);
        session.Build(&sources);
        KeepMatching(stamps, session.Pattern());
    }
    err << prefix << "stopped\n";
    return 0;
}

} // namespace

void AddWatchCommand(CLI::App& app, SCommandContext& context) {
    CLI::App* cmd = app.add_subcommand(
        "watch", "Build a library, then build it again each time its source images change");
    auto options = std::make_shared<SWatchOptions>();
    options->build = AddBuildOptions(cmd);
    cmd->add_option("--settle", options->settleMs,
                    "Milliseconds without a change of a source before a rebuild starts "
                    "(default: 200)")
        ->check(CLI::Range(0, kMaxSettleMs));
    cmd->add_option("--export", options->exportDirectory,
                    "After each build, write the textures as PNG files into this directory, as "
                    "zentab export does");
    cmd->footer("Prints one line per build: the sources added, changed and removed, the result, "
                "the time and the findings new since the build before. -q prints only the "
                "lines of builds that failed or found something new; -v names every new finding "
                "and passes on each build's own summary. A refused or failed build says why on "
                "standard error and the watch goes on. Exit codes: 0 stopped by Ctrl+C or "
                "SIGTERM (a build under way is finished and saved first); 1 the directory cannot "
                "be watched; 2 a usage error, or the first build found one.");
    cmd->callback([&context, options, cmd] {
        options->build->configGiven = cmd->count("--config") > 0;
        context.action = [&context, options] {
            return RunWatch(*options, context.out, context.err);
        };
    });
}

} // namespace ZentabCli
