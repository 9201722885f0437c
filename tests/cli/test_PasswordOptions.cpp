/*
 * Tests where a password comes from (a file, the ZENTAB_PASSWORD variable or neither) and which
 * contents are accepted. ResolvePassword is checked for the choice between the sources,
 * ReadPasswordFile for the content of one file, and ResolveDefaultPassword for the separate
 * default password. They report success by their return value and fill the password and error
 * arguments, so the tests preload password with a marker such as "kept" to tell an untouched value
 * from a cleared one. The environment is shared by the whole process, so tests that set it do so
 * through CPasswordEnvironment, which restores it at the end of the scope.
 */
#include "PasswordOptions.h"
#include "support/TempDir.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace ZentabCli;
using ZentabTest::CTempDir;

namespace {

/// Sets ZENTAB_PASSWORD (or removes it for null) for the life of the object.
class CPasswordEnvironment {
public:
    explicit CPasswordEnvironment(const char* value) {
        if (const char* old = std::getenv("ZENTAB_PASSWORD")) {
            // Copied at once, because the pointer from getenv may become invalid when the variable
            // is changed below.
            old_ = old;
            hadOld_ = true;
        }
        if (value) {
            setenv("ZENTAB_PASSWORD", value, 1);
        } else {
            unsetenv("ZENTAB_PASSWORD");
        }
    }
    // Objects must end in the reverse order of their creation, as scopes ensure, or an older value
    // would be restored over a newer one.
    ~CPasswordEnvironment() {
        if (hadOld_) {
            setenv("ZENTAB_PASSWORD", old_.c_str(), 1);
        } else {
            unsetenv("ZENTAB_PASSWORD");
        }
    }

private:
    std::string old_;
    // Tells a variable that was unset from one that was set to an empty string; old_ is empty in
    // both cases.
    bool hadOld_ = false;
};

} // namespace

TEST(PasswordOptions, FileComesBeforeEnvironmentBeforeNothing) {
    CTempDir dir;
    // Only the first line counts, without its CR and LF, so the password is "from-file".
    const std::string file = dir.Write("pw.txt", std::string("from-file\r\nsecond line\n"));
    // With no file and no variable the result must be empty, so a leftover value has to be
    // overwritten.
    std::string password = "stale";
    std::string error;
    {
        CPasswordEnvironment environment(nullptr);
        ASSERT_TRUE(ResolvePassword({}, password, error));
        EXPECT_EQ(password, "");
    }
    CPasswordEnvironment environment("from-env");
    ASSERT_TRUE(ResolvePassword({}, password, error));
    EXPECT_EQ(password, "from-env");
    // The variable still holds "from-env" here, which proves that the file wins.
    ASSERT_TRUE(ResolvePassword({file, ""}, password, error));
    EXPECT_EQ(password, "from-file");
}

TEST(PasswordOptions, OptionsAreParsed) {
    CLI::App app;
    SPasswordOptions options;
    AddPasswordOptions(&app, options);
    const char* argv[] = {"x", "--password-file", "a", "--default-password-file", "b"};
    // The count includes "x", which stands in the place of the program name and is not parsed as
    // an option.
    app.parse(5, argv);
    EXPECT_EQ(options.passwordFile, "a");
    EXPECT_EQ(options.defaultPasswordFile, "b");
}

