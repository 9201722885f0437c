/*
 * Turns an SBuildReport into one JSON object and writes JSON values to files. BuildReportToJson
 * prepares the sources, totals, changes and result as separate values, with helpers for the source
 * records and change lists, and then moves them into the final object. Parts the report lacks
 * appear as null, zeros or empty arrays, so a reader can rely on those keys; a few, such as
 * message and aliases, are there only when they apply.
 */
#include "editor/BuildReport.h"

#include "basic/WriteFileSafely.h"
#include "editor/FindingJson.h"

#include <algorithm>

namespace EditorBrin {

namespace {

using nlohmann::json;

// These strings are part of the report's format, so changing one breaks whoever reads it. The
// switch has no default, which lets a compiler warn about an enumerator without a name; the return
// after it serves values outside the enumeration.
const char* SourceOutcomeName(ESourceOutcome outcome) {
    switch (outcome) {
    case ESourceOutcome::NotRead:
        return "not-read";
    case ESourceOutcome::Refused:
        return "refused";
    case ESourceOutcome::Read:
        return "read";
    case ESourceOutcome::Placed:
        return "placed";
    case ESourceOutcome::Built:
        return "built";
    case ESourceOutcome::Kept:
        return "kept";
    case ESourceOutcome::Unused:
        return "unused";
    }
    return "not-read";
}

const char* ObjectKindName(ESourceObjectKind kind) {
    switch (kind) {
    case ESourceObjectKind::Sprite:
        return "sprite";
    case ESourceObjectKind::Animation:
        return "animation";
    case ESourceObjectKind::LargeImage:
        return "large-image";
    }
    return "sprite";
}

json SourceToJson(const SSourceRecord& source) {
    // nlohmann::json makes an object of a braced list when each element is a pair that starts with
    // a string; one element of another shape would turn the whole list into an array. The handle
    // is written as null when there is none, so the key is present either way.
    json record = {
        {"path", source.path.GetText()},
        {"handle", source.handle ? json(*source.handle) : json(nullptr)},
        {"kind", ObjectKindName(source.kind)},
        {"status", SourceOutcomeName(source.outcome)},
    };
    // Sprites and large images have no frame keys at all, rather than zeros.
    if (source.kind == ESourceObjectKind::Animation) {
        record["frame"] = source.frameIndex;
        record["frames"] = source.frameCount;
    }
    record["crop"] = source.crop ? json{{"left", source.crop->left},
                                        {"top", source.crop->top},
                                        {"right", source.crop->right},
                                        {"bottom", source.crop->bottom}}
                                 : json(nullptr);
    // Pieces in grid order, whatever order the packing placed them in.
    std::vector<SSourcePlacement> placements = source.placements;
    // Sorts a copy, since the record is const. Pieces placed as 2, 0, 1 come out as 0, 1, 2, and
    // placements with equal piece numbers keep their order.
    std::stable_sort(
        placements.begin(), placements.end(),
        [](const SSourcePlacement& a, const SSourcePlacement& b) { return a.piece < b.piece; });
    // Starts as an array so that a source without placements gives [] and not null.
    json placed = json::array();
    for (const SSourcePlacement& placement : placements) {
        json entry = {{"texture", placement.texture},
                      {"x", placement.x},
                      {"y", placement.y},
                      {"width", placement.width},
                      {"height", placement.height}};
        if (source.kind == ESourceObjectKind::LargeImage) {
            entry["piece"] = placement.piece;
        }
        placed.push_back(std::move(entry));
    }
    record["placements"] = std::move(placed);
    // Depends on the recorded refusal alone, not on the status written above.
    if (source.refusal) {
        record["code"] = FindingCodeName(*source.refusal);
    }
    return record;
}

// The flag fixes one shape for the whole list: objects with handle and detail, or bare handles. No
// changes give an empty array.
json ChangesToJson(const std::vector<SObjectChange>& changes, bool withDetail) {
    json list = json::array();
    for (const SObjectChange& change : changes) {
        list.push_back(withDetail ? json{{"handle", change.handle}, {"detail", change.detail}}
                                  : json(change.handle));
    }
    return list;
}

} // namespace

// The fallback is not-opened, so an unlisted value does not read as a success.
const char* BuildOutcomeName(EBuildOutcome outcome) {
    switch (outcome) {
    case EBuildOutcome::Written:
        return "written";
    case EBuildOutcome::UpToDate:
        return "up-to-date";
    case EBuildOutcome::WouldChange:
        return "would-change";
    case EBuildOutcome::Refused:
        return "refused";
    case EBuildOutcome::Stopped:
        return "stopped";
    case EBuildOutcome::NotWritten:
        return "not-written";
    case EBuildOutcome::NotOpened:
        return "not-opened";
    }
    return "not-opened";
}

json BuildReportToJson(const SBuildReport& report) {
    json sources = json::array();
    // Used as they are when the report has no summary. The keys repeat those assigned below, so a
    // new total has to be added in both places.
    json totals = {{"sourceFiles", 0},   {"textures", 0},     {"objects", 0},
                   {"warnings", 0},      {"errors", 0},       {"readBytes", 0},
                   {"analysedBytes", 0}, {"pixelsCutOff", 0}, {"textureBytes", 0}};
    if (const SBuildSummary* summary = report.summary) {
        for (const SSourceRecord& source : summary->sources) {
            sources.push_back(SourceToJson(source));
        }
        totals = {{"sourceFiles", summary->sourceFiles},
                  {"textures", summary->textures},
                  {"objects", summary->objects},
                  {"warnings", summary->warnings},
                  {"errors", summary->errors},
                  {"readBytes", summary->readBytes},
                  {"analysedBytes", summary->analysedBytes},
                  {"pixelsCutOff", summary->pixelsCutOff},
                  {"textureBytes", summary->textureBytes}};
    }
    // Stays null when the report carries no changes, which a reader can tell from four empty
    // lists.
    json changes = nullptr;
    if (report.changes) {
        changes = {{"added", ChangesToJson(report.changes->added, false)},
                   {"removed", ChangesToJson(report.changes->removed, false)},
                   {"updated", ChangesToJson(report.changes->updated, true)},
                   {"kept", ChangesToJson(report.changes->keptEdits, true)}};
    }
    // written and upToDate are derived from the outcome, so they cannot disagree with it: UpToDate
    // gives false and true, Refused gives false for both.
    json result = {
        {"outcome", BuildOutcomeName(report.outcome)},
        {"written", report.outcome == EBuildOutcome::Written},
        {"upToDate", report.outcome == EBuildOutcome::UpToDate},
        {"failOn", report.failOn},
        {"failedByFindings", report.failedByFindings},
        {"exitCode", report.exitCode},
    };
    if (!report.message.empty()) {
        result["message"] = report.message;
    }
    // The order of the keys here does not reach the file, because nlohmann::json keeps object keys
    // sorted by name. sources, changes, totals and result are moved from, so nothing further down
    // may read them.
    json built = {
        {"command", report.command},
        {"library",
         {{"path", report.libraryPath},
          {"kind", report.libraryKind == ELibraryKind::LargeImage ? "large-image" : "interface"}}},
        {"sourceDirectory", report.sourceDirectory},
        {"configuration",
         report.configurationPath ? json(*report.configurationPath) : json(nullptr)},
        {"sources", std::move(sources)},
        {"findings", report.findings ? FindingsToJson(*report.findings) : json::array()},
        {"changes", std::move(changes)},
        {"totals", std::move(totals)},
        {"result", std::move(result)},
    };
    // Only a build that packed identical images once has the key.
    if (report.summary != nullptr && !report.summary->aliasGroups.empty()) {
        json groups = json::array();
        for (const std::vector<Basic::CCharString>& group : report.summary->aliasGroups) {
            json paths = json::array();
            for (const Basic::CCharString& path : group) {
                // Paths keep the summary's order, in which the image packed first leads its group.
                paths.push_back(path.Str());
            }
            groups.push_back(std::move(paths));
        }
        built["aliases"] = {{"groups", std::move(groups)},
                            {"savedBytes", report.summary->aliasSavedBytes}};
    }
    return built;
}

bool WriteJsonFile(const char* path, const json& json, Basic::CCharString* reason) {
    // Indents by two spaces and leaves non-ASCII characters unescaped. Paths may hold bytes that
    // are not valid UTF-8; the replace handler writes U+FFFD for them, where the default handler
    // would throw and no report would be written.
    const std::string text = json.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    return Basic::WriteFileSafely(path, text, reason);
}

} // namespace EditorBrin
