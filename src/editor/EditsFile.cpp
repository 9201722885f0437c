#include "editor/EditsFile.h"

#include "basic/CFileStream.h"
#include "basic/WriteFileSafely.h"
#include "editor/LibraryJson.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <unordered_map>

namespace EditorBrin {

namespace {

/// The only layout of the file so far; a later one gets a new number.
constexpr int kEditsVersion = 1;

using Json = nlohmann::json;

nlohmann::ordered_json ObjectEdits(const GfxBrin::AGfxObject& object) {
    nlohmann::ordered_json json = {
        {"handle", static_cast<uint32_t>(object.GetHandle())},
        {"kind", ObjectKindName(object.GetType())},
        {"flags", object.GetFlags()},
    };
    nlohmann::ordered_json origins = nlohmann::ordered_json::array();
    for (int32_t i = 0; i < object.GetImageCount(); ++i) {
        const GfxBrin::CImage* image = object.GetImageAt(i);
        origins.push_back(image ? nlohmann::ordered_json{image->GetOriginX(), image->GetOriginY()}
                                : nlohmann::ordered_json(nullptr));
    }
    json["origins"] = origins;
    AddFramesJson(json, object);
    return json;
}

/// "line:column" of the byte at index position of text, both counted from 1.
std::string LineAndColumn(const std::string& text, size_t position) {
    position = std::min(position, text.size());
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < position; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return std::to_string(line) + ":" + std::to_string(position - lineStart + 1);
}

/// The description of a parse error without the library's own prefix and position.
std::string ParseErrorText(const Json::parse_error& error) {
    const std::string what = error.what();
    const size_t column = what.find("column ");
    const size_t colon = column == std::string::npos ? what.npos : what.find(": ", column);
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

/// A shape fault of the file at a place in it, such as "objects[2].flags".
struct SShapeError {
    std::string where;
    std::string what;
};

std::optional<int64_t> Integer(const Json& value) {
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    return std::nullopt;
}

/// value as a whole number within [low, high]; throws a shape error otherwise.
int64_t IntegerIn(const Json& value, const std::string& where, int64_t low, int64_t high) {
    const std::optional<int64_t> number = Integer(value);
    if (!number || *number < low || *number > high) {
        throw SShapeError{where, "expected a whole number from " + std::to_string(low) + " to " +
                                     std::to_string(high)};
    }
    return *number;
}

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kUint32Max = std::numeric_limits<uint32_t>::max();

/// Refuses keys of object that are not among allowed: a misspelt key would be ignored
/// without a word otherwise.
void OnlyKeys(const Json& object, const std::string& where,
              std::initializer_list<const char*> allowed) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&](const char* key) { return it.key() == key; })) {
            throw SShapeError{where, "unknown key \"" + it.key() + "\""};
        }
    }
}

const Json& Required(const Json& object, const std::string& where, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        throw SShapeError{where, std::string("\"") + key + "\" is missing"};
    }
    return *it;
}

uint32_t ColourOf(const Json& value, const std::string& where) {
    const std::optional<uint32_t> colour =
        value.is_string() ? ParseColourText(value.get<std::string>()) : std::nullopt;
    if (!colour) {
        throw SShapeError{where, "expected a colour \"#RRGGBB\""};
    }
    return *colour;
}

GfxBrin::SFrame ReadFrame(const Json& json, const std::string& where) {
    if (!json.is_object()) {
        throw SShapeError{where, "expected a frame entry (an object)"};
    }
    OnlyKeys(json, where,
             {"image", "delay", "target", "colour", "alpha", "specular", "specularAlpha"});
    GfxBrin::SFrame frame = GfxBrin::kDefaultFrame;
    const Json& image = Required(json, where, "image");
    if (image.is_string()) {
        const std::optional<int32_t> code = FrameCodeOfName(image.get<std::string>());
        if (!code) {
            throw SShapeError{where + ".image",
                              "expected an image index or \"stop\", \"jump\" or \"break\""};
        }
        frame.image = *code;
    } else {
        frame.image =
            static_cast<int32_t>(IntegerIn(image, where + ".image", kInt32Min, kInt32Max));
    }
    const bool jump = frame.image == GfxBrin::FRAME_JUMP;
    const char* timing = jump ? "target" : "delay";
    if (json.contains(jump ? "delay" : "target")) {
        throw SShapeError{where, jump ? "a jump entry has a \"target\", no \"delay\""
                                      : "only a jump entry has a \"target\""};
    }
    frame.delay = static_cast<int32_t>(
        IntegerIn(Required(json, where, timing), where + "." + timing, kInt32Min, kInt32Max));
    uint32_t colour = frame.diffuse & 0xFFFFFFu;
    uint32_t alpha = frame.diffuse >> 24;
    uint32_t specular = frame.specular & 0xFFFFFFu;
    uint32_t specularAlpha = frame.specular >> 24;
    if (json.contains("colour")) {
        colour = ColourOf(json["colour"], where + ".colour");
    }
    if (json.contains("alpha")) {
        alpha = static_cast<uint32_t>(IntegerIn(json["alpha"], where + ".alpha", 0, 255));
    }
    if (json.contains("specular")) {
        specular = ColourOf(json["specular"], where + ".specular");
    }
    if (json.contains("specularAlpha")) {
        specularAlpha = static_cast<uint32_t>(
            IntegerIn(json["specularAlpha"], where + ".specularAlpha", 0, 255));
    }
    frame.diffuse = alpha << 24 | colour;
    frame.specular = specularAlpha << 24 | specular;
    return frame;
}

