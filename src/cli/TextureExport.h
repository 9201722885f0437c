#pragma once

#include "editor/CGfxBuilder.h"
#include "editor/LibraryKind.h"

#include <ostream>
#include <string>

namespace ZentabCli {

/// Writes every texture of library into directory (made when missing; the directory
/// above it must exist) as texture_<i>.png,
/// with its alpha channel as texture_<i>_alpha.png in interface libraries. False, with a
/// message on err, when the directory or a file cannot be written.
bool ExportTextures(const EditorBrin::CGfxBuilder& library, EditorBrin::ELibraryKind kind,
                    const std::string& directory, std::ostream& err);

} // namespace ZentabCli
