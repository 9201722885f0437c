/*
 * Turns a loaded library into a JSON tree and lays such a tree out as text, and converts colours
 * and special frame codes to and from their written forms. LibraryToJson gathers the textures,
 * then takes the objects in the order ObjectsByHandle gives and builds an entry for each with its
 * images or pieces and its frames. JsonFileText is a separate step: it walks a finished tree
 * recursively, choosing between one line and an indented block by depth and content. Trees are
 * ordered_json, so the order in which keys are inserted here is their order in the text.
 */
#include "editor/LibraryJson.h"

#include "gfx/CAnimation.h"
#include "gfx/CImage.h"
#include "gfx/CLargeImage.h"

#include <algorithm>
#include <cstdio>

namespace EditorBrin {

namespace {

/// Containers this deep (the root is 0) go on one line whatever they hold: the frames and
/// images of an object.
constexpr int kInlineDepth = 4;

bool IsContainer(const nlohmann::ordered_json& value) {
    return value.is_object() || value.is_array();
}

bool HoldsOnlyScalars(const nlohmann::ordered_json& value) {
    return std::none_of(value.begin(), value.end(),
                        [](const nlohmann::ordered_json& item) { return IsContainer(item); });
}

// The replace handler puts U+FFFD where bytes are not valid UTF-8; the default handler would
// throw. dump escapes line breaks inside strings, so a scalar never spans lines.
std::string Scalar(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Key(const std::string& key) {
    return Scalar(nlohmann::ordered_json(key));
}

void WriteInline(const nlohmann::ordered_json& value, std::string& text) {
    if (!IsContainer(value)) {
        text += Scalar(value);
        return;
    }
    const bool object = value.is_object();
    text += object ? '{' : '[';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        text += first ? "" : ", ";
        first = false;
        if (object) {
            text += Key(it.key()) + ": ";
        }
        WriteInline(*it, text);
    }
    text += object ? '}' : ']';
}

void WriteValue(const nlohmann::ordered_json& value, int depth, std::string& text) {
    // A root that is not empty is spread over lines even when it holds nothing but scalars. In a
    // library tree the root is 0, "objects" 1, an object 2, "images" 3 and an image 4: the nested
    // "origin" makes an image fail the scalars rule, so the depth rule is what keeps it on one
    // line.
    if (!IsContainer(value) || value.empty() || depth >= kInlineDepth ||
        (depth > 0 && HoldsOnlyScalars(value))) {
        WriteInline(value, text);
        return;
    }
    const bool object = value.is_object();
    const std::string indent(static_cast<size_t>(depth + 1) * 2, ' ');
    text += object ? "{\n" : "[\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        text += first ? "" : ",\n";
        first = false;
        text += indent;
        if (object) {
            text += Key(it.key()) + ": ";
        }
        WriteValue(*it, depth + 1, text);
    }
    text += "\n" + std::string(static_cast<size_t>(depth) * 2, ' ') + (object ? '}' : ']');
}

nlohmann::ordered_json ImageToJson(const GfxBrin::CImage* image) {
    // A missing image becomes JSON null, so the images after it keep their positions in the array.
    if (!image) {
        return nullptr;
    }
    // Keys in this order on the line: where, how big, where its origin is.
    nlohmann::ordered_json ordered = {
        {"texture", image->GetTextureHandle()},
        {"x", image->GetOffsetX()},
        {"y", image->GetOffsetY()},
        {"width", image->GetWidth()},
        {"height", image->GetHeight()},
        {"origin", {image->GetOriginX(), image->GetOriginY()}},
    };
    return ordered;
}

nlohmann::ordered_json ImagesToJson(const GfxBrin::AGfxObject& object) {
    nlohmann::ordered_json images = nlohmann::ordered_json::array();
    for (int32_t i = 0; i < object.GetImageCount(); ++i) {
        images.push_back(ImageToJson(object.GetImageAt(i)));
    }
    return images;
}

nlohmann::ordered_json ObjectToJson(const GfxBrin::AGfxObject& object) {
    const int type = object.GetType();
    // The handle is written unsigned, as ObjectsByHandle sorts it, so -1 shows as 4294967295.
    nlohmann::ordered_json json = {
        {"handle", static_cast<uint32_t>(object.GetHandle())},
        {"kind", ObjectKindName(type)},
        {"type", type},
        {"flags", object.GetFlags()},
    };
    if (type == GfxBrin::GFX_CELLSPRITE || type == GfxBrin::GFX_CELLANIMATION) {
        json["grid"] = nlohmann::ordered_json{{"cellsX", object.GetCellsX()},
                                              {"cellsY", object.GetCellsY()},
                                              {"offsetX", object.GetCellOffsetX()},
                                              {"offsetY", object.GetCellOffsetY()}};
    }
    // The class, not the type code, decides here. A large image gets "pieces" in place of "images"
    // and returns before frames are considered.
    if (const auto* large = dynamic_cast<const GfxBrin::CLargeImage*>(&object)) {
        json["columns"] = large->GetColumns();
        json["pieces"] = ImagesToJson(object);
        return json;
    }
    json["images"] = ImagesToJson(object);
    AddFramesJson(json, object);
    return json;
}

} // namespace

