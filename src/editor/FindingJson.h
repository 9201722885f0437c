#pragma once

#include "editor/SBuildFinding.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace EditorBrin {

/// finding as a JSON object: "severity", "code", "text", "logged" always; "path", "handle",
/// "frame", "count" and "hint" when the finding has them. Reports, lint and the editor's tools
/// share this one shape, so a script reads findings the same way from each.
nlohmann::json FindingToJson(const SBuildFinding& finding);

/// Every finding of findings, in order.
nlohmann::json FindingsToJson(const std::vector<SBuildFinding>& findings);

} // namespace EditorBrin
