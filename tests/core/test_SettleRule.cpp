// The settle rule of every watch: which changes concern the sources, and when a run of them
// counts as done. Times are given, not waited for.

#include "basic/Directory.h"
#include "basic/SettleRule.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Basic::CSettleClock;
using Basic::SDirectoryChange;
using EKind = SDirectoryChange::EKind;
using std::chrono::milliseconds;

bool IsTga(const char* name) {
    return Basic::MatchesPattern(name, "*.tga");
}

SDirectoryChange Change(EKind kind, const char* path, const char* oldPath = "",
                        bool isDirectory = false) {
    SDirectoryChange change;
    change.kind = kind;
    change.path = path;
    change.oldPath = oldPath;
    change.isDirectory = isDirectory;
    return change;
}

struct SConcernCase {
    const char* what;
    SDirectoryChange change;
    bool concerns;
};

void PrintTo(const SConcernCase& c, std::ostream* out) {
    *out << c.what;
}

class SettleRuleConcerns : public testing::TestWithParam<SConcernCase> {};

TEST_P(SettleRuleConcerns, OnlyWhatABuildReads) {
    const SConcernCase& c = GetParam();
    EXPECT_EQ(Basic::ConcernsSources(c.change, IsTga), c.concerns) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    SettleRule, SettleRuleConcerns,
    testing::Values(
        SConcernCase{"a source written", Change(EKind::Changed, "src/1.tga"), true},
        SConcernCase{"its name in other letter case", Change(EKind::Added, "src/a/1.TGA"), true},
        SConcernCase{"a note beside the sources", Change(EKind::Changed, "src/notes.txt"), false},
        SConcernCase{"an editor's backup", Change(EKind::Added, "src/1.tga~"), false},
        SConcernCase{"only the last part of the path counts",
                     Change(EKind::Changed, "src/x.tga/notes.txt"), false},
        SConcernCase{"a temporary file renamed to a source",
                     Change(EKind::Renamed, "src/1.tga", "src/~1.tmp"), true},
        SConcernCase{"a source renamed out of the pattern",
                     Change(EKind::Renamed, "src/1.bak", "src/1.tga"), true},
        SConcernCase{"a directory, whatever its name",
                     Change(EKind::Removed, "src/notes.txt", "", true), true},
        SConcernCase{"changes the system lost", Change(EKind::Lost, ""), true}),
    [](const testing::TestParamInfo<SConcernCase>& param) {
        std::string name;
        for (const char c : std::string(param.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : "_";
        }
        return name;
    });

const CSettleClock::Clock::time_point kStart{};

TEST(SettleRule, NothingWaitsUntilAChangeCame) {
    const CSettleClock clock(milliseconds(200));
    EXPECT_FALSE(clock.Pending());
    EXPECT_FALSE(clock.Settled(kStart + milliseconds(10000)));
    EXPECT_FALSE(clock.Left(kStart).has_value());
}

TEST(SettleRule, EveryChangeStartsTheQuietTimeAgain) {
    CSettleClock clock(milliseconds(200));
    clock.Note(kStart);
    EXPECT_TRUE(clock.Pending());
    EXPECT_EQ(clock.Left(kStart), milliseconds(200));
    EXPECT_EQ(clock.Left(kStart + milliseconds(150)), milliseconds(50));
    // The second step of a save in two parts, within the quiet time.
    clock.Note(kStart + milliseconds(150));
    EXPECT_FALSE(clock.Settled(kStart + milliseconds(200)));
    EXPECT_FALSE(clock.Settled(kStart + milliseconds(349)));
    EXPECT_TRUE(clock.Settled(kStart + milliseconds(350)));
    EXPECT_EQ(clock.Left(kStart + milliseconds(400)), milliseconds(0));
    // A change noted late for an earlier time does not shorten the wait.
    clock.Note(kStart + milliseconds(10));
    EXPECT_FALSE(clock.Settled(kStart + milliseconds(349)));
    clock.Clear();
    EXPECT_FALSE(clock.Pending());
    EXPECT_FALSE(clock.Settled(kStart + milliseconds(10000)));
}

TEST(SettleRule, WhatLeftIsRoundedUpSoThatAWaitDoesNotEndEarly) {
    CSettleClock clock(milliseconds(200));
    clock.Note(kStart);
    EXPECT_EQ(clock.Left(kStart + std::chrono::microseconds(199500)), milliseconds(1));
}

// A paint program's save: a temporary file written (no source), then renamed over the name.
// The temporary file starts no wait; the rename starts one, and it settles once.
TEST(SettleRule, ASaveThroughATemporaryFileSettlesOnce) {
    CSettleClock clock(milliseconds(200));
    EXPECT_FALSE(clock.Note(
        {Change(EKind::Added, "src/~1.tmp"), Change(EKind::Changed, "src/~1.tmp")}, IsTga, kStart));
    EXPECT_FALSE(clock.Pending());
    EXPECT_TRUE(clock.Note({Change(EKind::Renamed, "src/1.tga", "src/~1.tmp")}, IsTga,
                           kStart + milliseconds(5)));
    EXPECT_FALSE(clock.Settled(kStart + milliseconds(204)));
    EXPECT_TRUE(clock.Settled(kStart + milliseconds(205)));
    // Nothing after the rename: nothing waits once it was taken.
    clock.Clear();
    EXPECT_FALSE(
        clock.Note({Change(EKind::Removed, "src/~1.tmp")}, IsTga, kStart + milliseconds(300)));
    EXPECT_FALSE(clock.Pending());
}

TEST(SettleRule, TheDefaultQuietTimeIsTheOneForEveryWatch) {
    EXPECT_EQ(CSettleClock().Settle(), Basic::kDefaultSettle);
    EXPECT_EQ(Basic::kDefaultSettle, milliseconds(200));
}

} // namespace
