/*
 * Compares two libraries and reports the differences as lines of text, as JSON or as one short
 * sentence, or prints a single library as text for git. Parsing only fills a shared options object
 * and stores an action in the command context; the work starts when that action is run. Diff first
 * settles which of the two uses was asked for, then reads the configured default password, opens
 * the libraries and refuses to compare different kinds. The exit code is part of the result (0 the
 * same, 1 different, 2 trouble), so a new failure path must return 2, never 1.
 */
#include "CommandPrefix.h"
#include "Commands.h"
#include "DiffImages.h"
#include "KindOption.h"
#include "LibraryCommand.h"

#include "basic/SystemFile.h"
#include "editor/CConfiguration.h"
#include "editor/LibraryDiff.h"
#include "editor/LibraryJson.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace ZentabCli {

namespace {

/// Names a file whose first line is the package password, for runs where no option can be
/// given (git's textconv and difftool); the password itself never needs to be in the
/// environment.
constexpr const char* kPasswordFileVariable = "ZENTAB_PASSWORD_FILE";

// Neither the two library names nor --textconv is marked as required for the parser, so any of
// them may be empty here; Diff checks which combination it can use.
struct SDiffOptions {
    std::string oldLibrary;
    std::string newLibrary;
    std::string textconv; ///< --textconv: the one library to print
    std::string kind;
    std::string images; ///< --images DIR
    bool json = false;
    bool brief = false; ///< -q
    std::string passwordFile;
    std::string oldPasswordFile;
    std::string newPasswordFile;
    std::string defaultPasswordFile;
};

/// The password options of one library: its own file, else the one of both, else the file
/// the environment names (ResolvePassword then falls back to ZENTAB_PASSWORD).
SPasswordOptions PasswordsOf(const SDiffOptions& options, const std::string& own) {
    // With an own file "a" and a shared file "b", "a" is taken; with only "b" given, "b" is. The
    // environment is looked at only when both are empty, so an option always beats the variable.
    SPasswordOptions passwords;
    passwords.passwordFile = !own.empty() ? own : options.passwordFile;
    if (passwords.passwordFile.empty()) {
        // getenv gives null for an unset variable, and a string must not be built from null. A
        // variable that is set but empty is treated as unset.
        if (const char* file = std::getenv(kPasswordFileVariable); file && *file) {
            passwords.passwordFile = file;
        }
    }
    passwords.defaultPasswordFile = options.defaultPasswordFile;
    return passwords;
}

/// The default package password of the configuration file in the current directory, the
/// one a build there would give a library of version 1; nullopt, with a message, when the
/// configuration cannot be used.
std::optional<std::string> ConfiguredDefaultPassword(std::ostream& err) {
    // The overload taking an error code keeps current_path from throwing; when the directory
    // cannot be found out it returns an empty path, and the configuration is then read with an
    // empty start.
    std::error_code ignored;
    const std::string start = Basic::Utf8Of(std::filesystem::current_path(ignored));
    const EditorBrin::SConfiguration configuration =
        EditorBrin::ReadConfiguration(EditorBrin::kConfigurationFileName, start);
    if (configuration.problem.HasText()) {
        err << CommandPrefix("diff") << configuration.problem.GetText() << "\n";
        return std::nullopt;
    }
    // An empty password is still a value: the callers only test whether the optional holds
    // something, so only a configuration problem stops them.
    return configuration.defaultPassword.Str();
}

// One library as Open leaves it. The load result is kept beside the library because TextConv reads
// its status after Open has failed, to tell a missing password from other trouble.
struct SOpened {
    EditorBrin::CGfxBuilder library;
    EditorBrin::SLoadResult result;
    EditorBrin::ELibraryKind kind = EditorBrin::ELibraryKind::Interface;
};

/// Opens path for reading; false with a message when it cannot be used.
bool Open(const std::string& path, const SPasswordOptions& passwords,
          const std::string& defaultPassword, const std::string& kind, SOpened& opened,
          std::ostream& err) {
    // The kind is settled before the file is loaded, so a file whose kind cannot be resolved is
    // never read as a library.
    const std::optional<EditorBrin::ELibraryKind> resolved =
        ResolveLibraryKind("diff", path, kind, err);
    if (!resolved) {
        return false;
    }
    opened.kind = *resolved;
    // The loader's exit code is reduced to success or failure here; the callers in this command
    // answer every failure with 2.
    return LoadLibraryForCommand(path, passwords, defaultPassword, opened.library, opened.result,
                                 err, EditorBrin::ELoadMode::ReadUnused) == 0;
}

// The article is part of the name, so the mismatch message reads "'a' is an interface library and
// 'b' a large-image library".
const char* KindName(EditorBrin::ELibraryKind kind) {
    return kind == EditorBrin::ELibraryKind::LargeImage ? "a large-image" : "an interface";
}

/// The text form for git: a library that needs a password nobody gave prints a line saying
/// so, so that git diff and git log go on; any other trouble fails.
int TextConv(const SDiffOptions& options, SCommandContext& context) {
    const std::optional<std::string> defaultPassword = ConfiguredDefaultPassword(context.err);
    if (!defaultPassword) {
        return 2;
    }
    SOpened opened;
    // Messages are collected instead of going straight to the error stream, because only after the
    // load is it known whether the failure is a password nobody gave, which must stay silent
    // there, or real trouble, which is then copied to the error stream.
    std::ostringstream messages;
    // The empty second argument means there is no own password file here, so the shared option or
    // the environment decides.
    if (!Open(options.textconv, PasswordsOf(options, {}), *defaultPassword, options.kind, opened,
              messages)) {
        if (opened.result.status == EditorBrin::ELoadStatus::WrongPassword) {
            context.out << "(password needed)\n";
            return 0;
        }
        context.err << messages.str();
        return 2;
    }
    for (const std::string& line : EditorBrin::LibraryTextForm(opened.library, opened.kind)) {
        context.out << line << "\n";
    }
    return 0;
}

int Diff(const SDiffOptions& options, SCommandContext& context) {
    // --textconv selects the mode and is tested first, since the check for two libraries further
    // down would otherwise reject a correct textconv call.
    if (!options.textconv.empty()) {
        if (!options.oldLibrary.empty() || !options.newLibrary.empty()) {
            context.err << CommandPrefix("diff")
                        << "--textconv prints one library; give no other library\n";
            return 2;
        }
        return TextConv(options, context);
    }
    if (options.oldLibrary.empty() || options.newLibrary.empty()) {
        context.err << CommandPrefix("diff")
                    << "give two libraries, the old one and the new one (or --textconv "
                       "LIBRARY)\n";
        return 2;
    }
    const std::optional<std::string> defaultPassword = ConfiguredDefaultPassword(context.err);
    if (!defaultPassword) {
        return 2;
    }
    const std::string& oldPath = options.oldLibrary;
    const std::string& newPath = options.newLibrary;
    // Both libraries stay open beyond the comparison, because WriteDiffImages needs them as well
    // as the diff.
    auto before = std::make_unique<SOpened>();
    auto after = std::make_unique<SOpened>();
    // The old library is opened first and || stops at the first failure, so when it cannot be used
    // the new one is not opened and only one problem is reported.
    if (!Open(oldPath, PasswordsOf(options, options.oldPasswordFile), *defaultPassword,
              options.kind, *before, context.err) ||
        !Open(newPath, PasswordsOf(options, options.newPasswordFile), *defaultPassword,
              options.kind, *after, context.err)) {
        return 2;
    }
    // DiffLibraries takes a single kind for both sides, so the kinds must be equal before it is
    // called.
    if (before->kind != after->kind) {
        context.err << CommandPrefix("diff") << "'" << oldPath << "' is " << KindName(before->kind)
                    << " library and '" << newPath << "' " << KindName(after->kind)
                    << " library; only libraries of one kind can be compared\n";
        return 2;
    }
    const EditorBrin::SLibraryDiff diff =
        EditorBrin::DiffLibraries(before->library, after->library, before->kind);
    // Images are written before anything is printed: if that fails, the command ends with 2 and
    // standard output stays empty. They do not depend on the output form, so --images also works
    // with -q or --json.
    if (!options.images.empty() &&
        !WriteDiffImages(options.images, diff, before->library, after->library, before->kind,
                         oldPath, newPath, context.err)) {
        return 2;
    }
    // -q wins when --json is given too. For equal libraries it prints nothing, and the exit code
    // alone tells the result.
    if (options.brief) {
        if (!diff.Same()) {
            context.out << "libraries " << oldPath << " and " << newPath << " differ\n";
        }
    } else if (options.json) {
        context.out << EditorBrin::JsonFileText(
            EditorBrin::LibraryDiffToJson(diff, oldPath, newPath));
    } else {
        for (const EditorBrin::SDiffLine& line : diff.lines) {
            context.out << line.text << "\n";
        }
    }
    // Lost output is trouble, not "different": the caller could not tell them apart.
    context.out.flush();
    if (!context.out) {
        return 2;
    }
    return diff.Same() ? 0 : 1;
}

} // namespace

