/*
 * Overwrites four output choices in the build settings and leaves their other fields untouched.
 */
#include "editor/ConfiguredChoices.h"

namespace EditorBrin {

// Call before constructing a CTextureBuilder, which keeps its own const settings.
void TakeConfiguredChoices(const SConfiguration& configuration, SBuildSettings& settings) {
    settings.quantize = configuration.quantize;
    settings.quantizeAlpha = configuration.quantizeAlpha;
    settings.densePack = configuration.densePack;
    settings.aliasIdentical = configuration.aliasIdentical;
}

} // namespace EditorBrin
