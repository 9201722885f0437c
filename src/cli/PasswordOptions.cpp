#include "PasswordOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ZentabCli {

namespace {

/// The library stores at most 31 characters and its terminator.
constexpr size_t kMaxPasswordLength = 31;

bool CheckLength(const std::string& password, const std::string& source, std::string& error) {
    if (password.size() > kMaxPasswordLength) {
        error = "the password from " + source + " is longer than 31 characters";
        return false;
    }
    return true;
}

} // namespace

void AddPasswordOptions(CLI::App* app, SPasswordOptions& options) {
    app->add_option("--password-file", options.passwordFile,
                    "file whose first line is the library's package password "
                    "(default: $ZENTAB_PASSWORD, else none)");
    app->add_option("--default-password-file", options.defaultPasswordFile,
                    "file whose first line is the password given to libraries of format "
                    "version 1");
}

bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read the password file " + path + ": " + std::strerror(errno);
        return false;
    }
    // Only the first line counts; more than a line's worth is never read.
    char buffer[256];
    const size_t length = std::fread(buffer, 1, sizeof buffer, file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read the password file " + path;
        return false;
    }
    std::string text(buffer, length);
    const size_t end = text.find_first_of("\r\n");
    if (end == std::string::npos && length == sizeof buffer) {
        error = "the password from " + path + " is longer than 31 characters";
        return false;
    }
    text.resize(std::min(end, text.size()));
    if (text.find('\0') != std::string::npos) {
        error = "the password file " + path + " holds a 0 byte";
        return false;
    }
    if (!CheckLength(text, path, error)) {
        return false;
    }
    password = std::move(text);
    return true;
}

bool ResolvePassword(const SPasswordOptions& options, std::string& password, std::string& error) {
    if (!options.passwordFile.empty()) {
        return ReadPasswordFile(options.passwordFile, password, error);
    }
    if (const char* fromEnvironment = std::getenv("ZENTAB_PASSWORD")) {
        if (!CheckLength(fromEnvironment, "ZENTAB_PASSWORD", error)) {
            return false;
        }
        password = fromEnvironment;
        return true;
    }
    password.clear();
    return true;
}

bool ResolveDefaultPassword(const SPasswordOptions& options, std::string& password, bool& given,
                            std::string& error) {
    given = !options.defaultPasswordFile.empty();
    if (!given) {
        return true;
    }
    return ReadPasswordFile(options.defaultPasswordFile, password, error);
}

} // namespace ZentabCli