SObjectEdits ReadObject(const Json& json, const std::string& where) {
    if (!json.is_object()) {
        throw SShapeError{where, "expected an object's edits (an object)"};
    }
    OnlyKeys(json, where, {"handle", "kind", "flags", "origins", "frames"});
    SObjectEdits edits;
    edits.handle = static_cast<uint32_t>(
        IntegerIn(Required(json, where, "handle"), where + ".handle", 0, kUint32Max));
    const Json& kind = Required(json, where, "kind");
    if (kind != "sprite" && kind != "animation") {
        throw SShapeError{where + ".kind", "expected \"sprite\" or \"animation\""};
    }
    edits.animation = kind == "animation";
    if (json.contains("flags")) {
        edits.flags =
            static_cast<uint32_t>(IntegerIn(json["flags"], where + ".flags", 0, kUint32Max));
    }
    if (json.contains("origins")) {
        const Json& origins = json["origins"];
        if (!origins.is_array()) {
            throw SShapeError{where + ".origins", "expected a list of origins"};
        }
        auto& list = edits.origins.emplace();
        for (size_t i = 0; i < origins.size(); ++i) {
            const std::string at = where + ".origins[" + std::to_string(i) + "]";
            const Json& origin = origins[i];
            if (origin.is_null()) {
                list.emplace_back();
                continue;
            }
            if (!origin.is_array() || origin.size() != 2) {
                throw SShapeError{at, "expected an origin [x, y] or null"};
            }
            list.emplace_back(std::pair{
                static_cast<int32_t>(IntegerIn(origin[0], at + "[0]", kInt32Min, kInt32Max)),
                static_cast<int32_t>(IntegerIn(origin[1], at + "[1]", kInt32Min, kInt32Max))});
        }
    }
    if (json.contains("frames")) {
        if (!edits.animation) {
            throw SShapeError{where + ".frames", "only an animation has a frame list"};
        }
        const Json& frames = json["frames"];
        if (!frames.is_array()) {
            throw SShapeError{where + ".frames", "expected a list of frame entries"};
        }
        auto& list = edits.frames.emplace();
        for (size_t i = 0; i < frames.size(); ++i) {
            list.push_back(ReadFrame(frames[i], where + ".frames[" + std::to_string(i) + "]"));
        }
    }
    return edits;
}

std::string HandleText(uint32_t handle) {
    return "handle " + std::to_string(handle);
}

SBuildFinding Finding(EFindingCode code, uint32_t handle, const std::string& text,
                      const Basic::CCharString& source) {
    SBuildFinding finding(code, Basic::CCharString(text.c_str()));
    finding.handle = handle;
    finding.path = source;
    return finding;
}

/// Sets the origins of edits in object; returns how many changed.
int64_t ApplyOrigins(const SObjectEdits& edits, GfxBrin::AGfxObject& object,
                     const Basic::CCharString& source, std::vector<SBuildFinding>& findings) {
    int64_t changed = 0;
    const auto& origins = *edits.origins;
    const int32_t count = object.GetImageCount();
    const int64_t given = static_cast<int64_t>(origins.size());
    for (int32_t i = 0; i < count && i < given; ++i) {
        const auto& origin = origins[static_cast<size_t>(i)];
        if (!origin) {
            continue;
        }
        GfxBrin::CImage* image = object.GetImageAt(i);
        if (!image) {
            SBuildFinding finding =
                Finding(EFindingCode::EditsEntryUnknown, edits.handle,
                        HandleText(edits.handle) + ": image entry " + std::to_string(i) +
                            " holds no image; its origin was skipped",
                        source);
            finding.frame = i;
            findings.push_back(std::move(finding));
            continue;
        }
        if (image->GetOriginX() != origin->first || image->GetOriginY() != origin->second) {
            image->SetOrigin(origin->first, origin->second);
            ++changed;
        }
    }
    if (given > count) {
        const std::string entries = given - count == 1 ? "image entry " + std::to_string(count)
                                                       : "image entries " + std::to_string(count) +
                                                             " to " + std::to_string(given - 1);
        SBuildFinding finding = Finding(
            EFindingCode::EditsEntryUnknown, edits.handle,
            HandleText(edits.handle) + ": " + entries + (given - count == 1 ? " lies" : " lie") +
                " past the object's " + std::to_string(count) + " image entries; skipped",
            source);
        finding.frame = count;
        finding.count = static_cast<uint64_t>(given - count);
        findings.push_back(std::move(finding));
    }
    return changed;
}

} // namespace

