/*
 * Turns the source options of a command line into build settings. The Add functions bind the
 * options to the caller's variables; after parsing, ResolveSourceConfiguration settles the library
 * kind and reads the configuration, and ChooseSourceSettings, which needs that result, fills the
 * settings with the help of ChooseSourceFormats. The configuration supplies what the options leave
 * open, and options that contradict each other end in a message on err and false.
 */
#include "SourceOptions.h"

#include "CommandPrefix.h"
#include "KindOption.h"

#include "basic/Directory.h"
#include "basic/SystemFile.h"
#include "editor/SourceFormats.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <filesystem>
#include <system_error>

namespace ZentabCli {

std::string SourceName(const EditorBrin::SSourceFormat& format) {
    std::string name = format.name;
    for (char& c : name) {
        // Through unsigned char, because tolower is undefined for the negative values a plain char
        // can hold.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

std::vector<std::string> SourceNames() {
    std::vector<std::string> names;
    for (const EditorBrin::SSourceFormat& format : EditorBrin::SourceFormats()) {
        names.push_back(SourceName(format));
    }
    return names;
}

void AddSourceOptions(CLI::App* cmd, std::string& source, std::optional<bool>& ktr,
                      std::optional<bool>& crop, const SSourceOptionHelp& help) {
    cmd->add_option("--source", source, help.source)
        ->check(CLI::IsMember(SourceNames(), CLI::ignore_case));
    // CLI11 passes a negative count for a name marked with '!': --ktr gives 1 and so true, --tga
    // gives -1 and so false. When neither is given the callback does not run and the optional
    // stays empty, which later code reads as "not given".
    cmd->add_flag_function(
        "--ktr,!--tga", [&ktr](int64_t n) { ktr = n > 0; }, help.ktr);
    cmd->add_flag_function(
        "--crop,!--no-crop", [&crop](int64_t n) { crop = n > 0; }, help.crop);
}

void AddConfigOption(CLI::App* cmd, std::string& configFile) {
    cmd->add_option("--config", configFile,
                    "Configuration file (default: zentab_config.txt in the current directory)");
}

bool ChooseSourceFormats(const char* command, const std::string& source, std::optional<bool> ktr,
                         const EditorBrin::SConfiguration& configuration,
                         EditorBrin::SBuildSettings& settings, std::ostream& err) {
    const EditorBrin::SSourceFormat* chosen =
        source.empty() ? nullptr : EditorBrin::FindSourceFormat(source.c_str());
    if (ktr) {
        const EditorBrin::SSourceFormat& flagged = EditorBrin::SourceFormatOf(
            *ktr ? EditorBrin::EImageKind::Ktr : EditorBrin::EImageKind::Tga);
        // Compares addresses, so FindSourceFormat and SourceFormatOf must hand out the same table
        // entries. --source tga with --tga agrees and passes; --source tga with --ktr is refused,
        // for a large-image library too, since this runs before the kind is looked at.
        if (chosen && chosen != &flagged) {
            err << CommandPrefix(command) << "--source " << source << " contradicts "
                << (*ktr ? "--ktr" : "--tga") << "\n";
            return false;
        }
        chosen = &flagged;
    }
    if (settings.libraryKind == EditorBrin::ELibraryKind::LargeImage) {
        // --ktr and --tga choose the sources of interface builds only.
        const EditorBrin::SSourceFormat* large = source.empty() ? nullptr : chosen;
        if (large && !large->convertsToTarget) {
            // Collected from the format table, so the message follows a change of convertsToTarget
            // by itself.
            std::string usable;
            for (const EditorBrin::SSourceFormat& format : EditorBrin::SourceFormats()) {
                if (format.convertsToTarget) {
                    usable += (usable.empty() ? "" : " or ") + SourceName(format);
                }
            }
            err << CommandPrefix(command) << large->name
                << " sources cannot build a large-image library; choose --source " << usable
                << "\n";
            return false;
        }
        // With --ktr or --tga but no --source, large is null and the configuration decides.
        settings.sourceKind = large ? large->kind : configuration.largeImageKind;
        return true;
    }
    settings.sourceKind = chosen ? chosen->kind : configuration.interfaceImageKind;
    return true;
}

bool ResolveSourceConfiguration(const char* command, const SSourceOptions& options,
                                const std::string& libraryFile, SResolvedSources& resolved,
                                std::ostream& err) {
    const std::optional<EditorBrin::ELibraryKind> kind =
        ResolveLibraryKind(command, libraryFile, options.kind, err);
    if (!kind) {
        return false;
    }
    resolved.kind = *kind;
    // With an error_code, current_path does not throw; when it fails the path is empty and the
    // reader gets that as the start directory.
    std::error_code ignored;
    const std::string startDirectory = Basic::Utf8Of(std::filesystem::current_path(ignored));
    resolved.configuration =
        EditorBrin::ReadConfiguration(options.configFile.c_str(), startDirectory);
    if (resolved.configuration.problem.HasText()) {
        err << CommandPrefix(command) << resolved.configuration.problem.GetText() << "\n";
        return false;
    }
    // Checked after the reader, which refuses a FIFO without opening it for a wait.
    resolved.configurationRead = Basic::FileExists(options.configFile.c_str());
    // Without --config a missing file is no error: configurationRead is false and the
    // configuration stays as the reader returned it.
    if (options.configGiven && !resolved.configurationRead) {
        err << CommandPrefix(command) << "configuration file '" << options.configFile
            << "' cannot be read\n";
        return false;
    }
    return true;
}

bool ChooseSourceSettings(const char* command, const SSourceOptions& options,
                          const SResolvedSources& resolved, EditorBrin::SBuildSettings& settings,
                          std::ostream& err) {
    settings.directory = options.sourceDirectory;
    // Must be set before ChooseSourceFormats, which branches on it.
    settings.libraryKind = resolved.kind;
    if (!ChooseSourceFormats(command, options.source, options.ktr, resolved.configuration, settings,
                             err)) {
        return false;
    }
    // An explicit --no-crop holds false and still overrides the configuration; the configured
    // value applies when the optional is empty.
    settings.interfaceAnalyse = options.crop.value_or(resolved.configuration.interfaceAnalyse);
    // A new library's depth; a build takes the depth of the library it fills.
    settings.is32Bit = options.use32Bit;
    return true;
}

} // namespace ZentabCli
