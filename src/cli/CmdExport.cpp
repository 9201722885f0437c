/*
 * Writes the textures of a library as PNG files, colour and alpha apart. Export resolves the kind
 * and checks the output path before it loads the library, then hands over to ExportTextures, which
 * makes the directory and goes through the textures in index order. The kind decides both the
 * pixel format and whether alpha files are written. ExportTextures has external linkage and
 * depends on no command options, so it can be used on any loaded library.
 */
#include "Commands.h"
#include "KindOption.h"
#include "LibraryCommand.h"
#include "OutputGuard.h"
#include "PngWriter.h"
#include "TextureExport.h"

#include "basic/SystemFile.h"
#include "editor/TextureFormat.h"
#include "graphics/PixelFormat.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace ZentabCli {

namespace {

struct SExportOptions {
    std::string library;
    std::string outputDirectory;
    std::string kind; ///< --kind, for a file whose extension names no kind
    SPasswordOptions passwords;
};

/// Writes texture_<index>.png and, with alpha, texture_<index>_alpha.png.
bool ExportTexture(const Graphics::CCanvas& texture, int32_t index, Graphics::EPixelFormat format,
                   bool withAlpha, const std::filesystem::path& directory, std::ostream& err) {
    const int width = texture.GetWidth();
    const int height = texture.GetHeight();
    // Both factors are widened before the multiplication, so the product is not computed in int,
    // where a large texture could overflow.
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<Graphics::SRgba> texels(pixels);
    // The whole texture is decoded as one long row: a 4 x 2 texture is read as 8 texels. This
    // relies on the rows following each other without padding.
    Graphics::DecodeRow(format, texture.GetPixels(), pixels, texels.data());
    // Three bytes per texel, packed as red, green, blue: texel 5 fills bytes 15, 16 and 17.
    std::vector<uint8_t> colour(pixels * 3);
    // Empty when no alpha is wanted, so the loop may write to it only under withAlpha.
    std::vector<uint8_t> alpha(withAlpha ? pixels : 0);
    for (size_t i = 0; i < pixels; ++i) {
        const Graphics::SRgba& c = texels[i];
        colour[3 * i] = c.r;
        colour[3 * i + 1] = c.g;
        colour[3 * i + 2] = c.b;
        if (withAlpha) {
            alpha[i] = c.a;
        }
    }
    const std::string stem = "texture_" + std::to_string(index);
    const std::string colourPath = Basic::Utf8Of(directory / (stem + ".png"));
    Basic::CCharString reason;
    if (!WritePng(colourPath.c_str(), width, height, 3, colour.data(), &reason)) {
        err << "zentab: cannot write '" << colourPath << "': " << reason.GetText() << "\n";
        return false;
    }
    // The colour file is already on disk at this point and stays there if the alpha file cannot be
    // written.
    if (withAlpha) {
        const std::string alphaPath = Basic::Utf8Of(directory / (stem + "_alpha.png"));
        if (!WritePng(alphaPath.c_str(), width, height, 1, alpha.data(), &reason)) {
            err << "zentab: cannot write '" << alphaPath << "': " << reason.GetText() << "\n";
            return false;
        }
    }
    return true;
}

} // namespace

// Stops at the first texture that cannot be written and returns false; files written before it are
// left in the directory.
bool ExportTextures(const EditorBrin::CGfxBuilder& library, EditorBrin::ELibraryKind kind,
                    const std::string& outputDirectory, std::ostream& err) {
    const std::filesystem::path directory = Basic::FsPath(outputDirectory);
    std::error_code error;
    // The directory itself is made, never a missing directory above it: that is a typing
    // error in the path as much as for any other output.
    std::filesystem::create_directory(directory, error);
    // The state of the path is tested, not the result of create_directory, which also returns
    // false when the directory already exists. Exporting into an existing directory is therefore
    // allowed.
    if (!std::filesystem::is_directory(directory)) {
        err << "zentab: cannot create the directory '" << outputDirectory << "'"
            << (error ? ": " + error.message() : std::string()) << "\n";
        return false;
    }
    // The format holds for the whole library, so it is worked out once and not per texture.
    const Graphics::EPixelFormat format = EditorBrin::TextureFormat(library.Is32Bit(), kind);
    // Interface textures carry alpha; large images are opaque pictures.
    const bool withAlpha = kind == EditorBrin::ELibraryKind::Interface;
    for (int32_t i = 0; i < library.GetTextureCount(); ++i) {
        if (!ExportTexture(*library.GetTexture(i), i, format, withAlpha, directory, err)) {
            return false;
        }
    }
    return true;
}

namespace {

int Export(const SExportOptions& options, SCommandContext& context) {
    const std::optional<EditorBrin::ELibraryKind> kind =
        ResolveLibraryKind("export", options.library, options.kind, context.err);
    if (!kind) {
        return 2;
    }
    std::string named = options.outputDirectory;
    // Without this, "out/" would look like an empty name inside a directory "out", and the check
    // below would ask for "out" itself to exist. "out//" becomes "out", while a lone "/" is kept
    // by the size test. Only the check uses the shortened name.
    while (named.size() > 1 && named.back() == '/') {
        named.pop_back(); // "out/" names the directory out, inside the current one
    }
    // Done before the load, so a mistyped path costs neither reading the library nor asking for
    // its password.
    if (const std::optional<std::string> missing = MissingOutputDirectory(named)) {
        context.err << "zentab export: the directory '" << *missing << "' for the textures' "
                    << "directory " << options.outputDirectory
                    << " does not exist (nothing was read)\n";
        return 2;
    }
    EditorBrin::CGfxBuilder library;
    EditorBrin::SLoadResult result;
    // The loader's code is passed on unchanged as the exit code.
    if (const int code = LoadLibraryForCommand(options.library, options.passwords, library, result,
                                               context.err, EditorBrin::ELoadMode::ReadUnused);
        code != 0) {
        return code;
    }
    if (!ExportTextures(library, *kind, options.outputDirectory, context.err)) {
        return 1;
    }
    // Only words the message; it must stay the same test as in ExportTextures, or the message
    // would claim alpha files that were not written.
    const bool withAlpha = *kind == EditorBrin::ELibraryKind::Interface;
    context.out << "exported " << library.GetTextureCount() << " texture"
                << (library.GetTextureCount() == 1 ? "" : "s") << (withAlpha ? " with alpha" : "")
                << " to " << options.outputDirectory << "\n";
    return 0;
}

} // namespace

void AddExportCommand(CLI::App& app, SCommandContext& context) {
    auto options = std::make_shared<SExportOptions>();
    CLI::App* cmd = app.add_subcommand(
        "export", "Write every texture of a library as texture_<i>.png, with its alpha channel "
                  "as texture_<i>_alpha.png in interface libraries");
    cmd->add_option("library", options->library, "Library file (.igcl or .lgcl)")->required();
    cmd->add_option(
           "out-dir", options->outputDirectory,
           "Directory for the PNG files; made when missing, inside a directory that exists")
        ->required();
    AddKindOption(cmd, options->kind);
    AddPasswordOptions(cmd, options->passwords);
    // Parsing only stores the action. It holds the options by shared_ptr because this function has
    // returned by then, and the context by reference, so the context must outlive it.
    cmd->callback([&context, options] {
        context.action = [&context, options] { return Export(*options, context); };
    });
}

} // namespace ZentabCli
