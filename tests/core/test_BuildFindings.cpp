// The findings of builds with known problems: one record per problem, with the code, the
// severity, the source and the handle that a report or a script reads; the log printing
// exactly the printed ones, and the counters counting all of them.

#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/BuildDriver.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryConstants.h"
#include "gfx/CAnimation.h"
#include "gfx/CSprite.h"

#include "support/ImageFiles.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using EditorBrin::SBuildFinding;
using ZentabTest::CTempDir;

constexpr uint32_t kOpaque = 0xFF808080u;

/// One finding as a report would show it: the source relative to the source directory
/// ("." for the directory itself), and "-" for no handle or frame.
struct SRow {
    std::string code;
    std::string severity;
    std::string path;
    std::string handle = "-";
    std::string frame = "-";
    uint64_t count = 1;
    bool printed = true;

    bool operator==(const SRow&) const = default;
    auto operator<=>(const SRow&) const = default;
};

void PrintTo(const SRow& row, std::ostream* os) {
    *os << row.code << " " << row.severity << " '" << row.path << "' handle " << row.handle
        << " frame " << row.frame << " count " << row.count << (row.printed ? "" : " (unprinted)");
}

/// Throws std::bad_alloc at the first step of the packing stage.
class CFailingProgress : public EditorBrin::AProgressSink {
public:
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void Step() override {
        if (armed_) {
            throw std::bad_alloc();
        }
    }
    void ShowStage(const char* text) override {
        armed_ = armed_ || std::string(text) == "Building Textures...";
    }

private:
    bool armed_ = false;
};

class CFindingsBuild {
public:
    explicit CFindingsBuild(EditorBrin::ELibraryKind kind = EditorBrin::ELibraryKind::Interface)
        : kind_(kind) {}

    void Source(const std::string& name, int w = 4, int h = 4, int bitsPerPixel = 32) const {
        sources.Write(name, ZentabTest::MakeTga(w, h, kOpaque, bitsPerPixel));
    }
    /// A 32-bit picture whose header says its first row is the top one.
    void TopDownSource(const std::string& name) const {
        ZentabTest::STgaFields fields;
        fields.width = 2;
        fields.height = 2;
        fields.depth = 32;
        fields.descriptor = 0x20;
        sources.Write(name, ZentabTest::MakeTga(fields, ZentabTest::Bytes(16, 0xFF)));
    }
    void Damage(const std::string& name) const { sources.Write(name, std::string("no image")); }
    void Remove(const std::string& name) const { std::filesystem::remove(sources.File(name)); }

    EditorBrin::SBuildSummary Build(EditorBrin::AProgressSink& progress) {
        EditorBrin::SBuildSettings settings;
        settings.directory = directory.empty() ? sources.Path().string() : directory;
        settings.libraryKind = kind_;
        settings.threads = 2;
        return EditorBrin::GenerateTextures(settings, library, log, progress);
    }
    EditorBrin::SBuildSummary Build() {
        EditorBrin::CNullProgress progress;
        return Build(progress);
    }

    std::vector<SRow> Rows() const {
        const std::string root = sources.Path().string();
        std::vector<SRow> rows;
        for (const SBuildFinding& f : log.GetFindings()) {
            SRow row{EditorBrin::FindingCodeName(f.code),
                     EditorBrin::FindingSeverityName(f.severity), f.path.Str()};
            if (row.path == root) {
                row.path = ".";
            } else if (row.path.rfind(root + "/", 0) == 0) {
                row.path = row.path.substr(root.size() + 1);
            }
            row.handle = f.handle ? std::to_string(*f.handle) : "-";
            row.frame = f.frame ? std::to_string(*f.frame) : "-";
            row.count = f.count;
            row.printed = f.printed;
            rows.push_back(row);
        }
        return rows;
    }

    CTempDir sources;
    std::string directory; ///< built instead of sources when set
    EditorBrin::CGfxBuilder library;
    EditorBrin::CLineLog log;

private:
    EditorBrin::ELibraryKind kind_;
};

struct SFindingsCase {
    const char* name;
    EditorBrin::ELibraryKind kind;
    /// Prepares the sources and the library, and runs the build.
    std::function<EditorBrin::SBuildSummary(CFindingsBuild&)> build;
    std::vector<SRow> expected;
};

void PrintTo(const SFindingsCase& c, std::ostream* os) {
    *os << c.name;
}

class BuildFindings : public testing::TestWithParam<SFindingsCase> {};

TEST_P(BuildFindings, EveryProblemIsOneFindingThatTheLogPrintsOrKeepsOut) {
    CFindingsBuild build(GetParam().kind);
    const EditorBrin::SBuildSummary summary = GetParam().build(build);

    std::vector<SRow> rows = build.Rows();
    std::vector<SRow> expected = GetParam().expected;
    std::sort(rows.begin(), rows.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);

    // The printed findings are the log's lines, in their order; the others are not in it.
    const auto& lines = build.log.GetLines();
    auto line = lines.begin();
    for (const SBuildFinding& f : build.log.GetFindings()) {
        if (f.printed) {
            line = std::find(line, lines.end(), f.text);
            ASSERT_NE(line, lines.end()) << f.text.Str();
            ++line;
        } else {
            EXPECT_EQ(std::find(lines.begin(), lines.end(), f.text), lines.end()) << f.text.Str();
        }
    }
    const auto counted = [&](const char* severity) {
        return std::count_if(expected.begin(), expected.end(),
                             [&](const SRow& r) { return r.severity == severity; });
    };
    EXPECT_EQ(summary.warnings, counted("warning"));
    EXPECT_EQ(summary.errors, counted("error"));
}

