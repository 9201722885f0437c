#include "Cli.h"

#include "support/SourceImages.h"
#include "support/TempDir.h"
#include "editor/LibraryFormat.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using ZentabTest::CTempDir;
using ZentabTest::MakeTga;
using ZentabTest::ReadFileBytes;

struct SBuilt {
    std::vector<unsigned char> library;
    std::string log;
};

/// Builds directory into a fresh library and returns its bytes and the log printed.
SBuilt Build(const CTempDir& work, const std::string& directory, const std::string& name,
             const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"zentab",        "build",    directory,
                                     work.File(name), "--config", work.File("zentab_config.txt")};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(ZentabCli::Run(static_cast<int>(argv.size()), argv.data(), out, err), 0) << err.str();
    return {ReadFileBytes(work.File(name)), out.str()};
}

/// The bytes after the terminator of the (empty) password are filled at random on every
/// save; they are the only bytes two builds of the same sources may differ in. With an empty
/// password every byte of the password block after the first is filler.
std::vector<unsigned char> MaskFiller(std::vector<unsigned char> bytes) {
    const size_t block = EditorBrin::kHeaderLayout.passwordBlock;
    for (size_t i = block + 1; i < block + EditorBrin::kPasswordBlockSize && i < bytes.size();
         ++i) {
        bytes[i] = 0;
    }
    return bytes;
}

/// Many equal sizes and names that differ only in case, so that every tie rule matters.
void WriteSources(const CTempDir& work) {
    work.Write("zentab_config.txt", std::string("interface: TGA true\n"));
    for (int i = 0; i < 120; ++i) {
        const int w = 8 + (i % 4) * 8;
        const int h = 40 - (i % 4) * 8;
        const std::string name = (i % 3 == 0 ? "sub/" : "") + std::to_string(1 + i % 40) +
                                 (i < 40 ? "" : "a3_" + std::to_string(i / 40 - 1)) +
                                 (i % 2 ? "-X" : "-x") + ".tga";
        work.Write("ui/" + name, MakeTga(w, h, [i](int x, int y) {
                       return (x + y) % 5 ? 0xFF000000u | static_cast<uint32_t>(i * 977 + x) : 0u;
                   }));
    }
    work.Write("large/1.tga", MakeTga(600, 300, 0xFF336699u));
    work.Write("large/2.tga", MakeTga(512, 512, 0xFF993366u));
    work.Write("large/3.tga", MakeTga(256, 256, 0xFF669933u));
}

TEST(BuildReproducible, SameSourcesGiveTheSameLibraryWhateverTheWorkers) {
    CTempDir work;
    WriteSources(work);
    for (const char* kind : {"ui", "large"}) {
        SCOPED_TRACE(kind);
        const std::string extension = std::string(kind) == "ui" ? ".igcl" : ".lgcl";
        const SBuilt one =
            Build(work, work.File(kind), std::string("one") + extension, {"--threads", "1"});
        const SBuilt again =
            Build(work, work.File(kind), std::string("again") + extension, {"--threads", "1"});
        const SBuilt many =
            Build(work, work.File(kind), std::string("many") + extension, {"--threads", "8"});
        ASSERT_GT(one.library.size(), 44u);
        EXPECT_EQ(MaskFiller(again.library), MaskFiller(one.library));
        EXPECT_EQ(MaskFiller(many.library), MaskFiller(one.library));
        EXPECT_EQ(again.log, one.log);
        EXPECT_EQ(many.log, one.log);
    }
}

TEST(BuildReproducible, FullLengthPasswordLeavesNoFiller) {
    CTempDir work;
    WriteSources(work);
    work.Write("password.txt", std::string(31, 'p') + "\n");
    const SBuilt one = Build(work, work.File("ui"), "one.igcl",
                             {"--threads", "1", "--password-file", work.File("password.txt")});
    const SBuilt many = Build(work, work.File("ui"), "many.igcl",
                              {"--threads", "8", "--password-file", work.File("password.txt")});
    EXPECT_EQ(many.library, one.library);
}

} // namespace
