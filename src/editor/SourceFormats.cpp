/*
 * Adapts the TGA, KTR and PNG readers to one pair of signatures and lists them in a table that
 * callers search by kind, name or file extension. A caller takes an entry and calls its probe for
 * the header or its read for the pixels; both fill the same image facts, so the two adapters of a
 * format must agree on them. The table is built on first use and never changes, so references and
 * pointers into it stay valid until the program ends.
 */
#include "editor/SourceFormats.h"

#include "basic/CCharString.h"
#include "graphics/KTRReader.h"
#include "graphics/PNGReader.h"
#include "graphics/PixelFormat.h"
#include "graphics/TGAReader.h"

#include <cstring>
#include <strings.h>

namespace EditorBrin {

namespace {

bool ReadTga(const char* path, Graphics::CCanvas& canvas, Graphics::EPixelFormat format,
             SSourceImageInfo& info, Basic::CCharString& reason) {
    Graphics::STGAInfo tga;
    const bool read = Graphics::LoadTGA(path, canvas, format, &reason, &tga);
    info.depth = tga.depth;
    // Of the TGA depths only 32 bits carry alpha.
    info.hasAlpha = tga.depth == 32;
    // The build turns every TGA's first row into the bottom one.
    info.flipped = tga.topDown;
    return read;
}

bool ProbeTga(const char* path, SSourceHeader& header, Basic::CCharString& reason) {
    Graphics::STGAInfo tga;
    const bool read = Graphics::ProbeTGA(path, tga, &reason);
    header.width = tga.width;
    header.height = tga.height;
    header.info.depth = tga.depth;
    header.info.hasAlpha = tga.depth == 32;
    header.info.flipped = tga.topDown;
    header.complete = tga.pixelsChecked;
    return read;
}

// The target format goes unnamed because KTR pixels are not converted to it, which the table's
// entry states as convertsToTarget = false.
bool ReadKtr(const char* path, Graphics::CCanvas& canvas, Graphics::EPixelFormat,
             SSourceImageInfo& info, Basic::CCharString& reason) {
    info.hasAlpha = true;
    return Graphics::LoadKTR(path, canvas, info.originX, info.originY, &reason);
}

bool ProbeKtr(const char* path, SSourceHeader& header, Basic::CCharString& reason) {
    header.info.hasAlpha = true;
    // Lets LookAt in the lint accept the file on this probe alone, without decoding it.
    header.complete = true;
    return Graphics::ProbeKTR(path, header.width, header.height, &reason);
}

bool ReadPng(const char* path, Graphics::CCanvas& canvas, Graphics::EPixelFormat format,
             SSourceImageInfo& info, Basic::CCharString& reason) {
    // Depth stays 0, so the lint's text says "a source" instead of naming its bits.
    return Graphics::LoadPNG(path, canvas, format, &reason, &info.hasAlpha);
}

bool ProbePng(const char* path, SSourceHeader& header, Basic::CCharString& reason) {
    Graphics::SPNGInfo png;
    const bool read = Graphics::ProbePNG(path, png, &reason);
    // The sides are at most kMaxPngSide once the probe passed.
    header.width = static_cast<int32_t>(png.width);
    header.height = static_cast<int32_t>(png.height);
    header.info.hasAlpha = png.hasAlpha;
    // A damaged PNG shows only while it is decoded.
    header.complete = false;
    return read;
}

} // namespace

const std::vector<SSourceFormat>& SourceFormats() {
    // The rows must follow the values of EImageKind, since SourceFormatOf uses the kind as an
    // index.
    static const std::vector<SSourceFormat> formats = {
        {EImageKind::Tga, "TGA", "*.tga", ReadTga, false, true, ProbeTga},
        {EImageKind::Ktr, "KTR", "*.ktr", ReadKtr, true, false, ProbeKtr},
        {EImageKind::Png, "PNG", "*.png", ReadPng, false, true, ProbePng},
    };
    return formats;
}

const SSourceFormat& SourceFormatOf(EImageKind kind) {
    const std::vector<SSourceFormat>& formats = SourceFormats();
    const auto index = static_cast<size_t>(kind);
    // With three entries, a kind of 3 or more falls back to the TGA entry.
    return index < formats.size() ? formats[index] : formats[static_cast<size_t>(EImageKind::Tga)];
}

const SSourceFormat* FindSourceFormat(const char* name) {
    for (const SSourceFormat& format : SourceFormats()) {
        if (strcasecmp(format.name, name) == 0) {
            return &format;
        }
    }
    return nullptr;
}

const SSourceFormat* FindSourceFormatOfPath(const char* path) {
    const size_t length = std::strlen(path);
    for (const SSourceFormat& format : SourceFormats()) {
        const size_t extension = std::strlen(format.Extension());
        // The length test comes first because the unsigned subtraction would wrap for a shorter
        // path. For "a/B.TGA", 7 - 4 = 3, so ".TGA" is compared with ".tga" and matches.
        if (length >= extension && strcasecmp(path + length - extension, format.Extension()) == 0) {
            return &format;
        }
    }
    return nullptr;
}

} // namespace EditorBrin
