#pragma once

#include "basic/CCharString.h"
#include "editor/SBuildFinding.h"

#include <cstdint>
#include <string>

namespace EditorBrin {

struct SSourceName;

/// What the stages of CTextureBuilder, spread over several files, share to word their
/// findings; not for use outside them.
namespace TextureStages {

using Basic::CCharString;

std::string Unsigned(int32_t handle);

/// A finding about the source at path.
SBuildFinding SourceFinding(EFindingCode code, const CCharString& path, CCharString text);

/// A finding about the source at path, with the handle and frame its name gives.
SBuildFinding SourceFinding(EFindingCode code, const CCharString& path, const SSourceName& name,
                            CCharString text);

} // namespace TextureStages

} // namespace EditorBrin
