#pragma once

#include <string>

namespace CLI {
class App;
}

namespace ZentabCli {

/// Where a command takes passwords from. A password is never given on the command line
/// itself, where other users of the machine could read it.
struct SPasswordOptions {
    std::string passwordFile;        ///< --password-file: the library's package password
    std::string defaultPasswordFile; ///< --default-password-file: for libraries of version 1
};

/// Adds --password-file and --default-password-file to app.
void AddPasswordOptions(CLI::App* app, SPasswordOptions& options);

/// The package password: the first line of --password-file when given, else the
/// ZENTAB_PASSWORD environment variable, else empty. False with error (which never holds
/// the password) when the file cannot be read or its password is too long for the library.
bool ResolvePassword(const SPasswordOptions& options, std::string& password, std::string& error);

/// The default package password from --default-password-file. given is false (and password
/// untouched) when the option is absent, so that the caller can fall back to the
/// configuration file or the built-in default.
bool ResolveDefaultPassword(const SPasswordOptions& options, std::string& password, bool& given,
                            std::string& error);

/// Reads a password file: its first line without the line end and without a leading UTF-8
/// byte-order mark. False with error when the file is not a regular file, cannot be read,
/// holds a 0 byte, or its password is too long for the library.
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error);

} // namespace ZentabCli
