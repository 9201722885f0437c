/*
 * Groups equal images by hashing each one and confirming every hash match byte for byte. Only the
 * first image of a group enters the table, so each result points straight at a first image and
 * never at another duplicate.
 */
#include "editor/IdenticalImages.h"

#include <cstring>
#include <unordered_map>

namespace EditorBrin {

namespace {

uint64_t Fingerprint(const Graphics::CCanvas& canvas) {
    uint64_t hash = 1469598103934665603ULL;
    // The order of the mixed words matters, so the same words in another order normally give
    // another hash.
    const auto mix = [&hash](uint64_t v) { hash = (hash ^ v) * 1099511628211ULL; };
    mix(static_cast<uint32_t>(canvas.GetWidth()));
    mix(static_cast<uint32_t>(canvas.GetHeight()));
    mix(static_cast<uint32_t>(canvas.GetBitsPerPixel()));
    const uint8_t* p = canvas.GetPixels();
    const size_t size =
        static_cast<size_t>(canvas.GetPitch()) * static_cast<size_t>(canvas.GetHeight());
    size_t i = 0;
    // Whole words first for speed; memcpy reads them without needing p + i to be aligned.
    for (; i + 8 <= size; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p + i, 8);
        mix(word);
    }
    for (; i < size; ++i) {
        mix(p[i]);
    }
    return hash;
}

bool SamePixels(const Graphics::CCanvas& a, const Graphics::CCanvas& b) {
    // Sizes and depth come first, as memcmp reads a's byte count from both buffers.
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetBitsPerPixel() == b.GetBitsPerPixel() &&
           std::memcmp(a.GetPixels(), b.GetPixels(),
                       static_cast<size_t>(a.GetPitch()) * static_cast<size_t>(a.GetHeight())) == 0;
}

} // namespace

std::vector<int32_t> FindIdenticalImages(const std::vector<const Graphics::CCanvas*>& canvases) {
    std::vector<int32_t> first(canvases.size());
    // A multimap, because different images may share a fingerprint and each must stay findable.
    std::unordered_multimap<uint64_t, int32_t> seen;
    seen.reserve(canvases.size());
    for (size_t i = 0; i < canvases.size(); ++i) {
        // The default answer is the image itself: canvases A, B, A give 0, 1, 0.
        first[i] = static_cast<int32_t>(i);
        const Graphics::CCanvas& canvas = *canvases[i];
        if (canvas.GetWidth() <= 0 || canvas.GetHeight() <= 0 || canvas.GetPixels() == nullptr) {
            continue;
        }
        const uint64_t key = Fingerprint(canvas);
        const auto [begin, end] = seen.equal_range(key);
        bool found = false;
        for (auto it = begin; it != end && !found; ++it) {
            if (SamePixels(*canvases[static_cast<size_t>(it->second)], canvas)) {
                first[i] = it->second;
                found = true;
            }
        }
        if (!found) {
            seen.emplace(key, static_cast<int32_t>(i));
        }
    }
    return first;
}

} // namespace EditorBrin
