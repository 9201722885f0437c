#pragma once

// Damaged variants of a valid file, derived in memory: truncations, bit flips of the fixed
// header, seeded random flips and boundary values in every numeric field.

#include "support/CorpusFixtures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZentabTest {

struct SDerivedCase {
    std::string label; ///< how the case was made, for failure messages
    std::vector<uint8_t> bytes;
};

/// Every truncation to 0..63 bytes, 32 evenly spaced cuts, every bit flip of the header,
/// 64 seeded random flips (1 to 8 bits each, anywhere), and 0, 1, -1, 0x7FFFFFFF and
/// 0x80000000 in every 32-bit word (0, 1, 0xFFFF, 0x7FFF and 0x8000 in every 16-bit field).
std::vector<SDerivedCase> DeriveCases(const SCorpusFixture& fixture);

/// The outcome of reading one case, and whether it keeps the promises of a reader: read, or
/// refused with a reason; within the heap bound.
struct SCaseOutcome {
    bool read = false;
    std::string reason;
    int64_t peakHeap = 0;
    int64_t heapBound = 0;
    std::string broken; ///< any other promise of the reader that the result breaks
};

/// Checks outcomes; returns a description of the first few broken promises, empty if none.
class CCaseChecker {
public:
    void Check(const SCorpusFixture& fixture, const SDerivedCase& derived,
               const SCaseOutcome& outcome);
    const std::string& Failures() const { return failures_; }
    int Cases() const { return cases_; }
    int Refused() const { return refused_; }

private:
    std::string failures_;
    int failureCount_ = 0;
    int cases_ = 0;
    int refused_ = 0;
};

} // namespace ZentabTest
