/*
 * Checks the conversion, slicing, comparison, path and append rules of the string class, and the
 * half-open bounds of the rectangle class. The tests share no state: each builds its own values
 * and compares text through GetText. The tables pair an input with its expected result and print
 * the input on failure, so a new case is one more row.
 */
#include "basic/CCharString.h"
#include "basic/CRect.h"

#include <gtest/gtest.h>

using Basic::CCharString;

TEST(CCharString, ConstructsFromNumbers) {
    EXPECT_STREQ(CCharString(-42).GetText(), "-42");
    EXPECT_STREQ(CCharString(0).GetText(), "0");
}

TEST(CCharString, MidAndGetAtStayInsideTheText) {
    const CCharString s("hello");
    // The second argument of Mid is an end index, not a count: Mid(1, 3) takes indices 1 and 2,
    // "el". A range that leaves the text, such as 1 to 6 in five characters, gives an empty string
    // and is not clipped.
    EXPECT_STREQ(s.Mid(2, 2).GetText(), "");
    EXPECT_STREQ(s.Mid(0, 5).GetText(), "hello");
    EXPECT_STREQ(s.Mid(1, 6).GetText(), "");
    EXPECT_STREQ(s.Mid(-1, 2).GetText(), "");
    EXPECT_STREQ(s.Mid(1, 3).GetText(), "el");
    EXPECT_EQ(s.GetAt(5), 0);
    EXPECT_EQ(s.GetAt(-1), 0);
    EXPECT_FALSE(CCharString("1a").IsDigitAt(-1));
    EXPECT_TRUE(CCharString("1a").IsDigitAt(0));
    EXPECT_FALSE(CCharString("1a").IsDigitAt(1));
}

TEST(CCharString, ToIntFollowsAtol) {
    struct {
        const char* text;
        int value;
    } const cases[] = {{"42abc", 42}, {"  -7", -7}, {"+3", 3}, {"x12", 0}, {"", 0}, {"007", 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(CCharString(c.text).ToInt(), c.value) << c.text;
    }
}

TEST(CCharString, ComparesByUpperCaseFolding) {
    EXPECT_TRUE(CCharString("ABC") == "abc");
    EXPECT_FALSE(CCharString("ABC") == "abd");
    EXPECT_FALSE(CCharString("") == static_cast<const char*>(nullptr));
    // '_' (0x5F) lies between 'Z' (0x5A) and 'z' (0x7A), so the folding direction decides the
    // order: upper case puts aZb first, lower case would put a_b first.
    EXPECT_FALSE(CCharString("a_b") < CCharString("aZb"));
    EXPECT_TRUE(CCharString("aZb") < CCharString("a_b"));
    EXPECT_TRUE(CCharString("1") < CCharString("a"));
    EXPECT_TRUE(CCharString("ab") < CCharString("abc"));
    const CCharString s("same");
    EXPECT_FALSE(s < s);
    EXPECT_FALSE(CCharString("Same") < CCharString("sAME"));
}

TEST(CCharString, FileTitleAndExtension) {
    // The title runs from the last '/' to the first dot after it, and a backslash is no separator.
    // RemoveExtension, tested below, cuts at the last dot instead.
    struct {
        const char* path;
        const char* title;
    } const titles[] = {{"C:/img/ui/Btn_12.frame.tga", "Btn_12"},
                        {"name", "name"},
                        {"/x.tga", "x"},
                        {"dir/", ""},
                        {"dir/ab.c.tga", "ab"},
                        {"a\\b.tga", "a\\b"}};
    for (const auto& c : titles) {
        EXPECT_STREQ(CCharString(c.path).GetFileTitle().GetText(), c.title) << c.path;
    }
    struct {
        const char* text;
        const char* result;
    } const extensions[] = {{"file", "file"}, {"a.b.tga", "a.b"}, {".tga", ""}};
    for (const auto& c : extensions) {
        CCharString s(c.text);
        EXPECT_STREQ(s.RemoveExtension().GetText(), c.result) << c.text;
    }
}

TEST(CCharString, AppendsAndChangesCase) {
    CCharString s("ab");
    // Source and target are the same object, so the append must still have the old text after any
    // growth of the buffer.
    s += s;
    EXPECT_STREQ(s.GetText(), "abab");
    s += static_cast<const char*>(nullptr);
    EXPECT_STREQ(s.GetText(), "abab");
    s += 'X';
    EXPECT_STREQ((s + "y").GetText(), "ababXy");
    EXPECT_STREQ(CCharString("MiX").MakeLower().GetText(), "mix");
    EXPECT_STREQ(CCharString("MiX").MakeUpper().GetText(), "MIX");
    EXPECT_TRUE(CCharString("abc").Contains('b'));
    EXPECT_FALSE(CCharString("abc").Contains('d'));
}

TEST(CRect, RightAndBottomAreExclusive) {
    const Basic::CRect r(10, 20, 15, 24);
    EXPECT_TRUE(r.Contains({14, 23}));
    EXPECT_FALSE(r.Contains({15, 23}));
    EXPECT_FALSE(r.Contains({14, 24}));
    Basic::CRect moved = r;
    moved.Offset({1, -1});
    EXPECT_EQ(moved, Basic::CRect(11, 19, 16, 23));
}
