/*
 * Turns one valid file into a list of damaged copies and keeps score of how a reader copes with
 * them. DeriveCases works in memory and depends only on the fixture, so the same fixture gives the
 * same cases in the same order. The caller reads each case and passes the outcome to CCaseChecker,
 * which gathers the counts and a text of failures.
 */
#include "support/DerivedCases.h"

#include <random>

namespace ZentabTest {

namespace {

// Writes the low byte first, so 0x80000000 becomes 00 00 00 80. Bytes beyond the end are dropped,
// which keeps the file at its size.
void PutLe(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, int width) {
    for (int i = 0; i < width && offset + static_cast<size_t>(i) < bytes.size(); ++i) {
        bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// An FNV-1a hash, written out because std::hash may differ between standard libraries and the
// random flips should be repeatable from the name.
uint32_t Seed(const std::string& name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    return h;
}

} // namespace

std::vector<SDerivedCase> DeriveCases(const SCorpusFixture& fixture) {
    const std::vector<uint8_t>& valid = fixture.bytes;
    const size_t size = valid.size();
    std::vector<SDerivedCase> cases;
    const auto cut = [&](size_t length, const std::string& label) {
        cases.push_back({label, std::vector<uint8_t>(valid.begin(),
                                                     valid.begin() + static_cast<long>(length))});
    };
    for (size_t n = 0; n < 64 && n < size; ++n) {
        cut(n, "truncated to " + std::to_string(n) + " bytes");
    }
    for (size_t k = 1; k <= 32; ++k) {
        // Multiplying before dividing spreads the cuts over the file: 100 bytes are cut at 3, 6, 9
        // and so on up to 96.
        cut(size * k / 33, "cut " + std::to_string(k) + "/33 at " + std::to_string(size * k / 33));
    }
    for (size_t bit = 0; bit < fixture.headerSize * 8 && bit / 8 < size; ++bit) {
        SDerivedCase c{"header bit " + std::to_string(bit) + " flipped", valid};
        c.bytes[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        cases.push_back(std::move(c));
    }
    std::mt19937 random(Seed(fixture.name));
    for (int i = 0; i < 64 && size > 0; ++i) {
        SDerivedCase c{"random flips #" + std::to_string(i) + ":", valid};
        const int flips = 1 + i % 8;
        for (int f = 0; f < flips; ++f) {
            // The remainder is taken directly because the output of mt19937 is fixed by the
            // standard, while that of the library's distributions is not.
            const size_t bit = random() % (size * 8);
            c.bytes[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            c.label += " " + std::to_string(bit);
        }
        cases.push_back(std::move(c));
    }
    for (size_t at : fixture.wordOffsets) {
        for (uint32_t value : {0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u}) {
            SDerivedCase c{"word at " + std::to_string(at) + " = " + std::to_string(value), valid};
            PutLe(c.bytes, at, value, 4);
            cases.push_back(std::move(c));
        }
    }
    for (size_t at : fixture.word16Offsets) {
        for (uint32_t value : {0u, 1u, 0xFFFFu, 0x7FFFu, 0x8000u}) {
            SDerivedCase c{"field at " + std::to_string(at) + " = " + std::to_string(value), valid};
            PutLe(c.bytes, at, value, 2);
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

void CCaseChecker::Check(const SCorpusFixture& fixture, const SDerivedCase& derived,
                         const SCaseOutcome& outcome) {
    ++cases_;
    std::string broken;
    if (!outcome.read) {
        ++refused_;
        if (outcome.reason.empty()) {
            broken = "refused without a reason";
        }
    }
    if (!outcome.broken.empty()) {
        broken += (broken.empty() ? "" : "; ") + outcome.broken;
    }
    if (outcome.peakHeap > outcome.heapBound) {
        broken += (broken.empty() ? "" : "; ") + std::string("peak heap ") +
                  std::to_string(outcome.peakHeap) + " > bound " +
                  std::to_string(outcome.heapBound);
    }
    if (broken.empty()) {
        return;
    }
    // Failures beyond the tenth are counted but not described, which keeps the message short.
    if (++failureCount_ <= 10) {
        failures_ += fixture.name + ", " + derived.label + ": " + broken + "\n";
    }
}

} // namespace ZentabTest
