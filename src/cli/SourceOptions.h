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

/// The options of the sources of a library, as build (with check and watch) and lint take them.
struct SSourceOptions {
    std::string sourceDirectory;
    std::string kind; ///< --kind, empty when not given
    std::string source;
    std::optional<bool> ktr;
    std::optional<bool> crop;
    bool use32Bit = false;
    std::string configFile = EditorBrin::kConfigurationFileName;
    bool configGiven = false; ///< --config was given: its file must be there
};

/// What the source options resolve to before any source is read.
struct SResolvedSources {
    EditorBrin::ELibraryKind kind = EditorBrin::ELibraryKind::Interface;
    EditorBrin::SConfiguration configuration;
    bool configurationRead = false; ///< a configuration file was there and was read
};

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

/// Sets the source format of settings (whose library kind is set) from --source source,
/// --ktr/--tga ktr and the configuration; false, with a message that starts with
/// "zentab <command>: ", when the options contradict each other or the library kind.
bool ChooseSourceFormats(const char* command, const std::string& source, std::optional<bool> ktr,
                         const EditorBrin::SConfiguration& configuration,
                         EditorBrin::SBuildSettings& settings, std::ostream& err);

/// Resolves the library kind (of libraryFile, empty for none, and --kind) and reads the
/// configuration of options into resolved: false, with a message that starts with
/// "zentab <command>: ", when the kind cannot be told or the configuration cannot be used.
bool ResolveSourceConfiguration(const char* command, const SSourceOptions& options,
                                const std::string& libraryFile, SResolvedSources& resolved,
                                std::ostream& err);

/// Sets the directory, library kind, source format, depth and cropping of settings from options
/// and what they resolved to; false, with a message, as ChooseSourceFormats.
bool ChooseSourceSettings(const char* command, const SSourceOptions& options,
                          const SResolvedSources& resolved, EditorBrin::SBuildSettings& settings,
                          std::ostream& err);

} // namespace ZentabCli
