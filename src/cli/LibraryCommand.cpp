/*
 * Loads a library for a command and turns the outcome into an exit code. The overloads differ in
 * the object that loads and in the fallback default password; each wraps its load call in a lambda
 * for one shared helper. The helper resolves both passwords, calls the lambda, then maps the
 * status to a code and writes messages to err.
 */
#include "LibraryCommand.h"

#include <functional>

namespace ZentabCli {

namespace {

/// Resolves the passwords of options, loads the library by load and tells what went wrong.
int LoadWithPasswords(const std::string& path, const SPasswordOptions& options, std::ostream& err,
                      const std::function<EditorBrin::SLoadResult(const char*, const char*)>& load,
                      EditorBrin::SLoadResult& result,
                      std::string defaultPassword = EditorBrin::kDefaultPackagePassword) {
    std::string password;
    std::string error;
    bool defaultGiven = false;
    // defaultPassword enters holding the fallback, and ResolveDefaultPassword leaves it alone when
    // its option is absent. The first failure ends the test, so error holds one message and load
    // is not called.
    if (!ResolvePassword(options, password, error) ||
        !ResolveDefaultPassword(options, defaultPassword, defaultGiven, error)) {
        err << "zentab: " << error << "\n";
        return 2;
    }
    result = load(password.c_str(), defaultPassword.c_str());
    switch (result.status) {
    case EditorBrin::ELoadStatus::Opened:
        // A warning does not fail the load; the code stays 0.
        if (result.warning.HasText()) {
            err << "zentab: warning: '" << path << "': " << result.warning.GetText() << "\n";
        }
        return 0;
    case EditorBrin::ELoadStatus::NewFile:
        err << "zentab: '" << path << "': no such library\n";
        return 1;
    case EditorBrin::ELoadStatus::WrongPassword:
        err << "zentab: '" << path
            << "': wrong password (give it with --password-file or ZENTAB_PASSWORD)\n";
        return 1;
    // Leaves the switch for the message after it, so a status without a case would also end with
    // 1.
    case EditorBrin::ELoadStatus::Damaged:
        break;
    }
    err << "zentab: '" << path << "' is not a readable library: " << result.reason.GetText()
        << "\n";
    return 1;
}

} // namespace

int LoadLibraryForCommand(const std::string& path, const SPasswordOptions& options,
                          EditorBrin::CGfxBuilder& library, EditorBrin::SLoadResult& result,
                          std::ostream& err, EditorBrin::ELoadMode mode) {
    return LoadWithPasswords(
        path, options, err,
        [&](const char* password, const char* defaultPassword) {
            return library.Load(path.c_str(), password, defaultPassword, mode);
        },
        result);
}

int LoadLibraryForCommand(const std::string& path, const SPasswordOptions& options,
                          const std::string& defaultPassword, EditorBrin::CGfxBuilder& library,
                          EditorBrin::SLoadResult& result, std::ostream& err,
                          EditorBrin::ELoadMode mode) {
    // The helper takes defaultPassword by value, so a password from --default-password-file
    // replaces that copy and not the caller's string.
    return LoadWithPasswords(
        path, options, err,
        [&](const char* password, const char* defaultGiven) {
            return library.Load(path.c_str(), password, defaultGiven, mode);
        },
        result, defaultPassword);
}

int LoadLibraryForCommand(const SPasswordOptions& options,
                          EditorBrin::CLibraryTransaction& transaction, std::ostream& err) {
    // Stays local: the caller learns the outcome from the exit code and err.
    EditorBrin::SLoadResult result;
    return LoadWithPasswords(
        transaction.GetPath().Str(), options, err,
        [&transaction](const char* password, const char* defaultPassword) {
            return transaction.Load(password, defaultPassword);
        },
        result);
}

} // namespace ZentabCli
