// `zentab lint` notes sources whose files are identical when the configuration packs
// identical images once (aliasidentical: true), and only then.
#include "support/CliProcess.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ZentabTest::CTempDir;
using ZentabTest::MakeTga;
using ZentabTest::RunCliBinary;
using ZentabTest::SCliRun;

// Counts matches by resuming the search one character past the start of the previous one, so
// overlapping matches count too: "aa" occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(LintIdentical, NotesIdenticalSourcesWhenAliased) {
    CTempDir work;
    work.Write("src/1.tga", MakeTga(20, 10, 0xFF336699u));
    work.Write("src/2.tga", MakeTga(20, 10, 0xFF336699u));
    // Same size as the others and one step away in the lowest colour byte (0x98 against 0x99), so
    // a comparison by size or by rough colour would wrongly group it with them.
    work.Write("src/3.tga", MakeTga(20, 10, 0xFF336698u));
    work.Write("src/4.tga", MakeTga(20, 10, 0xFF336699u));
    work.Write("aliased.txt", std::string("aliasidentical: true\n"));
    work.Write("plain.txt", std::string("interface: TGA true\n"));

    const SCliRun aliased = RunCliBinary({"lint", "src", "--config", "aliased.txt"}, work.File(""));
    EXPECT_EQ(aliased.code, 0) << aliased.err;
    // Three sources match but two notes are expected: 1.tga is the one the others are compared to
    // and gets none, while 2.tga and 4.tga get one each.
    EXPECT_EQ(Count(aliased.out, "note source-identical"), 2u) << aliased.out;
    EXPECT_NE(aliased.out.find("src/2.tga: note source-identical"), std::string::npos)
        << aliased.out;
    EXPECT_NE(aliased.out.find("src/4.tga: note source-identical"), std::string::npos)
        << aliased.out;
    EXPECT_NE(aliased.out.find("is identical to 'src/1.tga'"), std::string::npos) << aliased.out;

    // The same sources under a configuration without the aliasidentical key. The search leaves out
    // the word "note", so the finding must be absent at any severity.
    const SCliRun plain = RunCliBinary({"lint", "src", "--config", "plain.txt"}, work.File(""));
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.out.find("source-identical"), std::string::npos) << plain.out;
}

} // namespace
