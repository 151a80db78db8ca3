#include "common/Paths.h"
#include "common/TextFile.h"

#include <gtest/gtest.h>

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
