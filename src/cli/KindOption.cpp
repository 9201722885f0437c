/*
 * Settles the kind of a library file from two sources, the extension of its path and the --kind
 * value. The option accepts just the names the resolver compares with, so both share the constants
 * below. Disagreement or silence of both sources ends in a message on err and an empty result.
 */
#include "KindOption.h"

#include "CommandPrefix.h"

#include <CLI/CLI.hpp>

namespace ZentabCli {

namespace {

constexpr const char* kInterfaceName = "interface";
constexpr const char* kLargeName = "large";

} // namespace

void AddKindOption(CLI::App* app, std::string& kind) {
    app->add_option("--kind", kind, "Library kind when the extension does not tell")
        ->check(CLI::IsMember({kInterfaceName, kLargeName}));
}

std::optional<EditorBrin::ELibraryKind> ResolveLibraryKind(const char* command,
                                                           const std::string& path,
                                                           const std::string& kind,
                                                           std::ostream& err) {
    using EditorBrin::ELibraryKind;
    const std::optional<ELibraryKind> byExtension = EditorBrin::KindFromPath(path);
    // Stays empty when kind is empty, which leaves the decision to the extension.
    std::optional<ELibraryKind> byOption;
    if (kind == kInterfaceName) {
        byOption = ELibraryKind::Interface;
    } else if (kind == kLargeName) {
        byOption = ELibraryKind::LargeImage;
    }
    if (byOption && byExtension && *byOption != *byExtension) {
        err << CommandPrefix(command) << "--kind " << kind << " does not match the extension '"
            << EditorBrin::ExtensionOf(*byExtension) << "' of " << path << "\n";
        return std::nullopt;
    }
    if (!byOption && !byExtension) {
        err << CommandPrefix(command) << "cannot tell the library kind of " << path
            << ": use the extension .igcl (interface) or .lgcl (large image), or --kind\n";
        return std::nullopt;
    }
    // At least one is set here, and two set values are equal; --kind large with an extension that
    // names no kind gives LargeImage.
    return byExtension ? byExtension : byOption;
}

} // namespace ZentabCli
