#pragma once

#include "editor/CGfxBuilder.h"
#include "editor/EditsFile.h"

#include <optional>
#include <ostream>
#include <string>

namespace CLI {
class App;
}

namespace ZentabCli {

/// Adds --edits FILE to a build command.
void AddEditsOption(CLI::App* app, std::string& editsFile);

/// The edits file of --edits, read before the build starts; nullopt, with a message on err,
/// when it cannot be read or is malformed (the build then ends with a usage error).
std::optional<EditorBrin::SEdits> ReadEditsOption(const std::string& command,
                                                  const std::string& editsFile, std::ostream& err);

/// Applies edits to the built library and names on err what was skipped, one line a
/// finding: "zentab <command>: warning <code>: <text>".
void ApplyEditsOption(const std::string& command, const EditorBrin::SEdits& edits,
                      const std::string& editsFile, EditorBrin::CGfxBuilder& library,
                      std::ostream& err);

} // namespace ZentabCli
