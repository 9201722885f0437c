#pragma once

#include "PasswordOptions.h"

#include "editor/CGfxBuilder.h"
#include "editor/LibraryTransaction.h"

#include <ostream>
#include <string>

namespace ZentabCli {

/// Loads the library at path for a command that reads it, with the password and default
/// package password the options give. Returns 0 when it is loaded, else the command's exit
/// code with a message on err: 2 when a password option cannot be used (as every command
/// treats an unusable option value), 1 when there is no such file, the password is wrong or
/// the file is damaged. A command that only reads passes ELoadMode::ReadUnused: a file with
/// bytes that belong to no record is then read, with a warning on err that names them.
int LoadLibraryForCommand(const std::string& path, const SPasswordOptions& options,
                          EditorBrin::CGfxBuilder& library, EditorBrin::SLoadResult& result,
                          std::ostream& err,
                          EditorBrin::ELoadMode mode = EditorBrin::ELoadMode::Whole);
/// The same with defaultPassword (the configuration's) for libraries of version 1 unless
/// --default-password-file gives another.
int LoadLibraryForCommand(const std::string& path, const SPasswordOptions& options,
                          const std::string& defaultPassword, EditorBrin::CGfxBuilder& library,
                          EditorBrin::SLoadResult& result, std::ostream& err,
                          EditorBrin::ELoadMode mode);
/// The same, for a command that changes the library: it is loaded by the transaction, which
/// holds the library's lock.
int LoadLibraryForCommand(const SPasswordOptions& options,
                          EditorBrin::CLibraryTransaction& transaction, std::ostream& err);

} // namespace ZentabCli
