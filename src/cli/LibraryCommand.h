#pragma once

#include "PasswordOptions.h"

#include "editor/CGfxBuilder.h"

#include <ostream>
#include <string>

namespace ZentabCli {

/// Loads the library at path for a command that reads it, with the password and default
/// package password the options give. False, with a message on err, when there is no such
/// file, the password is wrong, the file is damaged or an option cannot be read.
bool LoadLibraryForCommand(const std::string& path, const SPasswordOptions& options,
                           EditorBrin::CGfxBuilder& library, EditorBrin::SLoadResult& result,
                           std::ostream& err);

/// The library kind by the file's extension: ".lgcl" (any case) is a large-image library,
/// anything else an interface library.
uint8_t LibraryKindOfPath(const std::string& path);

} // namespace ZentabCli
