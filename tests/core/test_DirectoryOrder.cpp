// The listing's order on names that agree in their first bytes, differ only in letter case or
// end inside the part the sort looks at first: the order of CCharString::Compare, ties
// between equal foldings by their bytes.
#include "basic/CCharString.h"
#include "basic/Directory.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using ZentabTest::CTempDir;

TEST(DirectoryOrder, ListFilesSortsAsCCharStringCompareAcrossEveryPrefixLength) {
    const std::vector<std::string> names = {"abcdefg",   "ABCDEFG",   "abcdefgh",
                                            "abcdefgH",  "ABCDEFGH",  "abcdefgh0",
                                            "abcdefgh_", "abcdefghA", "abcdefgha",
                                            "abcdefgg~", "a",         "A",
                                            "ab",        "aB",        "~",
                                            "_",         "0",         "00000001",
                                            "000000010", "00000002",  "1",
                                            "12345678a", "12345678B", "12345678",
                                            "1234567",   "123456789", "\xC3\xA9t\xC3\xA9",
                                            "\xC3\xA9",  "z\xC3\xA9", "Z",
                                            "zz",        "ZZZZZZZZZ", "zzzzzzzzz",
                                            "zzzzzzzz"};
    CTempDir dir;
    for (const std::string& name : names) {
        dir.Write(name, std::string("1"));
    }
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        const int folded = Basic::CCharString::Compare(a.c_str(), b.c_str());
        if (folded != 0) {
            return folded < 0;
        }
        return std::strcmp(a.c_str(), b.c_str()) < 0; // unsigned bytes, as the listing does
    });
    const std::string d = dir.Path().string();
    std::vector<Basic::CCharString> files;
    Basic::ListFiles(files, d.c_str(), "*", false);
    std::vector<std::string> listed;
    for (const auto& f : files) {
        listed.push_back(f.Str().substr(d.size() + 1));
    }
    EXPECT_EQ(listed, expected);
}
