#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ZentabTest {

/// A fresh directory under the system's temporary directory, removed with its content
/// when the object goes out of scope.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    /// Path of name inside the directory, as text with '/' separators.
    std::string File(const std::string& name) const { return (path_ / name).generic_string(); }
    /// Writes bytes to name (creating parent directories) and returns its path.
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const;
    std::string Write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path path_;
};

std::vector<unsigned char> ReadFileBytes(const std::string& path);

/// The names of the temporary files beside path that a safe write of path makes and should
/// remove again ("<name>.tmp" or "<name>.<anything>.tmp"), sorted.
std::vector<std::string> TemporaryFilesOf(const std::string& path);

} // namespace ZentabTest
