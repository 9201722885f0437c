#pragma once

#include "editor/CGfxBuilder.h"
#include "editor/LibraryDiff.h"
#include "editor/LibraryKind.h"

#include <ostream>
#include <string>

namespace ZentabCli {

/// Writes into directory (made when missing) one "<handle>.png" per object of
/// diff.pixelsChanged (before, after and their difference side by side) and "index.html",
/// which lists those pictures with their diff lines and then every line. Every text taken from
/// a path or a library is HTML-escaped. False, with a message on err, when a file cannot be
/// written.
bool WriteDiffImages(const std::string& directory, const EditorBrin::SLibraryDiff& diff,
                     const EditorBrin::CGfxBuilder& before, const EditorBrin::CGfxBuilder& after,
                     EditorBrin::ELibraryKind kind, const std::string& oldPath,
                     const std::string& newPath, std::ostream& err);

/// text with &, <, >, " and ' replaced by their character references.
std::string HtmlEscape(const std::string& text);

} // namespace ZentabCli