/// A library from a first build, then a rebuild from changed sources meeting every problem
/// an interface build reports.
EditorBrin::SBuildSummary InterfaceRebuild(CFindingsBuild& b) {
    for (const char* name : {"1.tga", "2.tga", "3a3_0.tga", "3a3_2.tga"}) {
        b.Source(name);
    }
    b.Build();
    b.Damage("1.tga");
    b.Remove("2.tga");
    b.Remove("3a3_0.tga");
    auto empty = std::make_unique<GfxBrin::CInterfaceSprite>();
    empty->SetHandle(4);
    b.library.AddObject(std::move(empty));
    auto gaps = std::make_unique<GfxBrin::CInterfaceAnimation>();
    gaps->SetHandle(30);
    gaps->AddEmptyImages(150);
    b.library.AddObject(std::move(gaps));

    b.Source("5.tga", 300, 10);
    b.Source("6.tga", 4, 4, 24);
    b.TopDownSource("7.tga");
    b.Source("8.tga", 3, 3);
    b.Source("8-copy.tga", 5, 5);
    b.Source("9a1_0.tga", 3, 3);
    b.Source("9a1_0-b.tga", 5, 5);
    b.Damage("11.tga");
    b.Source("12a20000_0.tga");
    b.Source("13a2_5.tga");
    b.Source("99999999999.tga");
    b.Source("20000.tga");
    return b.Build();
}

/// A 24-bit source is visible in a 32-bit build, where it stays opaque.
EditorBrin::SBuildSummary ThirtyTwoBitBuild(CFindingsBuild& b) {
    b.library.Set32Bit();
    b.Source("1.tga", 4, 4, 24);
    return b.Build();
}

/// Two pictures of one large image; 24-bit sources are what large images are made of.
EditorBrin::SBuildSummary LargeImageBuild(CFindingsBuild& b) {
    b.Source("1.tga", 300, 10, 24);
    b.Source("1-b.tga", 280, 10, 24);
    b.TopDownSource("2.tga");
    return b.Build();
}

EditorBrin::SBuildSummary MissingDirectory(CFindingsBuild& b) {
    b.directory = b.sources.File("gone");
    return b.Build();
}

EditorBrin::SBuildSummary StoppedBuild(CFindingsBuild& b) {
    b.Source("1.tga");
    CFailingProgress failing;
    return b.Build(failing);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, BuildFindings,
    testing::Values(
        SFindingsCase{"InterfaceRebuild",
                      EditorBrin::ELibraryKind::Interface,
                      InterfaceRebuild,
                      {
                          {"handle-missing", "note", "", "2"},
                          {"handle-missing", "note", "", "4"},
                          {"handle-missing", "note", "", "10"},
                          {"handle-missing", "note", "", "14", "-", 19986},
                          {"image-unreadable-kept", "error", "1.tga", "1"},
                          {"image-unreadable", "error", "11.tga", "11"},
                          {"frame-limit", "error", "12a20000_0.tga", "12", "0"},
                          {"frame-out-of-range", "error", "13a2_5.tga", "13", "5"},
                          {"image-too-big", "error", "5.tga", "5"},
                          {"image-invisible", "warning", "6.tga", "6", "-", 1, false},
                          {"image-flipped", "warning", "7.tga", "7", "-", 1, false},
                          {"handle-overflow", "error", "99999999999.tga"},
                          {"source-duplicate", "warning", "8.tga", "8", "-", 1, false},
                          {"source-duplicate", "warning", "9a1_0.tga", "9", "0", 1, false},
                          {"sprite-lost", "warning", "", "2"},
                          {"frame-lost", "warning", "", "3", "0"},
                          {"frame-missing", "warning", "", "3", "1"},
                          {"sprite-empty", "warning", "", "4"},
                          {"frame-missing", "warning", "", "30", "0", 150},
                      }},
        SFindingsCase{"ThirtyTwoBit", EditorBrin::ELibraryKind::Interface, ThirtyTwoBitBuild, {}},
        SFindingsCase{"LargeImage",
                      EditorBrin::ELibraryKind::LargeImage,
                      LargeImageBuild,
                      {
                          {"source-duplicate", "warning", "1.tga", "1", "-", 1, false},
                          {"image-flipped", "warning", "2.tga", "2", "-", 1, false},
                      }},
        SFindingsCase{"MissingDirectory",
                      EditorBrin::ELibraryKind::Interface,
                      MissingDirectory,
                      {{"directory-unlistable", "error", "gone"}}},
        SFindingsCase{"Stopped",
                      EditorBrin::ELibraryKind::Interface,
                      StoppedBuild,
                      {{"build-stopped", "error", ""}}}),
    [](const testing::TestParamInfo<SFindingsCase>& param) { return param.param.name; });

} // namespace
