/*
 * Moves the hand edits of a library out to a text file and back in. Export checks the output path
 * first, then loads the library and writes the file. Import reads the edits file completely, then
 * locks the library, loads it through a transaction, applies the edits in memory and saves only if
 * something changed. Both are registered as subcommands by one helper that gives each its own
 * options and defers the work to an action in the command context. Bad input files and refused
 * paths return 2, failed locks and writes return 1, and a failed load returns the loader's own
 * code.
 */
#include "CommandPrefix.h"
#include "Commands.h"
#include "EditsOption.h"
#include "LibraryCommand.h"
#include "OutputGuard.h"

#include "editor/AProgressSink.h"
#include "editor/EditsFile.h"
#include "editor/LibraryTransaction.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>

namespace ZentabCli {

namespace {

// Shared by export and import, with editsFile being the output of the one and the input of the
// other. The --force flag is registered for export only, so force stays false in an import.
struct SEditsOptions {
    std::string library;
    std::string editsFile;
    SPasswordOptions passwords;
    bool force = false; ///< export: may replace a file that is no edits file
};

// The path checks come before the load, so a wrong output path is reported without reading the
// library or needing its password.
int ExportEdits(const SEditsOptions& options, SCommandContext& context) {
    const std::string prefix = CommandPrefix("edits");
    std::ostream& err = context.err;
    if (const std::optional<std::string> directory = MissingOutputDirectory(options.editsFile)) {
        err << prefix << "the directory '" << *directory << "' for " << options.editsFile
            << " does not exist\n";
        return 2;
    }
    // The files this run reads are registered so that the edits cannot be written over one of
    // them. --force does not lift this refusal; it is consulted only in the next check.
    COutputGuard guard;
    guard.Guard(options.library, "the library");
    guard.Guard(options.passwords.passwordFile, "the password file");
    guard.Guard(options.passwords.defaultPasswordFile, "the default password file");
    if (const std::optional<std::string> role = guard.Refusal(options.editsFile)) {
        err << prefix << options.editsFile << " is " << *role
            << "; choose another file for the edits (nothing was written)\n";
        return 2;
    }
    // The check runs even with --force, which only makes its answer ignored. Without the flag an
    // existing file of another sort is left as it is.
    if (const std::optional<std::string> foreign =
            ForeignFileRefusal(options.editsFile, EOutputKind::EditsFile);
        foreign && !options.force) {
        err << prefix << options.editsFile << " is " << *foreign
            << "; --force replaces it with the edits (nothing was written)\n";
        return 2;
    }
    EditorBrin::CGfxBuilder library;
    EditorBrin::SLoadResult loaded;
    if (const int code = LoadLibraryForCommand(options.library, options.passwords, library, loaded,
                                               err, EditorBrin::ELoadMode::ReadUnused);
        code != 0) {
        return code;
    }
    Basic::CCharString reason;
    if (!EditorBrin::WriteEditsFile(options.editsFile.c_str(), library, &reason)) {
        err << prefix << options.editsFile << " could not be written (" << reason.GetText()
            << ")\n";
        return 1;
    }
    // The confirmation goes to the error stream because with "-" the edits themselves are on
    // standard output, and a status line would corrupt the JSON.
    err << prefix << "wrote "
        << (options.editsFile == "-" ? "the edits to standard output" : options.editsFile) << "\n";
    return 0;
}

// The order matters: read the edits, lock, check that the library may be replaced, load, apply,
// save. Loading only after the lock is held keeps another build from changing the file between the
// load and the save.
int ImportEdits(const SEditsOptions& options, SCommandContext& context) {
    const std::string prefix = CommandPrefix("edits");
    std::ostream& err = context.err;
    // The whole file is read and checked before the library is touched.
    EditorBrin::SEdits edits;
    std::string error;
    if (!EditorBrin::ReadEditsFile(options.editsFile.c_str(), edits, error)) {
        err << prefix << error << "; " << options.library << " was not changed\n";
        return 2;
    }
    // ---- the library is saved as a build saves it: under its lock, by a safe write ----
    EditorBrin::CGfxBuilder library;
    // The transaction works on this library object: the load below fills it through the
    // transaction, ApplyEdits changes it directly, and the save writes it. The library is declared
    // first so that it outlives the transaction.
    EditorBrin::CLibraryTransaction transaction(library, options.library.c_str());
    if (const EditorBrin::SResult locked =
            transaction.Lock(EditorBrin::kLockWait,
                             [&err, &options, &prefix] {
                                 err << (prefix + "waiting for another build of " +
                                         options.library + " to finish\n");
                             });
        !locked) {
        err << prefix << options.library << " cannot be locked (" << locked.reason.GetText()
            << "); the library was not changed\n";
        return 1;
    }
    // Checked before the load, so a library that may not be replaced is refused before any work is
    // done on it.
    if (const EditorBrin::SResult replaceable = transaction.CheckReplaceable(); !replaceable) {
        err << prefix << replaceable.reason.GetText() << "; the library was not changed\n";
        return 1;
    }
    if (const int code = LoadLibraryForCommand(options.passwords, transaction, err); code != 0) {
        return code;
    }
    // This changes only the library in memory; the file stays as it was until SaveIfChanged.
    const EditorBrin::SEditsResult result =
        EditorBrin::ApplyEdits(edits, library, Basic::CCharString(options.editsFile.c_str()));
    // Findings do not stop the import: they are printed, and the edits that could be applied are
    // still saved.
    for (const EditorBrin::SBuildFinding& finding : result.findings) {
        err << prefix << EditorBrin::FindingSeverityName(finding.severity) << " "
            << EditorBrin::FindingCodeName(finding.code) << ": " << finding.text.GetText() << "\n";
    }
    EditorBrin::CNullProgress quiet;
    bool upToDate = false;
    if (const EditorBrin::SResult saved = transaction.SaveIfChanged(quiet, upToDate); !saved) {
        err << prefix << options.library << " could not be written (" << saved.reason.GetText()
            << ")\n";
        return 1;
    }
    err << prefix << (upToDate ? options.library + " is up to date" : "wrote " + options.library)
        << ": " << result.valuesChanged << " values changed, " << result.skipped << " skipped";
    // Relies on each skipped edit having a finding of its own; what remains are warnings on edits
    // that were applied. With 5 findings and 3 skipped edits, 2 warnings are reported. The result
    // is unsigned, so skipped must not exceed the number of findings.
    if (const size_t warned = result.findings.size() - result.skipped; warned > 0) {
        err << ", " << warned << (warned == 1 ? " warning" : " warnings") << " on applied edits";
    }
    err << "\n";
    // ---- end of the save; the lock is released on return ----
    return 0;
}

} // namespace

void AddEditsCommand(CLI::App& app, SCommandContext& context) {
    CLI::App* edits = app.add_subcommand(
        "edits", "Keep a library's hand edits (origins, flags, frame lists) in a text file");
    // "edits" does nothing by itself, so the parser insists on exactly one of its subcommands.
    edits->require_subcommand(1);
    // Called once for each subcommand, so each gets its own options object. The last parameter is
    // the function to run, which must take the options and the context and return the exit code.
    const auto add = [&context, edits](const char* name, const char* description,
                                       const char* fileHelp, auto run) {
        auto options = std::make_shared<SEditsOptions>();
        CLI::App* cmd = edits->add_subcommand(name, description);
        cmd->add_option("library", options->library, "Library file (.igcl or .lgcl)")->required();
        cmd->add_option("edits-file", options->editsFile, fileHelp)->required();
        AddPasswordOptions(cmd, options->passwords);
        if (std::string(name) == "export") {
            cmd->add_flag("--force", options->force,
                          "Replace the edits file even when it is no edits file (a library, a "
                          "configuration file, a source image or any file not opening with "
                          "'{'); without it such a file is refused");
        }
        // run and the options pointer are copied into the action, since both locals are gone by
        // the time it is called.
        cmd->callback([&context, options, run] {
            context.action = [&context, options, run] { return run(*options, context); };
        });
    };
    add("export",
        "Write every origin, flag and frame list of the library's sprites and animations to "
        "a JSON file, sorted by handle (schema: share/zentab/schemas/edits.schema.json)",
        "Edits file to write", ExportEdits);
    add("import",
        "Set the origins, flags and frame lists an edits file gives in the library and save "
        "it; handles and entries the library lacks are named and skipped, a malformed file "
        "changes nothing",
        "Edits file to read", ImportEdits);
}

} // namespace ZentabCli
