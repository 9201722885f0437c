#pragma once

#include "editor/LibraryKind.h"

#include <optional>
#include <ostream>
#include <string>

namespace CLI {
class App;
}

namespace ZentabCli {

/// Adds --kind interface|large to app, for a library file whose extension names no kind.
void AddKindOption(CLI::App* app, std::string& kind);

/// The kind of the library file path, the one rule of every command: its extension (".igcl",
/// ".lgcl", any case), else the --kind value kind. None, with a message on err that starts
/// with "zentab <command>: ", when neither names a kind or --kind contradicts the extension;
/// the command then ends with a usage error.
std::optional<EditorBrin::ELibraryKind> ResolveLibraryKind(const char* command,
                                                           const std::string& path,
                                                           const std::string& kind,
                                                           std::ostream& err);

} // namespace ZentabCli
