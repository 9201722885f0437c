/*
 * Walks the text once and picks the output for each position by its first byte: printable ASCII is
 * copied, other ASCII is escaped, and the rest goes through Utf8Length. That check decides whether
 * a whole sequence is copied or a single byte is escaped. Each branch moves the index by just what
 * it consumed.
 */
#include "basic/PrintableText.h"

#include <cstdint>

namespace Basic {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendByteEscape(std::string& out, uint8_t byte) {
    out += "\\x";
    // High half first: 0x1B gives '1', then 'b'.
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

/// The length of the valid UTF-8 sequence at text[i] (shortest form, no surrogates, at most
/// U+10FFFF); 0 when none starts there.
size_t Utf8Length(std::string_view text, size_t i) {
    const auto at = [&text](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = at(i);
    size_t length = 0;
    // Bounds of the second byte, narrowed below for the leads where the full range would admit bad
    // code points.
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    // 0x80..0xBF only continue a sequence, and 0xC0 and 0xC1 could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would
        // encode a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would
        // pass U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off by the end of the text is refused before
    // its second byte is read.
    if (i + length > text.size() || at(i + 1) < low || at(i + 1) > high) {
        return 0;
    }
    for (size_t k = i + 2; k < i + length; ++k) {
        if (at(k) < 0x80 || at(k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        if (byte < 0x80) {
            switch (byte) {
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                AppendByteEscape(out, byte);
            }
            ++i;
            continue;
        }
        const size_t length = Utf8Length(text, i);
        if (length == 0) {
            // Only this byte is given up and the scan resumes at the next: 0xE2 followed by "A"
            // gives "\xe2A".
            AppendByteEscape(out, byte);
            ++i;
        } else if (length == 2 && byte == 0xC2 && static_cast<uint8_t>(text[i + 1]) < 0xA0) {
            // U+0080..U+009F: terminals take some of them (CSI) as commands.
            out += "\\u00";
            out += kHex[static_cast<uint8_t>(text[i + 1]) >> 4];
            out += kHex[static_cast<uint8_t>(text[i + 1]) & 0xF];
            i += 2;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

} // namespace Basic
