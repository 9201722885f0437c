/*
 * Gives a build command its --edits option in three steps that follow the order of a build:
 * register the option, read the file before work starts, and apply the edits to the built library.
 */
#include "EditsOption.h"

#include "CommandPrefix.h"

#include <CLI/CLI.hpp>

namespace ZentabCli {

void AddEditsOption(CLI::App* app, std::string& editsFile) {
    // CLI11 fills editsFile by reference while parsing, so the string must outlive the parse.
    app->add_option("--edits", editsFile,
                    "Apply this edits file (origins, flags, frame lists; see zentab edits) to "
                    "the built library before it is saved; a malformed file stops the build "
                    "before it starts");
}

std::optional<EditorBrin::SEdits> ReadEditsOption(const std::string& command,
                                                  const std::string& editsFile, std::ostream& err) {
    EditorBrin::SEdits edits;
    std::string error;
    if (!EditorBrin::ReadEditsFile(editsFile.c_str(), edits, error)) {
        // The message says that nothing was read or written, so a command must call this before it
        // touches any library.
        err << CommandPrefix(command) << "--edits " << error << " (nothing was read or written)\n";
        return std::nullopt;
    }
    return edits;
}

void ApplyEditsOption(const std::string& command, const EditorBrin::SEdits& edits,
                      const std::string& editsFile, EditorBrin::CGfxBuilder& library,
                      std::ostream& err) {
    const EditorBrin::SEditsResult result =
        EditorBrin::ApplyEdits(edits, library, Basic::CCharString(editsFile.c_str()));
    // Findings are printed but not returned, so the caller cannot stop the build because of them.
    for (const EditorBrin::SBuildFinding& finding : result.findings) {
        err << CommandPrefix(command) << EditorBrin::FindingSeverityName(finding.severity) << " "
            << EditorBrin::FindingCodeName(finding.code) << ": " << finding.text.GetText() << "\n";
    }
}

} // namespace ZentabCli