std::string EditsFileText(const CGfxBuilder& library) {
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    for (const GfxBrin::AGfxObject* object : ObjectsByHandle(library)) {
        if (ObjectKindName(object->GetType()) != nullptr &&
            object->GetType() != GfxBrin::GFX_LARGEIMAGE) {
            objects.push_back(ObjectEdits(*object));
        }
    }
    return JsonFileText(nlohmann::ordered_json{{"version", kEditsVersion}, {"objects", objects}});
}

bool WriteEditsFile(const char* path, const CGfxBuilder& library, Basic::CCharString* reason) {
    const std::string text = EditsFileText(library);
    return Basic::WriteFileSafely(path, text, reason);
}

bool ParseEdits(const std::string& text, SEdits& edits, std::string& error) {
    Json json;
    try {
        json = Json::parse(text);
    } catch (const Json::parse_error& e) {
        error = LineAndColumn(text, e.byte == 0 ? 0 : e.byte - 1) + ": " + ParseErrorText(e);
        return false;
    }
    try {
        if (!json.is_object()) {
            throw SShapeError{"the file", "expected an object with \"objects\""};
        }
        OnlyKeys(json, "the file", {"version", "objects"});
        if (json.contains("version")) {
            IntegerIn(json["version"], "version", kEditsVersion, kEditsVersion);
        }
        const Json& objects = Required(json, "the file", "objects");
        if (!objects.is_array()) {
            throw SShapeError{"objects", "expected a list of objects"};
        }
        SEdits read;
        for (size_t i = 0; i < objects.size(); ++i) {
            read.objects.push_back(ReadObject(objects[i], "objects[" + std::to_string(i) + "]"));
        }
        edits = std::move(read);
        return true;
    } catch (const SShapeError& shape) {
        error = shape.where + ": " + shape.what;
        return false;
    }
}

bool ReadEditsFile(const char* path, SEdits& edits, std::string& error) {
    // A FIFO would block the open, a directory open on some systems and read as nothing.
    std::error_code failed;
    if (!std::filesystem::is_regular_file(path, failed)) {
        error = std::string(path) + ": " +
                (std::filesystem::exists(path, failed) ? "not a regular file" : "no such file");
        return false;
    }
    Basic::CFileStream stream(path, "rb");
    if (!stream.IsOpen()) {
        error = std::string(path) + ": cannot be read";
        return false;
    }
    std::string text(static_cast<size_t>(stream.GetSize()), '\0');
    const bool read = text.empty() || stream.Read(text.data(), text.size());
    stream.Close();
    if (!read) {
        error = std::string(path) + ": cannot be read";
        return false;
    }
    if (!ParseEdits(text, edits, error)) {
        error = std::string(path) + ":" + error;
        return false;
    }
    return true;
}

SEditsResult ApplyEdits(const SEdits& edits, CGfxBuilder& library,
                        const Basic::CCharString& source) {
    std::unordered_map<uint32_t, std::vector<GfxBrin::AGfxObject*>> byHandle;
    for (const auto& object : library.GetObjects()) {
        byHandle[static_cast<uint32_t>(object->GetHandle())].push_back(object.get());
    }
    std::unordered_map<uint32_t, size_t> seen;
    SEditsResult result;
    for (const SObjectEdits& objectEdits : edits.objects) {
        const size_t occurrence = seen[objectEdits.handle]++;
        const auto found = byHandle.find(objectEdits.handle);
        if (found == byHandle.end() || occurrence >= found->second.size()) {
            result.findings.push_back(Finding(EFindingCode::EditsHandleUnknown, objectEdits.handle,
                                              HandleText(objectEdits.handle) +
                                                  ": no object of the library has it; its "
                                                  "edits were skipped",
                                              source));
            continue;
        }
        GfxBrin::AGfxObject& object = *found->second[occurrence];
        const bool animation = GfxBrin::IsAnimationType(object.GetType());
        if (animation != objectEdits.animation ||
            (!animation && !GfxBrin::IsSpriteType(object.GetType()))) {
            const char* kind = ObjectKindName(object.GetType());
            result.findings.push_back(Finding(
                EFindingCode::EditsKindMismatch, objectEdits.handle,
                HandleText(objectEdits.handle) + ": the edits are for " +
                    (objectEdits.animation ? "an animation" : "a sprite") + ", the library holds " +
                    (kind ? std::string("a ") + kind : "another object") +
                    "; its edits were skipped",
                source));
            continue;
        }
        if (objectEdits.flags && *objectEdits.flags != object.GetFlags()) {
            object.SetFlags(*objectEdits.flags);
            ++result.valuesChanged;
        }
        if (objectEdits.origins) {
            result.valuesChanged += ApplyOrigins(objectEdits, object, source, result.findings);
        }
        auto* animated = dynamic_cast<GfxBrin::CAnimation*>(&object);
        if (objectEdits.frames && animated && animated->GetFrames() != *objectEdits.frames) {
            animated->SetFrames(*objectEdits.frames);
            ++result.valuesChanged;
        }
    }
    return result;
}

} // namespace EditorBrin
