#include "LibraryCommand.h"

namespace ZentabCli {

int LoadLibraryForCommand(const std::string& path, const SPasswordOptions& options,
                          EditorBrin::CGfxBuilder& library, EditorBrin::SLoadResult& result,
                          std::ostream& err, EditorBrin::ELoadMode mode) {
    std::string password;
    std::string defaultPassword = EditorBrin::kDefaultPackagePassword;
    std::string error;
    bool defaultGiven = false;
    if (!ResolvePassword(options, password, error) ||
        !ResolveDefaultPassword(options, defaultPassword, defaultGiven, error)) {
        err << "zentab: " << error << "\n";
        return 2;
    }
    result = library.Load(path.c_str(), password.c_str(), defaultPassword.c_str(), mode);
    switch (result.status) {
    case EditorBrin::ELoadStatus::Opened:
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
    case EditorBrin::ELoadStatus::Damaged:
        break;
    }
    err << "zentab: '" << path << "' is not a readable library: " << result.reason.GetText()
        << "\n";
    return 1;
}

} // namespace ZentabCli
