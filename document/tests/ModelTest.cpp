/*
 * Exercises the project document model: adding entries per kind, numbered sequences in motion
 * projects, applet sizing, URL and path helpers, selection bookkeeping on remove, insert and
 * reverse, settings read from and written to Vesper.ini and Category.ini, and which commands are
 * enabled per kind. The Model fixture routes every message into a RecordingPrompt and installs a
 * picture loader, so a test can check both the document state and the exact text shown to the
 * user. Tests under ModelRules and Commands skip the fixture and set document fields directly.
 * Tests that change the global current kind set it back to NoKind before returning, so later tests
 * start from no kind.
 */
#include "document/Commands.h"
#include "document/IniFile.h"
#include "document/VesperAuthorDoc.h"
#include "TestHome.h"

#include "common/RecordingPrompt.h"
#include "common/TextFile.h"

#include <gtest/gtest.h>

namespace {

// Runs a test against a private program directory, a recording prompt and
// a stand-in picture loader: every existing file loads as 200 x 100.
class Model : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The loader is process-wide; its result depends only on whether the file exists, so a
        // test makes a picture valid by touching a file and invalid by leaving it out. The fixed
        // size is the source of the applet sizes expected below.
        CVesperAuthorDoc::SetPictureLoader([](const std::string& path, int, int, int) {
            CVesperAuthorDoc::LoadedPicture p;
            p.ok = vesper::FileExists(path);
            p.size = {200, 100};
            return p;
        });
        Touch(home.dir() + "audioimage.jpg");
        Touch(home.dir() + "videoimage.jpg");
    }
    // Clearing the loader keeps it from reaching tests that do not use this fixture.
    void TearDown() override { CVesperAuthorDoc::SetPictureLoader(nullptr); }

    // A fatal assertion inside a void helper returns from the helper only, not from the calling
    // test.
    static void Touch(const std::string& path) { ASSERT_TRUE(vesper::WriteFileBytes(path, "x")); }
    // Creates each named one-byte file in the test home and returns that directory, which ends
    // with a separator and is ready to pass to AddItem as the entry directory.
    std::string Files(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            Touch(home.dir() + n);
        return home.dir();
    }
    // Collects each entry's file name in list order, for comparison with an expected sequence.
    std::vector<std::string> FileNames(const CVesperAuthorDoc& doc)
    {
        std::vector<std::string> v;
        for (const auto& it : doc.m_items)
            v.push_back(it->m_file);
        return v;
    }

    TestHome home;
    vesper::RecordingPrompt prompt;
    // Declared after the prompt, so the prompt exists before the scope installs it, and the scope
    // is destroyed first.
    vesper::ScopedUserPrompt scope{prompt};
};

} // namespace

TEST_F(Model, SoundsOnlyJoinPanoramaAndAudioProjects)
{
    std::string dir = Files({"a.wav"});
    CVesperAuthorDoc show;
    show.OnNewDocument(SlideShow);
    // A slide show refuses the sound file silently: nothing is added and no message is shown.
    EXPECT_EQ(show.AddItem(dir, "a.wav"), 0);
    EXPECT_TRUE(prompt.messages.empty());

    CVesperAuthorDoc pano;
    pano.OnNewDocument(Panorama);
    // A panorama accepts the same file and records it as audio media.
    EXPECT_EQ(pano.AddItem(dir, "a.wav"), 1);
    EXPECT_EQ(pano.m_items[0]->m_media, MediaAudio);
}

TEST_F(Model, FirstPictureDecidesTheTypeOutsidePanoramas)
{
    std::string dir = Files({"a.jpg", "b.gif", "c.GIF"});
    CVesperAuthorDoc banner;
    banner.OnNewDocument(Banner);
    ASSERT_EQ(banner.AddItem(dir, "a.jpg"), 1);
    // Once the JPEG has set the banner's type, the GIF is refused with the mismatch message.
    EXPECT_EQ(banner.AddItem(dir, "b.gif"), 0);
    EXPECT_EQ(prompt.messages, std::vector<std::string>{"File types does not match!"});

    CVesperAuthorDoc pano;
    pano.OnNewDocument(Panorama);
    pano.AddItem(dir, "a.jpg");
    // A panorama skips the type check, so a different picture type joins after the JPEG.
    EXPECT_EQ(pano.AddItem(dir, "c.GIF"), 1);
}

