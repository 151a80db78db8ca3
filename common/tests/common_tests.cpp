/*
 * GoogleTest cases for the CR LF conversions, the path helpers, the private temp folder, the user
 * data folder and its seeding. Several cases change TMPDIR, HOME or XDG_DATA_HOME for the whole
 * process and put them back at the end. The file cases work under a fresh mkdtemp folder that is
 * removed afterwards.
 */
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
    // Each row checks both directions, so ToCrLf and FromCrLf must stay exact inverses on text
    // that contains no CR.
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
    // The name must be longer than the ending, so "gif" alone does not count.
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
    // TempDir must build its folder under this base. Because the second call below must return the
    // same folder, this holds only if no earlier TempDir call in the process has already fixed the
    // folder elsewhere.
    setenv("TMPDIR", base, 1);
    // The predictable name already exists as a link to a folder open to all.
    std::string target = std::string(base) + "/elsewhere";
    ASSERT_EQ(mkdir(target.c_str(), 0777), 0);
    std::string predictable = std::string(base) + "/vesper-" + getpwuid(getuid())->pw_name;
    ASSERT_EQ(symlink(target.c_str(), predictable.c_str()), 0);

    std::string dir = TempDir();
    EXPECT_NE(dir, predictable + "/");
    struct stat st;
    // lstat, not stat, so a link at the returned path is not taken for the folder it points to.
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // No group or other permission bits may be set.
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_EQ(dir.compare(0, std::strlen(base), base), 0);
    EXPECT_EQ(TempDir(), dir); // one folder for the whole run
    if (oldTmp.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", oldTmp.c_str(), 1);
    std::filesystem::remove_all(base);
}

TEST(Paths, UserProgramDirFollowsXdgDataHomeThenHome)
{
    // The rows cover an absolute XDG_DATA_HOME with and without a trailing slash, an unset one, an
    // empty one and a relative one; the last three fall back to HOME plus .local/share.
    struct Row { const char* xdg; const char* home; const char* expected; } rows[] = {
        {"/data", "/h", "/data/vesper/"},
        {"/data/", "/h", "/data/vesper/"},
        {nullptr, "/h", "/h/.local/share/vesper/"},
        {"", "/h/", "/h/.local/share/vesper/"},
        {"relative/data", "/h", "/h/.local/share/vesper/"}, // ignored, as the XDG rules say
    };
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Row& r : rows) {
        if (r.xdg)
            setenv("XDG_DATA_HOME", r.xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        setenv("HOME", r.home, 1);
        // The XDG value is streamed so that a failing row can be told apart from the others.
        EXPECT_EQ(UserProgramDir(), r.expected) << (r.xdg ? r.xdg : "(unset)");
    }
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", savedHome.c_str(), 1);
}

namespace {

std::string ReadAll(const std::string& path)
{
    std::string bytes;
    // Ignores the result: a missing file reads as an empty string, which then fails the
    // comparisons.
    ReadFileBytes(path, bytes);
    return bytes;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    // Returns 0 for a missing path, which matches none of the expected modes.
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

TEST(Paths, SeedingMakesAPrivateFolderAndKeepsWhatIsThere)
{
    char base[] = "/tmp/vesper-seed-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const std::string seed = std::string(base) + "/share/";
    ASSERT_TRUE(std::filesystem::create_directories(seed + "help"));
    ASSERT_TRUE(WriteFileBytes(seed + "Vesper.ini", "[INFORMATION]\r\n"));
    ASSERT_TRUE(WriteFileBytes(seed + "Category.ini", "[Home:Main]\r\n"));
    ASSERT_TRUE(WriteFileBytes(seed + "help/index.html", "<p>help</p>"));

    // The user folder and its missing parents are made private.
    const std::string user = std::string(base) + "/home/.local/share/vesper/";
    ASSERT_TRUE(SeedProgramDir(seed, user));
    EXPECT_EQ(ModeOf(user), 0700u);
    EXPECT_EQ(ModeOf(std::string(base) + "/home/.local"), 0700u);
    EXPECT_EQ(ModeOf(user + "help"), 0700u);
    EXPECT_EQ(ReadAll(user + "Vesper.ini"), "[INFORMATION]\r\n");
    EXPECT_EQ(ReadAll(user + "help/index.html"), "<p>help</p>");
    // Seeded files are expected at 0600, and folders, including created parents, at 0700.
    EXPECT_EQ(ModeOf(user + "Category.ini"), 0600u);

    // A later start keeps the user's changes and brings back only what is missing.
    ASSERT_TRUE(WriteFileBytes(user + "Vesper.ini", "[INFORMATION]\r\nImage Name = mine\r\n"));
    std::filesystem::remove(user + "help/index.html");
    ASSERT_TRUE(SeedProgramDir(seed, user));
    EXPECT_EQ(ReadAll(user + "Vesper.ini"), "[INFORMATION]\r\nImage Name = mine\r\n");
    EXPECT_EQ(ReadAll(user + "help/index.html"), "<p>help</p>");
    size_t leftovers = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(user))
        leftovers += e.path().string().find(".part") != std::string::npos;
    EXPECT_EQ(leftovers, 0u);

    // Nothing to seed from, or a user folder that cannot be made.
    EXPECT_FALSE(SeedProgramDir(std::string(base) + "/missing/", user));
    ASSERT_TRUE(WriteFileBytes(std::string(base) + "/file", "x"));
    // A path under a regular file cannot become a folder.
    EXPECT_FALSE(SeedProgramDir(seed, std::string(base) + "/file/vesper/"));
    std::filesystem::remove_all(base);
}
