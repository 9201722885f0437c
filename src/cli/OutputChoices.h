#pragma once

#include "editor/BuildDriver.h"
#include "editor/CConfiguration.h"

#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace ZentabCli {

/// The opt-in output choices of build, check and watch; each overrides the configuration.
struct SOutputChoices {
    std::string quantize;               ///< --quantize, empty when not given
    std::optional<bool> quantizeAlpha;  ///< --quantize-alpha
    std::string pack;                   ///< --pack, empty when not given
    std::optional<bool> aliasIdentical; ///< --alias-identical
};

/// Adds --quantize, --quantize-alpha, --pack and --alias-identical to cmd; choices must live
/// as long as cmd.
void AddOutputChoiceOptions(CLI::App* cmd, SOutputChoices& choices);

/// Sets the output choices of settings from choices, or else from the configuration.
void ApplyOutputChoices(const SOutputChoices& choices,
                        const EditorBrin::SConfiguration& configuration,
                        EditorBrin::SBuildSettings& settings);

} // namespace ZentabCli