// The options live in a shared_ptr that the lambdas copy, because the parser writes into them and
// the action reads them after this function has returned.
void AddDiffCommand(CLI::App& app, SCommandContext& context) {
    auto options = std::make_shared<SDiffOptions>();
    CLI::App* cmd = app.add_subcommand(
        "diff", "Compare two libraries object by object (exit 0 the same, 1 different, 2 trouble)");
    cmd->add_option("old", options->oldLibrary, "The old library (.igcl or .lgcl)");
    cmd->add_option("new", options->newLibrary, "The new library, of the same kind");
    cmd->add_option("--textconv", options->textconv,
                    "Print a stable text form of one library, for git's diff.<driver>.textconv; "
                    "a library whose password is not given prints \"(password needed)\"");
    cmd->add_flag("--json", options->json,
                  "Print the changes as JSON (schema: share/zentab/schemas/diff.schema.json)");
    cmd->add_flag("-q,--brief", options->brief, "Print only whether the libraries differ");
    cmd->add_option("--images", options->images,
                    "Write into this directory a PNG of old, new and difference for each object "
                    "whose pixels changed, and index.html listing them");
    AddKindOption(cmd, options->kind);
    cmd->add_option("--password-file", options->passwordFile,
                    "File whose first line is the package password of both libraries (default: "
                    "the file $ZENTAB_PASSWORD_FILE names, else $ZENTAB_PASSWORD, else none)");
    cmd->add_option("--old-password-file", options->oldPasswordFile,
                    "File whose first line is the old library's package password");
    cmd->add_option("--new-password-file", options->newPasswordFile,
                    "File whose first line is the new library's package password");
    cmd->add_option("--default-password-file", options->defaultPasswordFile,
                    "File whose first line is the password given to libraries of format "
                    "version 1 (default: the configuration's)");
    // The callback runs during parsing and only stores the action. The context is held by
    // reference, so it must outlive both the parser and the stored action.
    cmd->callback([&context, options] {
        context.action = [&context, options] { return Diff(*options, context); };
    });
}

} // namespace ZentabCli
