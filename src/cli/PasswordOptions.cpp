#include "PasswordOptions.h"

#include "basic/SystemFile.h"
#include "editor/LibraryConstants.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ZentabCli {

namespace {

using EditorBrin::kMaxPasswordLength;

std::string TooLong(const std::string& source) {
    return "the password from " + source + " is longer than " + std::to_string(kMaxPasswordLength) +
           " characters";
}

bool CheckLength(const std::string& password, const std::string& source, std::string& error) {
    if (password.size() > kMaxPasswordLength) {
        error = TooLong(source);
        return false;
    }
    return true;
}

/// Reads at most size bytes of the file at path into buffer. Only a regular file is read:
/// opening does not wait, so a FIFO (which would block until a writer came) is refused.
bool ReadStart(const std::string& path, char* buffer, size_t size, size_t& length,
               std::string& error) {
    bool notRegular = false;
    std::FILE* file = Basic::OpenRegularFile(path.c_str(), notRegular);
    if (notRegular) {
        error = "the password file " + path + " is not a regular file";
        return false;
    }
    if (!file) {
        error = "cannot read the password file " + path + ": " + std::strerror(errno);
        return false;
    }
    errno = 0;
    length = std::fread(buffer, 1, size, file);
    const bool failed = std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    if (failed) {
        error = "cannot read the password file " + path + ": " + std::strerror(readError);
        return false;
    }
    return true;
}

/// The byte-order marks some editors put at the start of every text file: UTF-8, UTF-16
/// little- and big-endian. None of them is part of a password; the configuration reader
/// passes over them too.
struct SByteOrderMark {
    const char* bytes;
    bool utf16;
};
constexpr SByteOrderMark kByteOrderMarks[] = {
    {"\xEF\xBB\xBF", false}, {"\xFF\xFE", true}, {"\xFE\xFF", true}};

} // namespace

void AddPasswordOptions(CLI::App* app, SPasswordOptions& options) {
    app->add_option("--password-file", options.passwordFile,
                    "File whose first line is the library's package password "
                    "(default: $ZENTAB_PASSWORD, else none)");
    app->add_option("--default-password-file", options.defaultPasswordFile,
                    "File whose first line is the password given to libraries of format "
                    "version 1");
}

bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error) {
    // Only the first line counts; more than a line's worth is never read.
    char buffer[256];
    size_t length = 0;
    if (!ReadStart(path, buffer, sizeof buffer, length, error)) {
        return false;
    }
    std::string text(buffer, length);
    const size_t end = text.find_first_of("\r\n");
    if (end == std::string::npos && length == sizeof buffer) {
        error = TooLong(path);
        return false;
    }
    text.resize(std::min(end, text.size()));
    bool utf16Marked = false;
    for (const SByteOrderMark& mark : kByteOrderMarks) {
        if (text.rfind(mark.bytes, 0) == 0) {
            text.erase(0, std::strlen(mark.bytes));
            utf16Marked = mark.utf16;
            break;
        }
    }
    if (text.find('\0') != std::string::npos) {
        // UTF-16 text has a 0 byte beside every ASCII character.
        error = "the password file " + path +
                (utf16Marked ? " is UTF-16 text, which is not supported (save it as UTF-8)"
                             : " holds a 0 byte");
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
