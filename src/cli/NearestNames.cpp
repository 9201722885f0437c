#include "NearestNames.h"

#include <algorithm>
#include <limits>

namespace ZentabCli {

namespace {

/// More slips than this and a guess is more confusing than no guess.
constexpr size_t kMostSlips = 2;

/// The least number of slips that turn a into b; a swap of neighbours counts as one.
size_t SlipDistance(const std::string& a, const std::string& b) {
    const size_t width = b.size() + 1;
    std::vector<size_t> d((a.size() + 1) * width);
    const auto at = [&d, width](size_t i, size_t j) -> size_t& { return d[i * width + j]; };
    for (size_t i = 0; i <= a.size(); ++i) {
        at(i, 0) = i;
    }
    for (size_t j = 0; j <= b.size(); ++j) {
        at(0, j) = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + changed});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
            }
        }
    }
    return at(a.size(), b.size());
}

} // namespace

std::vector<std::string> NearestNames(const std::string& word,
                                      const std::vector<std::string>& candidates) {
    size_t best = std::numeric_limits<size_t>::max();
    std::vector<std::string> nearest;
    for (const std::string& candidate : candidates) {
        const size_t distance = SlipDistance(word, candidate);
        // A guess that replaces the whole word is no guess.
        if (distance > kMostSlips || distance >= candidate.size() || distance > best) {
            continue;
        }
        if (distance < best) {
            best = distance;
            nearest.clear();
        }
        nearest.push_back(candidate);
    }
    return nearest;
}

} // namespace ZentabCli