TEST_F(Model, MissingPictureIsRefusedWithItsMessage)
{
    CVesperAuthorDoc doc;
    doc.OnNewDocument(SlideShow);
    // The file was never created, so the loader reports failure; nothing is added and the
    // selection stays at -1.
    EXPECT_EQ(doc.AddItem(home.dir(), "gone.jpg"), 0);
    EXPECT_EQ(prompt.messages, std::vector<std::string>{"The selected file path is invalid."});
    EXPECT_EQ(doc.GetItemCount(), 0);
    EXPECT_EQ(doc.m_current, -1);
}

TEST_F(Model, MotionFollowsNumberedSequences)
{
    // Each row gives the files on disk, the file added by hand and the files expected to join. By
    // the rows: the run stops at the first missing number (walk05 is not reached after walk3), may
    // gain a digit (x9 to x10), does not find a zero-padded name after an unpadded one (y010), and
    // may continue unpadded after padded names (z02 to z3).
    struct Row {
        std::initializer_list<const char*> files;
        const char* first;
        std::vector<std::string> added;
    } rows[] = {
        {{"walk1.gif", "walk2.gif", "walk3.gif", "walk05.gif"}, "walk1.gif", {"walk1.gif", "walk2.gif", "walk3.gif"}},
        {{"x9.gif", "x10.gif"}, "x9.gif", {"x9.gif", "x10.gif"}},
        {{"y9.gif", "y010.gif"}, "y9.gif", {"y9.gif"}},
        {{"z01.gif", "z02.gif", "z3.gif"}, "z01.gif", {"z01.gif", "z02.gif", "z3.gif"}},
        {{"5.gif", "6.gif"}, "5.gif", {"5.gif"}}, // one character before the ending: no sequence
    };
    for (const Row& r : rows) {
        std::string dir = Files(r.files);
        CVesperAuthorDoc doc;
        doc.OnNewDocument(Motion);
        doc.AddItem(dir, r.first);
        EXPECT_EQ(FileNames(doc), r.added) << r.first;
        // In every row the motion project ends with a time cycle of 10, however many frames
        // joined.
        EXPECT_EQ(doc.m_page.GetTimeCycle(), 10);
    }
}

TEST_F(Model, FirstEntrySetsAppletSizeAndImageName)
{
    std::string dir = Files({"walk12.gif"});
    // Sizes follow the 200 x 100 loader. The slide show adds 25 to the height for the text band,
    // which a later test turns off; the banner keeps the picture size; audio uses 1 x 1. The image
    // name drops the trailing number except in the panorama.
    struct Row { int kind; int w, h; const char* name; } rows[] = {
        {SlideShow, 200, 125, "walk"},
        {Banner, 200, 100, "walk"},
        {Panorama, 100, 50, "walk12"}, // Width 400 > 200: half; 100/2 = 50 < 200
        {Audio, 1, 1, "walk"},
    };
    // Written once before the loop; the panorama row's size depends on the width of 400 read from
    // it.
    vesper::WriteFileBytes(home.dir() + "Vesper.ini", "[VesperPanorama]\r\nWidth = 400\r\nHeight = 200\r\n");
    for (const Row& r : rows) {
        CVesperAuthorDoc doc;
        doc.OnNewDocument(r.kind);
        doc.AddItem(dir, "walk12.gif");
        EXPECT_EQ(doc.m_page.appletWidth, r.w) << r.kind;
        EXPECT_EQ(doc.m_page.appletHeight, r.h) << r.kind;
        EXPECT_EQ(doc.m_page.imageName, r.name) << r.kind;
        EXPECT_EQ(doc.m_current, 0);
    }
}

