#pragma once

#include "editor/BuildDriver.h"
#include "editor/CConfiguration.h"
#include "editor/SourceFormats.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace ZentabCli {

/// What the help of --source, --ktr/--tga and --crop/--no-crop says; each command words it
/// for what it does with the sources.
struct SSourceOptionHelp {
    const char* source;
    const char* ktr;
    const char* crop;
};

/// Adds --source (into source), --ktr/--tga (into ktr) and --crop/--no-crop (into crop) to
/// cmd; the variables must live as long as cmd.
void AddSourceOptions(CLI::App* cmd, std::string& source, std::optional<bool>& ktr,
                      std::optional<bool>& crop, const SSourceOptionHelp& help);

/// Adds --config (into configFile) to cmd.
void AddConfigOption(CLI::App* cmd, std::string& configFile);

/// The names of the source formats, lower-case, for --source.
std::vector<std::string> SourceNames();

/// The name of format as --source takes it, lower-case ("tga").
std::string SourceName(const EditorBrin::SSourceFormat& format);

/// Sets the source formats of settings (whose library kind is set) from --source source,
/// --ktr/--tga ktr and the configuration; false, with a message that starts with
/// "zentab <command>: ", when the options contradict each other or the library kind.
bool ChooseSourceFormats(const char* command, const std::string& source, std::optional<bool> ktr,
                         const EditorBrin::SConfiguration& configuration,
                         EditorBrin::SBuildSettings& settings, std::ostream& err);

} // namespace ZentabCli
