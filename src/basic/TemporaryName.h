#pragma once

#include <string>

namespace Basic {

// The names of the temporary files CSafeFileWriter writes beside a file.

/// "<path>.<random>.tmp": a fresh name beside path, 8 random letters and digits.
std::string TemporaryNameOf(const std::string& path);
/// True when name is "<base>.<random>.tmp", a temporary file of a writer of base.
bool IsTemporaryOf(const std::string& name, const std::string& base);
/// The directory part of path including its last '/', or "" for a bare name.
std::string DirectoryPrefix(const std::string& path);

} // namespace Basic
