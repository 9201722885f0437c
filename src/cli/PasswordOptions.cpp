#include "PasswordOptions.h"

#include "editor/LibraryConstants.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        error = "cannot read the password file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        error = "the password file " + path + " is not a regular file";
        return false;
    }
    length = 0;
    while (length < size) {
        const ssize_t got = read(descriptor, buffer + length, size - length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = "cannot read the password file " + path + ": " + std::strerror(errno);
            close(descriptor);
            return false;
        }
        if (got == 0) {
            break;
        }
        length += static_cast<size_t>(got);
    }
    close(descriptor);
    return true;
}

/// A UTF-8 byte-order mark, which some editors put at the start of every text file.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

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
    if (text.rfind(kUtf8Mark, 0) == 0) {
        text.erase(0, sizeof kUtf8Mark - 1);
    }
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
