#include "Commands.h"
#include "PngWriter.h"

#include "editor/SourceFormats.h"
#include "graphics/CCanvas.h"
#include "graphics/PixelLayout.h"
#include "graphics/SourceRows.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <system_error>

namespace ZentabCli {

namespace {

struct SConvertOptions {
    std::string image;
    std::string output;
    std::string format = "16-alpha";
};

struct SFormat {
    int32_t code;                  ///< target format of the readers
    Graphics::EPixelLayout layout; ///< how the canvas's pixels are decoded
    int channels;                  ///< 4 with alpha, 3 without
};

const std::map<std::string, SFormat>& Formats() {
    static const std::map<std::string, SFormat> formats = {
        {"16-alpha", {Graphics::CF_16_ALPHA, Graphics::EPixelLayout::A4R4G4B4, 4}},
        {"16-opaque", {Graphics::CF_16_OPAQUE, Graphics::EPixelLayout::R5G6B5, 3}},
        {"32-alpha", {Graphics::CF_32_ALPHA, Graphics::EPixelLayout::ARGB32, 4}},
        {"32-opaque", {Graphics::CF_32_OPAQUE, Graphics::EPixelLayout::ARGB32, 3}},
    };
    return formats;
}

int Convert(const SConvertOptions& options, bool formatGiven, SCommandContext& context) {
    std::error_code ec;
    if (std::filesystem::equivalent(options.image, options.output, ec)) {
        context.err << "zentab: the PNG would replace the source image '" << options.image << "'\n";
        return 2;
    }
    // By the extension; any other is read as TGA.
    const EditorBrin::SSourceFormat* found =
        EditorBrin::FindSourceFormatOfPath(options.image.c_str());
    const EditorBrin::SSourceFormat& source =
        found ? *found : EditorBrin::SourceFormatOf(EditorBrin::IMAGE_KIND_TGA);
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
    if (!source.read(options.image.c_str(), canvas, format.code, info, reason)) {
        context.err << "zentab: cannot read '" << options.image << "': " << reason.GetText()
                    << "\n";
        return 1;
    }

    const int width = canvas.GetWidth();
    const int height = canvas.GetHeight();
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    const int bytesPerPixel = Graphics::BytesPerPixel(format.layout);
    std::unique_ptr<uint8_t[]> rgba(new (std::nothrow)
                                        uint8_t[pixelCount * static_cast<size_t>(format.channels)]);
    if (!rgba) {
        context.err << "zentab: cannot convert '" << options.image << "': not enough memory\n";
        return 1;
    }
    // The texels are decoded as the texture view shows them; a 32-bit canvas is decoded
    // from its four bytes as stored (B, G, R, A), so what the build will see is what appears.
    const uint8_t* texel = canvas.Lock();
    uint8_t* out = rgba.get();
    bool anyVisible = false;
    for (size_t i = 0; i < pixelCount; ++i, texel += bytesPerPixel) {
        const Graphics::SRgba c = Graphics::DecodeTexel(format.layout, texel);
        *out++ = c.r;
        *out++ = c.g;
        *out++ = c.b;
        if (format.channels == 4) {
            *out++ = c.a;
        }
        anyVisible = anyVisible || c.a != 0;
    }
    canvas.Unlock();
    if (format.channels == 4 && pixelCount > 0 && !anyVisible) {
        // Sources without alpha (16- and 24-bit TGA) read into 16-alpha are invisible to
        // the build's analysis; say so rather than leave the artist puzzling over it.
        context.err << "zentab: note: every pixel of '" << options.image
                    << "' has alpha 0 in this format\n";
    }

    if (!WritePng(options.output.c_str(), width, height, format.channels, rgba.get(), &reason)) {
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
        "convert", "Reads one source image as a build reads it and writes it as a PNG");
    std::string extensions;
    for (const EditorBrin::SSourceFormat& format : EditorBrin::SourceFormats()) {
        extensions += std::string(extensions.empty() ? "" : ", ") + format.Extension();
    }
    cmd->add_option("image", options->image,
                    "Source image, read by its extension (" + extensions + "; any other as TGA)")
        ->required();
    cmd->add_option("output", options->output, "PNG file to write")->required();
    CLI::Option* formatOption =
        cmd->add_option("--format", options->format,
                        "canvas format the image is read into (KTR images are always 16-alpha)")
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
