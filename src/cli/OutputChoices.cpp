/*
 * Registers output options on a command and later merges them with the configuration into the
 * build settings. Parsing fills the choices, where an empty string or optional means not given;
 * applying takes the configured values first and then overwrites those the command line gave.
 */
#include "OutputChoices.h"

#include "editor/ConfiguredChoices.h"
#include "graphics/Quantize.h"

#include <CLI/CLI.hpp>

namespace ZentabCli {

void AddOutputChoiceOptions(CLI::App* cmd, SOutputChoices& choices) {
    cmd->add_option("--quantize", choices.quantize,
                    "How 16-bit textures take 8-bit TGA and PNG colours: truncate (cut the low "
                    "bits, the default), round (nearest level), ordered (8x8 Bayer dither) or "
                    "diffusion (serpentine error diffusion); 32-bit builds are not affected; "
                    "overrides the configuration's quantize:")
        ->check(CLI::IsMember({"truncate", "round", "ordered", "diffusion"}));
    // CLI11 counts the name after "!" as -1, so --no-quantize-alpha stores false. Without either
    // flag the callback does not run and the optional stays empty.
    cmd->add_flag_function(
        "--quantize-alpha,!--no-quantize-alpha",
        [&choices](int64_t n) { choices.quantizeAlpha = n > 0; },
        "Interface builds quantize alpha by --quantize too (else alpha is cut); which pixels "
        "are visible does not change");
    cmd->add_option("--pack", choices.pack,
                    "Packer: exact (the default) or dense (fewer textures, other placements); "
                    "overrides the configuration's pack:")
        ->check(CLI::IsMember({"exact", "dense"}));
    cmd->add_flag_function(
        "--alias-identical,!--no-alias-identical",
        [&choices](int64_t n) { choices.aliasIdentical = n > 0; },
        "Sources whose cropped pixels are identical are packed once and share their texture "
        "place; overrides the configuration's aliasidentical:");
}

void ApplyOutputChoices(const SOutputChoices& choices,
                        const EditorBrin::SConfiguration& configuration,
                        EditorBrin::SBuildSettings& settings) {
    // Has to come first, since the steps below fall back on the values it sets.
    EditorBrin::TakeConfiguredChoices(configuration, settings);
    if (!choices.quantize.empty()) {
        settings.quantize =
            Graphics::ParseQuantize(choices.quantize).value_or(Graphics::EQuantize::Truncate);
    }
    // With true configured, --no-quantize-alpha gives false, and no flag keeps true.
    settings.quantizeAlpha = choices.quantizeAlpha.value_or(settings.quantizeAlpha);
    if (!choices.pack.empty()) {
        // "exact" stores false, so it also turns off a configured dense packer.
        settings.densePack = choices.pack == "dense";
    }
    settings.aliasIdentical = choices.aliasIdentical.value_or(settings.aliasIdentical);
}

} // namespace ZentabCli
