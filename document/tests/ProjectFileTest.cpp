/*
 * Checks the binary .vsr project format: the size of an empty project, the variable-width string
 * length prefix, a bit-exact round trip, reading of 16-bit strings, and rejection of truncated or
 * oversized input. After a failed read, the target document keeps its earlier state. Opening and
 * saving are then driven through the document, checking the messages for missing pictures, a wrong
 * extension, a missing or malformed file, and a failed save. After a failed save the previous file
 * stays in place. The FillProject values let a round trip expose any field that was dropped or
 * moved.
 */
#include "document/ProjectFile.h"
#include "TestHome.h"

#include "common/RecordingPrompt.h"
#include "common/TextFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A project touching every stored field with values no default has.
void FillProject(CVesperAuthorDoc& doc)
{
    // Opening this project later sets the global kind to Panorama, which
    // OpenAndSaveThroughTheDocument checks.
    doc.m_kind = Panorama;
    doc.m_browseFolder = "/home/me/pics/";
    doc.m_current = 1;
    doc.m_previous = 0;
    doc.m_serverUrl = "http://example.org/~me/";
    doc.m_imagePath = "/img";
    doc.m_appletDir = "/vespernet";
    doc.m_htmlPath = "/html";
    doc.m_bgAudioDir = "/snd/";
    doc.m_bgAudioFile = "bg.wav";
    doc.m_viewItem = 1;
    doc.m_page.appletWidth = 320;
    // Negative and high-bit values check that signed and unsigned 32-bit fields keep their sign
    // and full width.
    doc.m_page.appletHeight = -7;
    doc.m_page.imageName = "walk";
    doc.m_page.adColour = 0x123456;
    doc.m_page.textColour = 0xFFFFFFFF;
    doc.m_page.backColour = 0x80000001;
    doc.m_showVcr = 2;
    doc.m_showText = 0;
    doc.m_showUrl = 1;
    doc.m_playAudio = 1;
    // A negative time cycle must survive the round trip as well.
    doc.m_page.SetTimeCycle(-3);
    for (int i = 0; i < 2; ++i) {
        auto it = std::make_unique<CProjectItem>();
        it->m_dir = "/pics/";
        it->m_file = "p" + std::to_string(i) + ".jpg";
        it->m_size = {640 + i, 480};
        it->m_flag1 = 7;
        it->m_flag2 = -9;
        // 300 characters is more than a one-byte length prefix allows, so the wider prefix form is
        // exercised.
        it->m_text = std::string(300, 'T');
        it->m_url = "example.org/x";
        it->m_time = 12;
        it->m_cell = {1, 2, 3, 4};
        it->m_spare[0] = 0x7FFFFFFF;
        it->m_spare[1] = -1;
        it->m_media = MediaImage;
        it->m_audioDir = "/a/";
        it->m_audioFile = "x.gsm";
        it->m_thumbWidth = 100;
        it->m_thumbHeight = 90;
        it->m_included = 1;
        it->m_camera = 3;
        it->m_distortion = 0.1 + 0.2; // not exactly representable: bits must survive
        doc.m_items.push_back(std::move(it));
        doc.m_timeSliders.emplace_back();
        doc.m_includeBoxes.push_back(1);
    }
    // Both hotspots go on entry 1. The image hotspot's last argument and the popup's width and
    // height are not stored, and the round trip expects their initial values back.
    doc.AddHotspot(1, 10, 20, "t", "a.jpg", LinkImage, 0, 0, "", 0);
    doc.AddHotspot(1, 5, 6, "pop", "http://x", LinkPopup, 300, 200, "_blank", -1);
}

// Builds a byte string from ints; each value is narrowed to char, which keeps its low eight bits.
std::string Str(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

} // namespace

TEST(ProjectFile, EmptyProjectIs68Bytes)
{
    CVesperAuthorDoc doc;
    doc.m_kind = SlideShow;
    EXPECT_EQ(WriteProjectBytes(doc).size(), 68u);
}

