#include "common/Paths.h"
#include "common/TextFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesper;

TEST(TextFile, CrLfConversionsAreTextModeWriteAndRead)
{
    struct Row { const char* text; const char* disk; } rows[] = {
        {"", ""},
        {"a\nb\n", "a\r\nb\r\n"},
        {"no end", "no end"},
        {"\n\n\n", "\r\n\r\n\r\n"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ToCrLf(r.text), r.disk);
        EXPECT_EQ(FromCrLf(r.disk), r.text);
    }
    // A lone CR is data, not a line end.
    EXPECT_EQ(FromCrLf("a\rb\r"), "a\rb\r");
}

TEST(Paths, EndingsIgnoreCaseAndShortNames)
{
    EXPECT_TRUE(HasEndingNoCase("walk1.GIF", ".gif"));
    EXPECT_TRUE(HasEndingNoCase("P.Vsr", ".VSR"));
    EXPECT_FALSE(HasEndingNoCase("gif", ".gif"));
    EXPECT_FALSE(HasEndingNoCase("a.jpeg", ".jpg"));
}

TEST(Paths, SplitAndTrailingSlash)
{
    std::string d, f;
    SplitPath("/pics/walk1.gif", d, f);
    EXPECT_EQ(d, "/pics/");
    EXPECT_EQ(f, "walk1.gif");
    SplitPath("bare", d, f);
    EXPECT_EQ(d, "");
    EXPECT_EQ(f, "bare");
    EXPECT_EQ(WithTrailingSlash("/a"), "/a/");
    EXPECT_EQ(WithTrailingSlash("/a/"), "/a/");
    EXPECT_EQ(WithTrailingSlash(""), "");
}

TEST(Paths, TempDirIsPrivateAndNeverSomeoneElsesLink)
{
    char base[] = "/tmp/vesper-paths-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const char* runnerTmp = getenv("TMPDIR");
    const std::string oldTmp = runnerTmp ? runnerTmp : "";
    setenv("TMPDIR", base, 1);
    // The predictable name already exists as a link to a folder open to all.
    std::string target = std::string(base) + "/elsewhere";
    ASSERT_EQ(mkdir(target.c_str(), 0777), 0);
    std::string predictable = std::string(base) + "/vesper-" + getpwuid(getuid())->pw_name;
    ASSERT_EQ(symlink(target.c_str(), predictable.c_str()), 0);

    std::string dir = TempDir();
    EXPECT_NE(dir, predictable + "/");
    struct stat st;
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_EQ(dir.compare(0, std::strlen(base), base), 0);
    EXPECT_EQ(TempDir(), dir); // one folder for the whole run
    if (oldTmp.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", oldTmp.c_str(), 1);
    std::filesystem::remove_all(base);
}