TEST(ModelRules, PanoramaAppletSizeComparesFullWidthAndHalfHeight)
{
    CVesperAuthorDoc doc;
    doc.m_panoramaWidth = 300;
    doc.m_panoramaHeight = 100;
    // With a panorama width of 300: 299 is below it, so both sides are halved to 149 and 99; at
    // 300 and above, the width is held at 300 and only the height is halved, 200 to 100 and 150 to
    // 75.
    struct Row { int cx, cy, w, h; } rows[] = {
        {299, 199, 149, 99}, {300, 200, 300, 100}, {1000, 150, 300, 75},
    };
    for (const Row& r : rows) {
        CSize s = doc.PanoramaAppletSize(r.cx, r.cy);
        EXPECT_EQ(s.cx, r.w);
        EXPECT_EQ(s.cy, r.h);
    }
}

TEST(ModelRules, UrlsAndServerPaths)
{
    CVesperAuthorDoc doc;
    doc.m_items.push_back(std::make_unique<CProjectItem>());
    struct Row { const char* url; const char* page; } urls[] = {
        {"example.org/a", "http://example.org/a"},
        {"mailto:me@x.org", "mailto:me@x.org"},
        {"ftp://x.org", "ftp://x.org"},
        {"a.b.c.d:80/x", "http://a.b.c.d:80/x"}, // colon after the seventh character
        {"", "http://"},
    };
    for (const Row& r : urls) {
        doc.m_items[0]->m_url = r.url;
        EXPECT_EQ(doc.GetItemUrl(0), r.page) << r.url;
    }
    // An index past the last entry gives an empty string.
    EXPECT_EQ(doc.GetItemUrl(1), "");

    // The site path is whatever follows the host, without a trailing slash. The scheme is matched
    // regardless of case, and a leading slash is taken as part of the host.
    struct Site { const char* server; const char* site; } sites[] = {
        {"http://host.org/~me/", "/~me"},
        {"HTTP://host.org", ""},
        {"host.org/a/b", "/a/b"},
        {"/host/x/", "/x"},
    };
    for (const Site& s : sites) {
        doc.m_serverUrl = s.server;
        EXPECT_EQ(doc.GetSitePath(), s.site) << s.server;
    }
    // The root loses both of its slashes and the doubled leading slash of the image path becomes
    // one. GetAppletDir returns the name without the leading slash that m_appletDir holds.
    doc.m_rootPath = "/www/";
    doc.m_imagePath = "//img";
    EXPECT_EQ(doc.GetRootDir(), "www");
    EXPECT_EQ(doc.GetImageDir(), "/img");
    EXPECT_EQ(doc.GetAppletDir(), "vespernet");
    EXPECT_EQ(doc.m_appletDir, "/vespernet");
}

TEST(ModelRules, TextsAudioAndTimes)
{
    CVesperAuthorDoc doc;
    // The entry, slider and include-box vectors are indexed in parallel, so each entry needs all
    // three.
    for (int i = 0; i < 2; ++i) {
        doc.m_items.push_back(std::make_unique<CProjectItem>());
        doc.m_timeSliders.emplace_back();
        doc.m_includeBoxes.push_back(0);
    }
    // The doubled quote at the start is dropped from the text shown, while the inner quotes are
    // kept.
    doc.m_items[0]->m_text = "\"\"Say \"cheese\"";
    EXPECT_EQ(doc.GetItemText(0), "Say \"cheese\"");
    EXPECT_FALSE(doc.UsesAudio());
    // The audio hotspot reads back -1 as its target entry even though 99 is passed, and it makes
    // entry 1 count as having audio.
    doc.AddHotspot(1, 0, 0, "", "a.gsm", LinkAudio, 0, 0, "", 99);
    EXPECT_EQ(doc.GetHotspot(1, 0)->m_targetItem, -1);
    EXPECT_TRUE(doc.ItemHasAudio(1));
    EXPECT_TRUE(doc.UsesAudio());
    // The background audio name comes back with .gsm in place of .WAV; the base name keeps its
    // case.
    doc.m_bgAudioFile = "Back.WAV";
    EXPECT_EQ(doc.GetAudioFileForPage(), "Back.gsm");

    // The entry time is read from the slider position. Entry 0 has no time yet, so not all times
    // are set.
    doc.m_timeSliders[1].SetPos(7);
    EXPECT_EQ(doc.GetItemTime(1), 7);
    EXPECT_FALSE(doc.AllTimesSet());

    // The entry dialog stores what was typed; the slider shows it in range.
    doc.m_maxTime = 60;
    // 90 exceeds the maximum of 60: the entry keeps 90 and the slider is clamped to 60.
    doc.ApplyEntryDialog(0, "t", "u", 90, "", "s.gsm");
    EXPECT_EQ(doc.m_items[0]->m_time, 90);
    EXPECT_EQ(doc.m_timeSliders[0].pos, 60);
}

