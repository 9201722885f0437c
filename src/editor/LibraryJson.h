#pragma once

#include "editor/CGfxBuilder.h"
#include "editor/LibraryKind.h"
#include "gfx/AGfxObject.h"
#include "gfx/SFrame.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace EditorBrin {

/// "sprite" (codes 0, 3, 5), "animation" (1, 4, 6) or "large-image" (2); null for any other.
const char* ObjectKindName(int type);

/// "#RRGGBB" of the low 24 bits of colour (0x..RRGGBB).
std::string ColourText(uint32_t colour);
/// The 0x00RRGGBB of a "#RRGGBB" text (hex digits in either case); nullopt for anything else.
std::optional<uint32_t> ParseColourText(const std::string& text);

/// The name of a special frame entry ("stop", "jump", "break"); null for an image index.
const char* FrameCodeName(int32_t image);
/// The special entry of name, or nullopt when name is none of them.
std::optional<int32_t> FrameCodeOfName(const std::string& name);

/// A frame-list entry as both files write it: "image" (index or special name), "delay" (or
/// "target" for a jump), "colour" and "alpha" of the diffuse word, "specular" and
/// "specularAlpha" of the specular word. Every bit of the entry is there, so that an entry
/// read back is the same entry.
nlohmann::ordered_json FrameToJson(const GfxBrin::SFrame& frame);
/// Gives json the "frames" list of object, one FrameToJson entry per frame, when object is
/// an animation.
void AddFramesJson(nlohmann::ordered_json& json, const GfxBrin::AGfxObject& object);

/// The objects of library sorted by handle as an unsigned number; objects that share a
/// handle keep their library order.
std::vector<const GfxBrin::AGfxObject*> ObjectsByHandle(const CGfxBuilder& library);

/// The library as `zentab info --json` prints it: its path, kind, version, depth, textures, and
/// every object sorted by handle with its images (texture, placement, size, origin), frames and
/// pieces.
nlohmann::ordered_json LibraryToJson(const CGfxBuilder& library, ELibraryKind kind,
                                     int32_t version);

/// The text of a JSON file as this system writes them: two-space indent, a trailing newline,
/// and small items (a container that holds only numbers, texts and the like, or any
/// container four levels deep) on one line each, so that one changed value is a one-line
/// diff. Bytes that are not UTF-8 are replaced.
std::string JsonFileText(const nlohmann::ordered_json& json);

} // namespace EditorBrin
