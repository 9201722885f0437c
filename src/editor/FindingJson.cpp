/*
 * Converts build findings to JSON, FindingsToJson applying FindingToJson to each in turn. Optional
 * fields are written only when they say something, so a reader takes a missing "count" as 1 and
 * the other missing keys as absent.
 */
#include "editor/FindingJson.h"

namespace EditorBrin {

nlohmann::json FindingToJson(const SBuildFinding& finding) {
    nlohmann::json json = {
        {"severity", FindingSeverityName(finding.severity)},
        {"code", FindingCodeName(finding.code)},
        {"text", finding.text.GetText()},
        {"logged", finding.printed},
    };
    if (finding.path.HasText()) {
        json["path"] = finding.path.GetText();
    }
    // Tests presence, not value: a handle of 0 is still written.
    if (finding.handle) {
        json["handle"] = *finding.handle;
    }
    if (finding.frame) {
        json["frame"] = *finding.frame;
    }
    if (finding.count != 1) {
        json["count"] = finding.count;
    }
    if (finding.hint.HasText()) {
        json["hint"] = finding.hint.GetText();
    }
    return json;
}

nlohmann::json FindingsToJson(const std::vector<SBuildFinding>& findings) {
    // Created as an array, so no findings give [] and not null.
    nlohmann::json json = nlohmann::json::array();
    for (const SBuildFinding& finding : findings) {
        json.push_back(FindingToJson(finding));
    }
    return json;
}

} // namespace EditorBrin