TEST_F(Model, RemoveAndReverseKeepSelectionRules)
{
    std::string dir = Files({"a1.jpg", "a2.jpg", "a3.jpg", "a4.jpg", "a5.jpg"});
    CVesperAuthorDoc doc;
    doc.OnNewDocument(SlideShow);
    for (const char* f : {"a1.jpg", "a2.jpg", "a3.jpg", "a4.jpg", "a5.jpg"})
        doc.AddItem(dir, f);
    // Each add selects the new entry, so after five adds the selection is index 4.
    EXPECT_EQ(doc.m_current, 4);
    doc.m_current = 2;
    // Reversing maps index i to count - 1 - i: the middle of five, 2, stays 2, and later 0 becomes
    // 4.
    doc.ReverseItems();
    EXPECT_EQ(doc.m_current, 2);
    doc.m_current = 0;
    doc.m_timeSliders[0].SetRange(0, 60);
    doc.m_timeSliders[0].SetPos(9);
    doc.ReverseItems();
    EXPECT_EQ(doc.m_current, 4);
    EXPECT_EQ(doc.m_timeSliders[4].pos, 9); // sliders travel with their entries
    // A selection read from a file that names no entry is left alone.
    for (int none : {-1, INT32_MIN}) {
        doc.m_current = none;
        doc.ReverseItems();
        EXPECT_EQ(doc.m_current, none);
    }
    doc.m_current = 4;

    // Inserting at index 1 selects the inserted entry.
    doc.InsertItem(dir, "a3.jpg", 1);
    EXPECT_EQ(doc.m_current, 1);
    EXPECT_EQ(doc.m_items[1]->m_file, "a3.jpg");

    std::vector<DocHint> hints;
    doc.AddListener([&](DocHint h) { hints.push_back(h); });
    // Removing the selected entry until none are left; the last removal notifies listeners with
    // HintCloseHtml.
    while (doc.GetItemCount() > 0)
        doc.RemoveItem(doc.m_current);
    EXPECT_EQ(doc.m_current, -1);
    EXPECT_EQ(hints.back(), HintCloseHtml);

    doc.ReverseItems(); // empty project: selection stays -1
    EXPECT_EQ(doc.m_current, -1);
}

TEST_F(Model, TextAndVcrApplyTheTextBand)
{
    std::string dir = Files({"a.jpg"});
    CVesperAuthorDoc doc;
    doc.OnNewDocument(SlideShow);
    doc.AddItem(dir, "a.jpg");
    // 125 is the 100-pixel picture plus the text band. The first text command removes the band and
    // the second brings it back.
    EXPECT_EQ(doc.m_page.appletHeight, 125);
    RunDocumentCommand(doc, ID_OPTION_TEXT);
    EXPECT_EQ(doc.m_page.appletHeight, 100);
    RunDocumentCommand(doc, ID_OPTION_TEXT);
    // VCR alone re-applies the band from the first entry's size.
    doc.m_page.appletWidth = doc.m_page.appletHeight = 1;
    RunDocumentCommand(doc, ID_OPTION_VCR);
    EXPECT_EQ(doc.m_page.appletWidth, 200);
    EXPECT_EQ(doc.m_page.appletHeight, 125);
    // The VCR command also leaves m_showVcr at 0.
    EXPECT_EQ(doc.m_showVcr, 0);
}