const char* ObjectKindName(int type) {
    if (GfxBrin::IsSpriteType(type)) {
        return "sprite";
    }
    if (GfxBrin::IsAnimationType(type)) {
        return "animation";
    }
    return type == GfxBrin::GFX_LARGEIMAGE ? "large-image" : nullptr;
}

std::string ColourText(uint32_t colour) {
    // Room for '#', six digits and the terminator. The mask drops the top byte, which could need
    // two more digits: 0x80FF0010 gives "#FF0010".
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(colour & 0xFFFFFFu));
    return text;
}

std::optional<uint32_t> ParseColourText(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Each digit moves the earlier ones up four bits: "#1F0080" goes 0x1, 0x1F, 0x1F0 and ends
        // at 0x1F0080. Six digits fill 24 bits, so the top byte stays 0 and alpha is not part of
        // the result.
        value = value << 4 | digit;
    }
    return value;
}

const char* FrameCodeName(int32_t image) {
    switch (image) {
    case GfxBrin::FRAME_STOP:
        return "stop";
    case GfxBrin::FRAME_JUMP:
        return "jump";
    case GfxBrin::FRAME_BREAK:
        return "break";
    default:
        return nullptr;
    }
}

std::optional<int32_t> FrameCodeOfName(const std::string& name) {
    // Comparing with FrameCodeName's own texts keeps both directions in step. A new code needs a
    // case there as well as a place in this list; without the case the comparison would be with
    // null.
    for (const int32_t code : {GfxBrin::FRAME_STOP, GfxBrin::FRAME_JUMP, GfxBrin::FRAME_BREAK}) {
        if (name == FrameCodeName(code)) {
            return code;
        }
    }
    return std::nullopt;
}

nlohmann::ordered_json FrameToJson(const GfxBrin::SFrame& frame) {
    nlohmann::ordered_json json;
    if (const char* name = FrameCodeName(frame.image)) {
        json["image"] = name;
    } else {
        json["image"] = frame.image;
    }
    // For a jump the delay field holds the target, and the key tells which meaning applies.
    json[frame.image == GfxBrin::FRAME_JUMP ? "target" : "delay"] = frame.delay;
    json["colour"] = ColourText(frame.diffuse);
    // ColourText leaves out the top byte, so it gets its own key: diffuse 0x80FF0000 gives
    // "#FF0000" and alpha 128.
    json["alpha"] = frame.diffuse >> 24;
    json["specular"] = ColourText(frame.specular);
    json["specularAlpha"] = frame.specular >> 24;
    return json;
}

void AddFramesJson(nlohmann::ordered_json& json, const GfxBrin::AGfxObject& object) {
    // Any other object leaves json without a "frames" key, while an animation that has no frames
    // still gets an empty list.
    if (const auto* animation = dynamic_cast<const GfxBrin::CAnimation*>(&object)) {
        nlohmann::ordered_json frames = nlohmann::ordered_json::array();
        for (const GfxBrin::SFrame& frame : animation->GetFrames()) {
            frames.push_back(FrameToJson(frame));
        }
        json["frames"] = frames;
    }
}

std::vector<const GfxBrin::AGfxObject*> ObjectsByHandle(const CGfxBuilder& library) {
    std::vector<const GfxBrin::AGfxObject*> objects;
    objects.reserve(library.GetObjects().size());
    for (const auto& object : library.GetObjects()) {
        // The pointers are borrowed: they hold only while library keeps these objects.
        objects.push_back(object.get());
    }
    std::stable_sort(objects.begin(), objects.end(),
                     [](const GfxBrin::AGfxObject* a, const GfxBrin::AGfxObject* b) {
                         // Compared as signed, a handle of -1 would come first; as unsigned it is
                         // 0xFFFFFFFF and comes last.
                         return static_cast<uint32_t>(a->GetHandle()) <
                                static_cast<uint32_t>(b->GetHandle());
                     });
    return objects;
}

nlohmann::ordered_json LibraryToJson(const CGfxBuilder& library, ELibraryKind kind,
                                     int32_t version) {
    nlohmann::ordered_json json = {
        {"library", library.GetFileName().GetText()},
        {"kind", kind == ELibraryKind::LargeImage ? "large-image" : "interface"},
        {"version", version},
        {"is32Bit", library.Is32Bit()},
    };
    nlohmann::ordered_json textures = nlohmann::ordered_json::array();
    for (int32_t i = 0; i < library.GetTextureCount(); ++i) {
        const Graphics::CCanvas* texture = library.GetTexture(i);
        textures.push_back(nlohmann::ordered_json{{"index", i},
                                                  {"bitsPerPixel", texture->GetBitsPerPixel()},
                                                  {"width", texture->GetWidth()},
                                                  {"height", texture->GetHeight()}});
    }
    json["textures"] = textures;
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    for (const GfxBrin::AGfxObject* object : ObjectsByHandle(library)) {
        objects.push_back(ObjectToJson(*object));
    }
    json["objects"] = objects;
    return json;
}

std::string JsonFileText(const nlohmann::ordered_json& json) {
    std::string text;
    WriteValue(json, 0, text);
    return text + "\n";
}

} // namespace EditorBrin