TEST(ProjectFile, StringLengthPrefixes)
{
    // The rows sit on either side of the points where the prefix widens: one byte up to 254, three
    // bytes from 255, and seven bytes at 65534.
    struct Row { size_t n; std::string prefix; } rows[] = {
        {0, Str({0x00})},
        {254, Str({0xFE})},
        {255, Str({0xFF, 0xFF, 0x00})},
        {65533, Str({0xFF, 0xFD, 0xFF})},
        {65534, Str({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
    };
    for (const Row& r : rows) {
        std::string out;
        AppendVsrString(out, std::string(r.n, 'a'));
        // The total size checks the prefix width, and the substring checks its bytes.
        ASSERT_EQ(out.size(), r.prefix.size() + r.n) << r.n;
        EXPECT_EQ(out.substr(0, r.prefix.size()), r.prefix) << r.n;
    }
}

TEST(ProjectFile, RoundTripsEveryStoredFieldBitForBit)
{
    CVesperAuthorDoc doc;
    FillProject(doc);
    const std::string bytes = WriteProjectBytes(doc);

    CVesperAuthorDoc back;
    ASSERT_TRUE(ReadProjectBytes(bytes, back));
    // Writing the read-back project again must give the same bytes, which covers fields not
    // checked one by one, including the bits of the distortion double.
    EXPECT_EQ(WriteProjectBytes(back), bytes);
    ASSERT_EQ(back.GetItemCount(), 2);
    EXPECT_EQ(back.m_items[1]->m_spare[0], 0x7FFFFFFF);
    EXPECT_EQ(back.m_items[0]->m_flag2, -9);
    EXPECT_EQ(back.m_page.textColour, 0xFFFFFFFFu);
    EXPECT_EQ(back.m_page.GetTimeCycle(), -3);

    // What the file does not hold reads back as its initial value.
    const CHotspot* image = back.GetHotspot(1, 0);
    const CHotspot* popup = back.GetHotspot(1, 1);
    ASSERT_TRUE(image && popup);
    EXPECT_EQ(image->m_targetItem, -1);
    EXPECT_EQ(popup->m_popupWidth, 0);
    EXPECT_EQ(popup->m_popupHeight, 0);
    EXPECT_EQ(popup->m_frame, "_blank");
    EXPECT_EQ(back.m_includeBoxes, (std::vector<int>{1, 1}));
}

TEST(ProjectFile, ReadsSixteenBitStrings)
{
    CVesperAuthorDoc doc;
    doc.m_kind = Banner;
    const std::string plain = WriteProjectBytes(doc);
    // Field 2 (browse folder) starts at offset 4 as an empty string: replace
    // it with the wide form of "Aé" (0xFF 0xFFFE, length 2, UTF-16 LE).
    std::string wide = Str({0xFF, 0xFE, 0xFF, 0x02, 'A', 0x00, 0xE9, 0x00});
    // The wide field replaces the single empty-string byte at offset 4, and everything after it is
    // kept.
    std::string bytes = plain.substr(0, 4) + wide + plain.substr(5);
    CVesperAuthorDoc back;
    ASSERT_TRUE(ReadProjectBytes(bytes, back));
    // The 16-bit text is held in the document as UTF-8.
    EXPECT_EQ(back.m_browseFolder, "A\xC3\xA9");

    // After the wide marker the length scheme holds no second marker: a
    // 16-bit 0xFFFE is a length. Surrogate pairs join into one character,
    // a lone surrogate becomes '?'.
    std::string longWide = Str({0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF});
    // Appends 0xFFFE two-byte characters, matching the length that follows the marker.
    for (int i = 0; i < 0xFFFE; ++i)
        longWide += Str({'w', 0x00});
    struct Row { std::string field; std::string text; } rows[] = {
        {longWide, std::string(0xFFFE, 'w')},
        {Str({0xFF, 0xFE, 0xFF, 0x03, 0x3D, 0xD8, 0x00, 0xDE, 'x', 0x00}), "\xF0\x9F\x98\x80x"},
        {Str({0xFF, 0xFE, 0xFF, 0x02, 0x00, 0xDC, 0x3D, 0xD8}), "??"},
    };
    for (const Row& r : rows) {
        CVesperAuthorDoc d;
        // Each row replaces the browse folder the same way; on failure the message shows the
        // expected length.
        ASSERT_TRUE(ReadProjectBytes(plain.substr(0, 4) + r.field + plain.substr(5), d)) << r.text.size();
        EXPECT_EQ(d.m_browseFolder, r.text);
    }
}

TEST(ProjectFile, EveryTruncationFailsAndLeavesTheDocumentAlone)
{
    CVesperAuthorDoc doc;
    FillProject(doc);
    const std::string bytes = WriteProjectBytes(doc);
    // Every prefix shorter than the full data, from zero bytes up, must be refused.
    for (size_t n = 0; n < bytes.size(); ++n) {
        CVesperAuthorDoc back;
        back.m_serverUrl = "kept";
        ASSERT_FALSE(ReadProjectBytes(bytes.substr(0, n), back)) << n;
        EXPECT_EQ(back.m_serverUrl, "kept");
        EXPECT_EQ(back.GetItemCount(), 0);
    }
}

TEST(ProjectFile, HugeCountsFailWithoutAllocating)
{
    CVesperAuthorDoc doc;
    std::string bytes = WriteProjectBytes(doc);
    // Field 21, the entry count, sits 8 bytes before the end.
    std::string big = bytes;
    // A count far larger than the few remaining bytes could hold must fail before any entry is
    // made.
    big.replace(big.size() - 8, 4, Str({0xFF, 0xFF, 0xFF, 0x7F}));
    CVesperAuthorDoc back;
    EXPECT_FALSE(ReadProjectBytes(big, back));

    // A negative count creates no entries.
    std::string neg = bytes;
    neg.replace(neg.size() - 8, 4, Str({0xFF, 0xFF, 0xFF, 0xFF}));
    // The read still succeeds, and the negative count leaves zero entries.
    EXPECT_TRUE(ReadProjectBytes(neg, back));
    EXPECT_EQ(back.GetItemCount(), 0);

    // A string length far beyond the file.
    std::string longStr = bytes.substr(0, 4) + Str({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) + bytes.substr(5);
    EXPECT_FALSE(ReadProjectBytes(longStr, back));
}

// Opening decodes many pictures at once; what the readers say still comes in
// entry order, each followed by the entry's own message, from this thread.
TEST(ProjectFile, OpeningManyPicturesKeepsTheMessagesInOrder)
{
    TestHome home;
    vesper::RecordingPrompt prompt;
    vesper::ScopedUserPrompt scope(prompt);
    // Names containing bad fail, and the loader shows its own message first, so each failing entry
    // yields two messages in a fixed order.
    CVesperAuthorDoc::SetPictureLoader([](const std::string& path, int, int, int) {
        CVesperAuthorDoc::LoadedPicture p;
        p.ok = path.find("bad") == std::string::npos;
        if (!p.ok)
            vesper::ShowMessage("reader: " + path.substr(path.rfind('/') + 1));
        p.size = {50, 20};
        return p;
    });
    CVesperAuthorDoc doc;
    doc.OnNewDocument(SlideShow);
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        // i % 13 == 5 marks entries 5, 18 and 31 as bad: three of forty.
        const std::string name = (i % 13 == 5 ? "bad" : "good") + std::to_string(i) + ".jpg";
        doc.AddItem("/pics/", name);
        if (name.rfind("bad", 0) == 0) {
            expected.push_back("reader: " + name);
            expected.push_back("The selected file path is invalid.");
        }
    }
    // Entries that failed to load were not added: give them back as a file would.
    ASSERT_EQ(doc.GetItemCount(), 40 - 3);
    // Each is reinserted at its original index with a matching slider and include box, so the
    // saved project lists all forty in order.
    for (int i : {5, 18, 31}) {
        auto item = std::make_unique<CProjectItem>();
        item->m_dir = "/pics/";
        item->m_file = "bad" + std::to_string(i) + ".jpg";
        item->m_media = MediaImage;
        doc.m_items.insert(doc.m_items.begin() + i, std::move(item));
        doc.m_timeSliders.insert(doc.m_timeSliders.begin() + i, CTimeSlider());
        doc.m_includeBoxes.insert(doc.m_includeBoxes.begin() + i, 0);
    }
    const std::string path = home.dir() + "many.vsr";
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // Cleared so that only the messages from opening are compared.
    prompt.messages.clear();

    CVesperAuthorDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    EXPECT_EQ(prompt.messages, expected);
    ASSERT_EQ(back.GetItemCount(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(back.m_items[size_t(i)]->m_size.cx, i % 13 == 5 ? 0 : 50) << i;
    // Resets the shared loader so later tests do not use it.
    CVesperAuthorDoc::SetPictureLoader({});
}

TEST(ProjectFile, OpenAndSaveThroughTheDocument)
{
    TestHome home;
    vesper::RecordingPrompt prompt;
    vesper::ScopedUserPrompt scope(prompt);
    CVesperAuthorDoc::SetPictureLoader([](const std::string& path, int, int, int) {
        CVesperAuthorDoc::LoadedPicture p;
        p.ok = vesper::FileExists(path);
        p.size = {50, 20};
        return p;
    });

    CVesperAuthorDoc doc;
    FillProject(doc);
    const std::string path = home.dir() + "p.vsr";
    ASSERT_TRUE(doc.OnSaveDocument(path));

    // Pictures were moved away: each entry shows the message, keeps its fields.
    CVesperAuthorDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    EXPECT_EQ(prompt.messages, (std::vector<std::string>(2, "The selected file path is invalid.")));
    EXPECT_EQ(back.GetItemCount(), 2);
    EXPECT_EQ(back.m_items[0]->m_text, std::string(300, 'T'));
    // An entry whose file is missing holds no picture, while its stored fields remain.
    EXPECT_EQ(back.m_items[0]->m_picture, nullptr);
    EXPECT_EQ(CurrentKind(), Panorama);

    prompt.messages.clear();
    // p.txt does not exist either, yet the message is about the extension, so the extension is
    // checked before the file is read.
    EXPECT_FALSE(back.OnOpenDocument(home.dir() + "p.txt"));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0], "You choosed an invalid project file.\nPlease choose a file whose extension is \"vsr\".");

    // A kind outside the table is taken as it stands; it names no player.
    CVesperAuthorDoc odd;
    odd.m_kind = 7;
    ASSERT_TRUE(vesper::WriteFileBytes(home.dir() + "odd.vsr", WriteProjectBytes(odd)));
    CVesperAuthorDoc oddBack;
    ASSERT_TRUE(oddBack.OnOpenDocument(home.dir() + "odd.vsr"));
    EXPECT_EQ(oddBack.m_kind, 7);
    EXPECT_EQ(oddBack.m_className, "");
    EXPECT_EQ(oddBack.m_archive, "");

    prompt.messages.clear();
    // A missing .vsr file gives the open failure message.
    EXPECT_FALSE(back.OnOpenDocument(home.dir() + "none.vsr"));
    EXPECT_EQ(prompt.messages, std::vector<std::string>{"Failed to open document."});

    prompt.messages.clear();
    // The upper-case VSR extension passes the check; two bytes are too few for a project, so the
    // format message appears and no entries are loaded.
    ASSERT_TRUE(vesper::WriteFileBytes(home.dir() + "bad.VSR", "\x01\x00"));
    EXPECT_FALSE(back.OnOpenDocument(home.dir() + "bad.VSR"));
    EXPECT_EQ(prompt.messages, std::vector<std::string>{"Unexpected file format."});
    EXPECT_EQ(back.GetItemCount(), 0);
    CVesperAuthorDoc::SetPictureLoader(nullptr);
}

TEST(ProjectFile, FailedSaveKeepsThePreviousProject)
{
    TestHome home;
    vesper::RecordingPrompt prompt;
    vesper::ScopedUserPrompt scope(prompt);
    CVesperAuthorDoc doc;
    FillProject(doc);
    const std::string path = home.dir() + "p.vsr";
    ASSERT_TRUE(doc.OnSaveDocument(path));
    std::string before;
    ASSERT_TRUE(vesper::ReadFileBytes(path, before));

    // The temporary file beside it cannot be created: a directory is in the way.
    ASSERT_EQ(mkdir((path + ".saving").c_str(), 0700), 0);
    doc.m_serverUrl = "changed";
    // With the temporary file blocked, the save fails with a single message and the old bytes
    // remain.
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_EQ(prompt.messages, std::vector<std::string>{"Failed to save document."});
    std::string after;
    ASSERT_TRUE(vesper::ReadFileBytes(path, after));
    EXPECT_EQ(after, before);
}