TEST_F(Model, NewDocumentReadsItsKindsSettings)
{
    vesper::WriteFileBytes(home.dir() + "Vesper.ini",
                           "[INFORMATION]\r\nLast Path = /pics/\r\n"
                           "[ShowWindow]\r\nImagePath = /img\r\nGroup = Home\r\nServer = Main\r\n"
                           "HTMLName = show.html\r\nMaxTimebar=60\r\nMinTimebar = 2\r\n");
    // The category section is named from Group and Server in ShowWindow, giving Home-Main. The
    // password is stored scrambled and read back in plain form.
    CIniFile cat;
    cat.WriteString("Home-Main", "Passwd", ScramblePassword("secret"));
    cat.WriteString("Home-Main", "ServerURL", "http://h.org/");
    ASSERT_TRUE(cat.Save(home.dir() + "Category.ini"));

    CVesperAuthorDoc doc;
    doc.OnNewDocument(SlideShow);
    EXPECT_EQ(doc.m_imagePath, "/img");
    EXPECT_EQ(doc.m_htmlName, "show.html");
    EXPECT_EQ(doc.m_maxTime, 0); // "MaxTimebar=60" is not a key line
    EXPECT_EQ(doc.m_minTime, 2);
    EXPECT_EQ(doc.m_password, "secret");
    EXPECT_EQ(doc.m_serverUrl, "http://h.org/");
    EXPECT_EQ(doc.m_browseFolder, "/pics/");
    // Neither the class name nor the colours are in the written settings, so these values come
    // from the slide-show kind itself.
    EXPECT_EQ(doc.m_className, "vslide.class");
    EXPECT_EQ(doc.m_page.textColour, 0xFFFFFFu);
    EXPECT_EQ(doc.m_page.backColour, 0u);
    // Audio playback is on for a new slide show but off for a new audio project.
    EXPECT_EQ(doc.m_playAudio, 1);

    CVesperAuthorDoc audio;
    audio.OnNewDocument(Audio);
    EXPECT_EQ(audio.m_playAudio, 0);
    // DeleteContents puts the global current kind back to NoKind.
    audio.DeleteContents();
    EXPECT_EQ(CurrentKind(), NoKind);
}

TEST_F(Model, SettingsFollowTheCurrentKindThroughout)
{
    vesper::WriteFileBytes(home.dir() + "Vesper.ini",
                           "[VesperPanorama]\r\nImagePath = /pano\r\nWidth = 300\r\nHeight = 90\r\n");
    // The section and its kind's own keys come from the same kind.
    CVesperAuthorDoc doc;
    // ReadSettings takes its section from the global current kind, so the kind is set first and
    // cleared at the end.
    SetCurrentKind(Panorama);
    doc.ReadSettings();
    EXPECT_EQ(doc.m_imagePath, "/pano");
    EXPECT_EQ(doc.m_panoramaWidth, 300);
    EXPECT_EQ(doc.m_panoramaHeight, 90);
    SetCurrentKind(NoKind);
}

TEST_F(Model, OptionSheetRoundTripsThroughVesperIni)
{
    CVesperAuthorDoc doc;
    doc.OnNewDocument(SlideShow);
    doc.LoadOptionSheet();
    // The panorama page reads 0.927 even though the test writes no distortion.
    EXPECT_DOUBLE_EQ(doc.m_optionSheet.pages[Panorama].distortion, 0.927);
    doc.m_optionSheet.pages[SlideShow].minTime = 3;
    doc.m_optionSheet.pages[SlideShow].maxTime = 30;
    doc.m_optionSheet.pages[Panorama].distortion = 0.5;
    doc.m_optionSheet.pages[Audio].name = "player";
    // Saving writes every page to Vesper.ini and applies the slide-show page to the open document,
    // so m_maxTime takes 30.
    ASSERT_TRUE(doc.SaveOptionSheet());
    EXPECT_EQ(doc.m_maxTime, 30);

    CIniFile ini;
    ini.Load(home.dir() + "Vesper.ini");
    std::string d;
    ASSERT_TRUE(ini.GetString("VesperPanorama", "Distortion", d));
    // Doubles are written with six decimals, the same format IniFile uses for numbers.
    EXPECT_EQ(d, "0.500000");
    ASSERT_TRUE(ini.GetString("VesperAudio", "Name", d));
    EXPECT_EQ(d, "player");
}

