/*
 * Prints what a library contains, as text or as JSON. Info resolves the kind, loads the library
 * and then either writes one JSON document or prints a header followed by every object in the
 * library's own order. PrintObject writes a summary line for an object and then its images, and
 * for an animation its frames, through helpers that each write one line. Nothing is modified; the
 * output goes to the context's output stream and the messages to its error stream.
 */
#include "Commands.h"
#include "KindOption.h"
#include "LibraryCommand.h"

#include "editor/LibraryJson.h"
#include "gfx/AGfxObject.h"
#include "gfx/CAnimation.h"
#include "gfx/CLargeImage.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace ZentabCli {

namespace {

struct SInfoOptions {
    std::string library;
    std::string kind; ///< --kind, for a file whose extension names no kind
    SPasswordOptions passwords;
    bool json = false; ///< --json: the library as JSON instead of text
};

// The text is always ten characters, so with its terminator it needs 11 of the 16 bytes: 255
// becomes 0x000000FF.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Only 1 takes the singular, so 0 gives "0 images". The word must be one that forms its plural
// with a plain s.
std::string Plural(int64_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

/// "image 0: texture 1, offset 16, 32, size 8 x 8, origin -2, 3" or "image 1: none".
void PrintImage(std::ostream& out, const char* label, int32_t index, const GfxBrin::CImage* image) {
    out << "  " << label << " " << index << ": ";
    if (!image) {
        out << "none\n";
        return;
    }
    // A negative texture handle means the image has no place in a texture yet. Offset, size and
    // origin are still printed.
    if (image->GetTextureHandle() < 0) {
        out << "not placed";
    } else {
        out << "texture " << image->GetTextureHandle();
    }
    out << ", offset " << image->GetOffsetX() << ", " << image->GetOffsetY() << ", size "
        << image->GetWidth() << " x " << image->GetHeight() << ", origin " << image->GetOriginX()
        << ", " << image->GetOriginY() << "\n";
}

void PrintFrame(std::ostream& out, size_t index, const GfxBrin::SFrame& frame) {
    out << "  frame " << index << ": ";
    // The image field doubles as a control code. For a jump, the delay field holds the target of
    // the jump and not a time, which is why it is printed without "ms".
    switch (frame.image) {
    case GfxBrin::FRAME_STOP:
        out << "stop\n";
        return;
    case GfxBrin::FRAME_JUMP:
        out << "jump to " << frame.delay << "\n";
        return;
    case GfxBrin::FRAME_BREAK:
        out << "break\n";
        return;
    // Any other value is the index of an image, and the full line below the switch applies.
    default:
        break;
    }
    out << "image " << frame.image << ", delay " << frame.delay << " ms, diffuse "
        << Hex(frame.diffuse) << ", specular " << Hex(frame.specular) << "\n";
}

void PrintObject(std::ostream& out, const GfxBrin::AGfxObject& object) {
    out << "object " << static_cast<uint32_t>(object.GetHandle()) << ": "
        << GfxBrin::TypeName(object.GetType()) << ", flags " << Hex(object.GetFlags());
    // The counts depend on the concrete class, and dynamic_cast gives null for an object of
    // another class. An object that is neither an animation nor a large image gets no counts in
    // its summary line.
    if (const auto* animation = dynamic_cast<const GfxBrin::CAnimation*>(&object)) {
        out << ", " << Plural(animation->GetImageCount(), "image") << ", "
            << Plural(static_cast<int64_t>(animation->GetFrames().size()), "frame");
    } else if (const auto* large = dynamic_cast<const GfxBrin::CLargeImage*>(&object)) {
        out << ", " << Plural(large->GetPieceCount(), "piece") << ", "
            << Plural(large->GetColumns(), "column");
    }
    // The type is tested here, not the class, so the grid is added after the counts for a cell
    // animation and directly after the flags for a cell sprite.
    if (object.GetType() == GfxBrin::GFX_CELLSPRITE ||
        object.GetType() == GfxBrin::GFX_CELLANIMATION) {
        out << ", grid " << object.GetCellsX() << " x " << object.GetCellsY() << " at "
            << object.GetCellOffsetX() << ", " << object.GetCellOffsetY();
    }
    out << "\n";

    const char* label = object.GetType() == GfxBrin::GFX_LARGEIMAGE ? "piece" : "image";
    // An index without an image is passed on as null and printed as "none", so the numbers in the
    // listing still match the indices that frames use.
    for (int32_t i = 0; i < object.GetImageCount(); ++i) {
        PrintImage(out, label, i, object.GetImageAt(i));
    }
    // Frames come after the images because they refer to them by index.
    if (const auto* animation = dynamic_cast<const GfxBrin::CAnimation*>(&object)) {
        const auto& frames = animation->GetFrames();
        for (size_t i = 0; i < frames.size(); ++i) {
            PrintFrame(out, i, frames[i]);
        }
    }
}

int Info(const SInfoOptions& options, SCommandContext& context) {
    const std::optional<EditorBrin::ELibraryKind> kind =
        ResolveLibraryKind("info", options.library, options.kind, context.err);
    // An unresolved kind ends with 2 before the file is loaded; a failed load returns the loader's
    // own code.
    if (!kind) {
        return 2;
    }
    EditorBrin::CGfxBuilder library;
    EditorBrin::SLoadResult result;
    if (const int code = LoadLibraryForCommand(options.library, options.passwords, library, result,
                                               context.err, EditorBrin::ELoadMode::ReadUnused);
        code != 0) {
        return code;
    }
    std::ostream& out = context.out;
    // JSON replaces the text completely: returning here keeps the output a single document that a
    // program can parse.
    if (options.json) {
        out << EditorBrin::JsonFileText(EditorBrin::LibraryToJson(library, *kind, result.version));
        return 0;
    }
    out << "library: " << options.library << "\n";
    out << "kind: " << (*kind == EditorBrin::ELibraryKind::LargeImage ? "large image" : "interface")
        << "\n";
    out << "version: " << result.version << "\n";
    out << "32-bit textures: " << (library.Is32Bit() ? "yes" : "no") << "\n";
    out << "objects: " << library.GetObjects().size() << "\n";
    out << "textures: " << library.GetTextureCount() << "\n";
    for (const auto& object : library.GetObjects()) {
        PrintObject(out, *object);
    }
    return 0;
}

} // namespace

void AddInfoCommand(CLI::App& app, SCommandContext& context) {
    auto options = std::make_shared<SInfoOptions>();
    CLI::App* cmd = app.add_subcommand("info", "Print the objects and textures of a library");
    cmd->add_option("library", options->library, "Library file (.igcl or .lgcl)")->required();
    AddKindOption(cmd, options->kind);
    AddPasswordOptions(cmd, options->passwords);
    cmd->add_flag(
        "--json", options->json,
        "Print the library as JSON: textures, and every object sorted by handle with "
        "its images, frames and pieces (schema: share/zentab/schemas/library.schema.json)");
    // The action runs after parsing, so it shares ownership of the options; the context is only
    // referenced and must still exist then.
    cmd->callback([&context, options] {
        context.action = [&context, options] { return Info(*options, context); };
    });
}

} // namespace ZentabCli
