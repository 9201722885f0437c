#include "Commands.h"
#include "OutputGuard.h"
#include "PngWriter.h"

#include "basic/CSafeFileWriter.h"
#include "basic/SystemFile.h"
#include "editor/SourceFormats.h"
#include "graphics/CCanvas.h"
#include "graphics/PixelFormat.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>

namespace ZentabCli {

namespace {

struct SConvertOptions {
    std::string image;
    std::string output;
    std::string format = "16-alpha";
    bool force = false; ///< may replace a file that is no PNG
};

struct SFormat {
    Graphics::EPixelFormat target; ///< of the readers
    Graphics::EPixelFormat view;   ///< how the build's textures will show the canvas's pixels
    int channels;                  ///< 4 with alpha, 3 without
};

// Textures of a 32-bit library are read as bytes B, G, R, A whatever their sources gave, so a
// 32-bit canvas is shown that way too: what the build will see is what appears.
const std::map<std::string, SFormat>& Formats() {
    static const std::map<std::string, SFormat> formats = {
        {"16-alpha", {Graphics::EPixelFormat::A4R4G4B4, Graphics::EPixelFormat::A4R4G4B4, 4}},
        {"16-opaque", {Graphics::EPixelFormat::R5G6B5, Graphics::EPixelFormat::R5G6B5, 3}},
        {"32-alpha", {Graphics::EPixelFormat::BytesBGRA, Graphics::EPixelFormat::BytesBGRA, 4}},
        {"32-opaque", {Graphics::EPixelFormat::Bytes0RGB, Graphics::EPixelFormat::BytesBGRA, 3}},
    };
    return formats;
}

int Convert(const SConvertOptions& options, bool formatGiven, SCommandContext& context) {
    std::error_code ec;
    if (std::filesystem::equivalent(Basic::FsPath(options.image), Basic::FsPath(options.output),
                                    ec)) {
        context.err << "zentab: the PNG would replace the source image '" << options.image << "'\n";
        return 2;
    }
    // ---- the output is judged and opened before the image is read: a large image costs
    // its whole decoding ----
    if (const std::optional<std::string> dangling = DanglingLinkRefusal(options.output)) {
        context.err << "zentab: '" << options.output << "' is " << *dangling
                    << "; choose another file for the PNG (nothing was written)\n";
        return 2;
    }
    if (const std::optional<std::string> foreign =
            ForeignFileRefusal(options.output, EOutputKind::Png);
        foreign && !options.force) {
        context.err << "zentab: '" << options.output << "' is " << *foreign
                    << "; --force replaces it with the PNG (nothing was written)\n";
        return 2;
    }
    if (const std::optional<std::string> directory = MissingOutputDirectory(options.output)) {
        context.err << "zentab: the directory '" << *directory << "' for '" << options.output
                    << "' does not exist (nothing was read)\n";
        return 2;
    }
    Basic::CSafeFileWriter writer;
    if (Basic::CCharString why; !writer.Open(options.output.c_str(), &why)) {
        context.err << "zentab: cannot write '" << options.output << "': " << why.GetText()
                    << " (nothing was read)\n";
        return 1;
    }
    // ---- end of the output's checks ----
    // By the extension; any other is read as TGA.
    const EditorBrin::SSourceFormat* found =
        EditorBrin::FindSourceFormatOfPath(options.image.c_str());
    const EditorBrin::SSourceFormat& source =
        found ? *found : EditorBrin::SourceFormatOf(EditorBrin::EImageKind::Tga);
    SFormat format = Formats().at(options.format);
    if (!source.convertsToTarget) {
        // Such an image is always read into 16-bit A4R4G4B4, as the build reads it.
        if (formatGiven && options.format != "16-alpha") {
            context.err << "zentab: note: " << source.name
                        << " images are always read as 16-alpha; --format " << options.format
                        << " is ignored\n";
        }
        format = Formats().at("16-alpha");
    }
    Graphics::CCanvas canvas;
    Basic::CCharString reason;
    EditorBrin::SSourceImageInfo info;
    if (!source.read(options.image.c_str(), canvas, format.target, info, reason)) {
        context.err << "zentab: cannot read '" << options.image << "': " << reason.GetText()
                    << "\n";
        return 1;
    }

    const int width = canvas.GetWidth();
    const int height = canvas.GetHeight();
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::unique_ptr<Graphics::SRgba[]> rgba(new (std::nothrow) Graphics::SRgba[pixelCount]);
    if (!rgba) {
        context.err << "zentab: cannot convert '" << options.image << "': not enough memory\n";
        return 1;
    }
    Graphics::DecodeRow(format.view, canvas.Lock(), pixelCount, rgba.get());
    canvas.Unlock();
    const bool anyVisible = std::any_of(rgba.get(), rgba.get() + pixelCount,
                                        [](const Graphics::SRgba& c) { return c.a != 0; });
    if (format.channels == 3) {
        // Packed in place: each pixel's three bytes lie at or before its own four.
        auto* bytes = reinterpret_cast<uint8_t*>(rgba.get());
        for (size_t i = 0; i < pixelCount; ++i) {
            const Graphics::SRgba c = rgba[i];
            bytes[3 * i] = c.r;
            bytes[3 * i + 1] = c.g;
            bytes[3 * i + 2] = c.b;
        }
    }
    if (format.channels == 4 && pixelCount > 0 && !anyVisible) {
        // Sources without alpha (16- and 24-bit TGA) read into 16-alpha are invisible to
        // the build's analysis; say so rather than leave the artist puzzling over it.
        context.err << "zentab: note: every pixel of '" << options.image
                    << "' has alpha 0 in this format\n";
    }

    if (!WritePng(writer, width, height, format.channels,
                  reinterpret_cast<const uint8_t*>(rgba.get()), &reason)) {
        context.err << "zentab: cannot write '" << options.output << "': " << reason.GetText()
                    << "\n";
        return 1;
    }
    context.out << options.output << ": " << width << " x " << height << " pixels, "
                << (source.convertsToTarget ? options.format
                                            : "16-alpha (" + std::string(source.name) + ")");
    if (source.hasOrigin) {
        context.out << ", origin " << info.originX << ", " << info.originY;
    }
    context.out << "\n";
    return 0;
}

} // namespace

void AddConvertCommand(CLI::App& app, SCommandContext& context) {
    auto options = std::make_shared<SConvertOptions>();
    CLI::App* cmd = app.add_subcommand(
        "convert", "Read one source image as a build reads it and write it as a PNG");
    std::string extensions;
    for (const EditorBrin::SSourceFormat& format : EditorBrin::SourceFormats()) {
        extensions += std::string(extensions.empty() ? "" : ", ") + format.Extension();
    }
    cmd->add_option("image", options->image,
                    "Source image, read by its extension (" + extensions + "; any other as TGA)")
        ->required();
    cmd->add_option("output", options->output, "PNG file to write")->required();
    cmd->add_flag("--force", options->force,
                  "Replace the output even when it is no PNG (a library, a configuration file, "
                  "a source image of another format or any other file); without it such a "
                  "file is refused");
    CLI::Option* formatOption =
        cmd->add_option("--format", options->format,
                        "Canvas format the image is read into (KTR images are always 16-alpha)")
            ->check(CLI::IsMember({"16-alpha", "16-opaque", "32-alpha", "32-opaque"}))
            ->capture_default_str();
    cmd->callback([&context, options, formatOption] {
        const bool formatGiven = formatOption->count() > 0;
        context.action = [&context, options, formatGiven] {
            return Convert(*options, formatGiven, context);
        };
    });
}

} // namespace ZentabCli