TEST(Commands, EnablingFollowsTheKind)
{
    const int ids[] = {ID_OPTION_URL, ID_OPTION_VCR, ID_OPTION_TEXT, ID_IMAGE_EDIT,
                       ID_OPTION_AUDIO, ID_BACKGROUND_AUDIO, ID_REVERSE_MOTION, ID_ORIGINAL_SIZE};
    // One row per kind, one column per id above.
    const bool table[5][8] = {
        {true, true, true, true, true, true, true, false},     // slide show
        {true, false, true, true, true, false, true, false},   // banner
        {false, false, false, false, true, true, true, true},  // panorama
        {false, false, false, false, true, true, true, false}, // motion
        {false, false, false, false, false, false, true, false}, // audio
    };
    // Only the global kind changes between rows; the same document is passed for every one.
    CVesperAuthorDoc doc;
    for (int kind = 0; kind < 5; ++kind) {
        SetCurrentKind(static_cast<AppletKind>(kind));
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(GetCommandState(&doc, ids[c]).enabled, table[kind][c]) << kind << " " << ids[c];
    }
    // With no document at all, publishing is disabled.
    EXPECT_FALSE(GetCommandState(nullptr, ID_PUBLISH).enabled);
    SetCurrentKind(NoKind);
}

TEST_F(Model, OpeningKeepsTimesWithinTheKindsRange)
{
    vesper::WriteFileBytes(home.dir() + "Vesper.ini",
                           "[ShowWindow]\r\nMaxTimebar = 120\r\nMinTimebar = 5\r\n");
    std::string dir = Files({"a.jpg", "b.jpg", "c.jpg"});
    CVesperAuthorDoc doc;
    doc.OnNewDocument(SlideShow);
    for (const char* f : {"a.jpg", "b.jpg", "c.jpg"})
        doc.AddItem(dir, f);
    // The slide-show range from Vesper.ini is 5 to 120: on opening, 150 is lowered to 120, 1 is
    // raised to 5, and 90 is kept.
    doc.m_items[0]->m_time = 90;
    doc.m_items[1]->m_time = 150;
    doc.m_items[2]->m_time = 1;
    ASSERT_TRUE(doc.OnSaveDocument(home.dir() + "t.vsr"));

    CVesperAuthorDoc back;
    ASSERT_TRUE(back.OnOpenDocument(home.dir() + "t.vsr"));
    EXPECT_EQ(back.m_items[0]->m_time, 90);
    EXPECT_EQ(back.m_items[1]->m_time, 120);
    EXPECT_EQ(back.m_items[2]->m_time, 5);
    // The sliders show the clamped times, and their maximum is the range's upper end.
    EXPECT_EQ(back.m_timeSliders[0].pos, 90);
    EXPECT_EQ(back.m_timeSliders[1].max, 120);
}

TEST_F(Model, RemovingAnEarlierEntryKeepsThePanoramaEntry)
{
    std::string dir = Files({"a.jpg", "b.jpg", "c.jpg"});
    CVesperAuthorDoc doc;
    doc.OnNewDocument(Panorama);
    for (const char* f : {"a.jpg", "b.jpg", "c.jpg"})
        doc.AddItem(dir, f);
    // The viewed panorama entry is an index. Removing an earlier entry shifts it from 2 to 1, so
    // it still names c.jpg; removing the viewed entry itself clears it to -1.
    doc.m_viewItem = 2;
    doc.RemoveItem(0);
    EXPECT_EQ(doc.m_viewItem, 1);
    EXPECT_EQ(doc.GetItemFile(doc.m_viewItem), "c.jpg");
    doc.RemoveItem(1);
    EXPECT_EQ(doc.m_viewItem, -1);
}

TEST(ModelRules, HotspotTargetsOfAddressesGetAScheme)
{
    struct Row { int link; const char* typed; const char* stored; } rows[] = {
        {LinkUrl, "example.com/a", "http://example.com/a"},
        {LinkUrl, "HTTPS://x", "HTTPS://x"},
        {LinkUrl, "FTP://host", "FTP://host"},
        {LinkPopup, "page.html", "http://page.html"},
        {LinkUrl, "", "http://"},
        {LinkImage, "pic.jpg", "pic.jpg"},
        {LinkBack, "back.jpg", "back.jpg"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CVesperAuthorDoc::HotspotTarget(r.link, r.typed), r.stored) << r.typed;
}