TEST(PasswordOptions, BadFilesAreRefusedWithoutShowingThePassword) {
    CTempDir dir;
    // One character above the limit of 31.
    const std::string secret(32, 's');
    struct SCase {
        std::string file;
        const char* fragment;
    };
    // The length 5 is needed for zero.txt: without it the string would end at the zero byte and
    // hold only "ab".
    const SCase cases[] = {
        {dir.File("missing.txt"), "cannot read"},
        {dir.Write("long.txt", secret + "\n"), "longer than 31"},
        {dir.Write("huge.txt", std::string(1000, 's')), "longer than 31"},
        {dir.Write("zero.txt", std::string("ab\0cd", 5)), "0 byte"},
    };
    for (const SCase& c : cases) {
        std::string password = "kept";
        std::string error;
        EXPECT_FALSE(ResolvePassword({c.file, ""}, password, error)) << c.file;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
        EXPECT_EQ(error.find(secret), std::string::npos);
        EXPECT_EQ(password, "kept");
    }
    // The limit holds for the variable too: its 32 characters are refused, and the error must not
    // repeat them.
    CPasswordEnvironment environment(secret.c_str());
    std::string password;
    std::string error;
    EXPECT_FALSE(ResolvePassword({}, password, error));
    EXPECT_EQ(error.find(secret), std::string::npos);
}

TEST(PasswordOptions, ExactlyThirtyOneCharactersAndEmptyFilesAreFine) {
    CTempDir dir;
    std::string password;
    std::string error;
    ASSERT_TRUE(ReadPasswordFile(dir.Write("31.txt", std::string(31, 'x')), password, error));
    EXPECT_EQ(password, std::string(31, 'x'));
    // An empty file is a valid, empty password and no error.
    ASSERT_TRUE(ReadPasswordFile(dir.Write("empty.txt", std::string()), password, error));
    EXPECT_EQ(password, "");
}

TEST(PasswordOptions, AByteOrderMarkIsNoPartOfThePassword) {
    CTempDir dir;
    struct SCase {
        const char* name;
        std::string bytes;
        const char* password; ///< null: refused
        const char* fragment = "";
    };
    // A UTF-16 mark before single-byte text is just stripped, but real UTF-16 text is refused. The
    // explicit lengths keep the zero bytes: 10 is the mark's 2 bytes plus four 2-byte characters,
    // 6 is the mark plus two.
    const SCase cases[] = {
        {"no mark", "pw\n", "pw"},
        {"UTF-8 mark", "\xEF\xBB\xBFpw\r\n", "pw"},
        {"UTF-16 LE mark", "\xFF\xFEpw\n", "pw"},
        {"UTF-16 BE mark", "\xFE\xFFpw", "pw"},
        {"only a mark", "\xEF\xBB\xBF\n", ""},
        {"a mark is stripped once", "\xEF\xBB\xBF\xEF\xBB\xBFpw", "\xEF\xBB\xBFpw"},
        {"a mark inside is kept", "p\xFF\xFEw", "p\xFF\xFEw"},
        {"half a mark is kept", "\xEF\xBBpw", "\xEF\xBBpw"},
        {"UTF-16 LE text", std::string("\xFF\xFEp\0w\0\r\0\n\0", 10), nullptr, "UTF-16"},
        {"UTF-16 BE text", std::string("\xFE\xFF\0p\0w", 6), nullptr, "UTF-16"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string password = "kept";
        std::string error;
        const bool read = ReadPasswordFile(dir.Write("pw.txt", c.bytes), password, error);
        if (c.password) {
            ASSERT_TRUE(read) << error;
            EXPECT_EQ(password, c.password);
        } else {
            EXPECT_FALSE(read);
            EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
            EXPECT_EQ(password, "kept");
        }
    }
}

TEST(PasswordOptions, DefaultPasswordOnlyWhenGiven) {
    CTempDir dir;
    std::string password = "built-in";
    std::string error;
    // Starts as true so that the call has to reset it. Unlike ResolvePassword, a call with no file
    // leaves the password as it was, here "built-in".
    bool given = true;
    ASSERT_TRUE(ResolveDefaultPassword({}, password, given, error));
    EXPECT_FALSE(given);
    EXPECT_EQ(password, "built-in");
    ASSERT_TRUE(ResolveDefaultPassword({"", dir.Write("d.txt", std::string("house\n"))}, password,
                                       given, error));
    EXPECT_TRUE(given);
    EXPECT_EQ(password, "house");
}
