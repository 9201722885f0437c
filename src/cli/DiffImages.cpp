/*
 * Makes a folder that shows a library comparison in a browser. WriteDiffImages writes a PNG for
 * each object with changed pixels and records the size to show it at, then PageText builds the
 * index from those sizes and the diff lines. The index comes last, so a picture that fails ends
 * the run before the page is written, while the pictures already written stay.
 */
#include "DiffImages.h"

#include "CommandPrefix.h"
#include "PngWriter.h"

#include "basic/CSafeFileWriter.h"
#include "basic/SystemFile.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

namespace ZentabCli {

namespace {

/// The opaque picture as the RGB bytes WritePng takes.
std::vector<uint8_t> RgbBytes(const EditorBrin::SRgbaPicture& picture) {
    // Alpha is dropped and the pixel order kept. Three bytes a pixel must agree with the channel
    // count of 3 passed to WritePng.
    std::vector<uint8_t> bytes;
    bytes.reserve(picture.pixels.size() * 3);
    for (const Graphics::SRgba& pixel : picture.pixels) {
        bytes.insert(bytes.end(), {pixel.r, pixel.g, pixel.b});
    }
    return bytes;
}

/// The width and height a picture is shown at: small ones larger, at most 8 times, so that a
/// few changed pixels can be seen.
std::pair<int, int> ShownSize(const EditorBrin::SRgbaPicture& picture) {
    // Three images stand side by side, so a third of the width is one of them. A 48 x 16 picture
    // has side 16; 192 / 16 is 12, clamped to 8, so it is shown at 384 x 128. Above side 192 the
    // division gives 0 and the clamp raises it to 1. The 1 in the maximum prevents a division by
    // zero for an empty picture.
    const int side = std::max({picture.width / 3, picture.height, 1});
    const int zoom = std::clamp(192 / side, 1, 8);
    return {picture.width * zoom, picture.height * zoom};
}

std::string PageText(const EditorBrin::SLibraryDiff& diff, const std::string& oldPath,
                     const std::string& newPath,
                     const std::map<uint32_t, std::pair<int, int>>& sizes) {
    const std::string title = "zentab diff " + HtmlEscape(oldPath) + " " + HtmlEscape(newPath);
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>" +
                       title +
                       "</title>\n<style>\nbody { font-family: sans-serif; }\n"
                       "img { image-rendering: pixelated; border: 1px solid #888; }\n"
                       "pre { background: #f4f4f4; padding: 0.5em; }\n</style>\n</head>\n<body>\n"
                       "<h1>" +
                       title +
                       "</h1>\n<p>Each picture shows the old image, the new one and "
                       "their difference (changed pixels in magenta).</p>\n";
    page += "<ul id=\"changed\">\n";
    for (const uint32_t handle : diff.pixelsChanged) {
        const std::string name = std::to_string(handle);
        // at() throws for a handle without an entry, so the caller must have recorded a size for
        // every handle in pixelsChanged.
        const std::pair<int, int> size = sizes.at(handle);
        // The image source is a bare file name, so the folder can be moved as a whole. It must
        // match the name WriteDiffImages gives the PNG.
        page += "<li id=\"object-" + name + "\">\n<h2>Object " + name + "</h2>\n<img src=\"" +
                name + ".png\" width=\"" + std::to_string(size.first) + "\" height=\"" +
                std::to_string(size.second) + "\" alt=\"object " + name +
                ": old, new, difference\">\n<pre>";
        for (const EditorBrin::SDiffLine& line : diff.lines) {
            // A texture line can carry the same number as this object, so texture parts are left
            // out here. They still appear in the full list below.
            if (line.part != EditorBrin::EDiffPart::Textures &&
                line.part != EditorBrin::EDiffPart::Texture && line.handle == handle) {
                page += HtmlEscape(line.text) + "\n";
            }
        }
        page += "</pre>\n</li>\n";
    }
    page += "</ul>\n<h2>All changes</h2>\n<pre id=\"lines\">";
    for (const EditorBrin::SDiffLine& line : diff.lines) {
        page += HtmlEscape(line.text) + "\n";
    }
    page += "</pre>\n</body>\n</html>\n";
    return page;
}

} // namespace

std::string HtmlEscape(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    // The input is read once and the output is not scanned again, so the ampersand of an inserted
    // reference is not escaped a second time. With both kinds of quotes replaced, the result also
    // fits inside an attribute.
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool WriteDiffImages(const std::string& directory, const EditorBrin::SLibraryDiff& diff,
                     const EditorBrin::CGfxBuilder& before, const EditorBrin::CGfxBuilder& after,
                     EditorBrin::ELibraryKind kind, const std::string& oldPath,
                     const std::string& newPath, std::ostream& err) {
    const std::string prefix = CommandPrefix("diff");
    std::error_code error;
    // A directory that already exists is no error. The error_code overload reports a failure
    // without throwing, so it can be told on err.
    std::filesystem::create_directories(Basic::FsPath(directory), error);
    if (error) {
        err << prefix << "cannot make the directory '" << directory << "': " << error.message()
            << "\n";
        return false;
    }
    std::map<uint32_t, std::pair<int, int>> sizes;
    for (const uint32_t handle : diff.pixelsChanged) {
        const EditorBrin::SRgbaPicture picture =
            EditorBrin::ComposeDiffPicture(EditorBrin::ObjectPicture(before, kind, handle),
                                           EditorBrin::ObjectPicture(after, kind, handle));
        const std::string path = directory + "/" + std::to_string(handle) + ".png";
        Basic::CCharString reason;
        // The temporary vector from RgbBytes lives until this whole condition has been evaluated,
        // so the pointer stays valid during the call.
        if (!WritePng(path.c_str(), picture.width, picture.height, 3, RgbBytes(picture).data(),
                      &reason)) {
            err << prefix << "cannot write '" << path << "': " << reason.GetText() << "\n";
            return false;
        }
        sizes[handle] = ShownSize(picture);
    }
    const std::string page = PageText(diff, oldPath, newPath, sizes);
    const std::string path = directory + "/index.html";
    Basic::CSafeFileWriter writer;
    Basic::CCharString reason;
    if (!writer.Open(path.c_str(), &reason)) {
        err << prefix << "cannot write '" << path << "': " << reason.GetText() << "\n";
        return false;
    }
    if (!writer.GetStream().Write(page.data(), page.size())) {
        // After a failed write the file must not be committed, so the writer is abandoned before
        // the return.
        writer.Abandon();
        err << prefix << "cannot write '" << path << "'\n";
        return false;
    }
    // Commit can fail too, so success is reported only after it.
    if (!writer.Commit(&reason)) {
        err << prefix << "cannot write '" << path << "': " << reason.GetText() << "\n";
        return false;
    }
    return true;
}

} // namespace ZentabCli
