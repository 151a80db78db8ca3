// The publish and preview jobs end to end: whole projects of every kind go
// to a real FTP server (pyftpdlib on 127.0.0.1, reached through FtpHost and
// FtpPort) or into the preview folder, and what arrives is read back byte
// for byte, together with everything the user was shown, in order.

#include "publish/JobFiles.h"
#include "publish/PreviewJob.h"
#include "publish/PreviewServer.h"
#include "publish/PublishJob.h"
#include "publish/SftpClient.h"

#include "TestServers.h"
#include "common/Paths.h"
#include "common/RecordingPrompt.h"
#include "common/TextFile.h"
#include "document/VesperAuthorDoc.h"
#include "pagegen/PageJoin.h"
#include "warble/Wave.h"

#include <chrono>
#include <csignal>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using namespace vesper;
namespace fs = std::filesystem;
using V = std::vector<std::string>;
using Tree = std::map<std::string, std::string>; // relative path -> bytes

namespace {

// Suffix appended to upload failure messages; the leading line feed puts it on a line of its own
// below the failure text, and the failure table's expected messages are built from it.
constexpr const char* kNotFinished = "\nThe publish task will not be finished successfully.";
// SHA-256 of tls/self-signed.pem's certificate, as certificate viewers show it.
constexpr const char* kSelfSignedSha256 =
    "17:37:4B:9B:C4:06:53:49:28:BF:5A:53:53:8B:84:1D:8C:38:4D:46:BD:91:FD:FE:19:7D:8A:16:76:F9:9B:46";
// The preview job's version of the suffix, used the same way in the preview failure table.
constexpr const char* kPreviewNotFinished = "\nThe preview task will not be finished successfully.";

// Everything the job shows, as one ordered list of events.
class EventPrompt : public RecordingPrompt {
public:
    // Each override puts a tag ("msg:", "ask:", "status:", "file:" and so on) in front of the
    // text, so one vector keeps the order across every kind of call. Tests compare the whole list
    // or count exact entries.
    V events;
    std::string cancelAtText; // the user cancels during the first block after this text

    // Records the message, then hands it to the base class so its message list and its answer
    // still apply.
    PromptAnswer Message(const std::string& text, PromptButtons b, PromptIcon i,
                         const std::string& c) override
    {
        events.push_back("msg:" + text);
        return RecordingPrompt::Message(text, b, i, c);
    }
    // The question is recorded before the base class decides the answer and stores the file list.
    bool AskExistingFiles(const std::string& q, const V& files) override
    {
        events.push_back("ask:" + q);
        return RecordingPrompt::AskExistingFiles(q, files);
    }
    void SetStatusText(const std::string& t) override
    {
        events.push_back("status:" + t);
        RecordingPrompt::SetStatusText(t);
    }
    void OpenUrl(const std::string& u) override
    {
        events.push_back("url:" + u);
        RecordingPrompt::OpenUrl(u);
    }
    // Only recorded; the progress calls below are not passed to the base class, except that
    // ProgressPos sets its cancel flag.
    void ProgressBegin(const std::string& t) override { events.push_back("begin:" + t); }
    void ProgressRange(long long l, long long h) override
    {
        events.push_back("range:" + std::to_string(l) + "-" + std::to_string(h));
    }
    // Once armed, every position report sets the base class's cancelProgress and never clears it.
    // So a cancel takes effect at the first position report after the matching progress text,
    // which is the first block of that file.
    void ProgressPos(long long p) override
    {
        events.push_back("pos:" + std::to_string(p));
        cancelProgress = cancelProgress || m_armed;
    }
    // Arms the cancel when the text equals cancelAtText exactly. An empty cancelAtText never arms,
    // so the user never cancels unless a test sets it.
    void ProgressText(const std::string& t) override
    {
        events.push_back("text:" + t);
        m_armed = m_armed || (!cancelAtText.empty() && t == cancelAtText);
    }
    void ProgressEnd() override { events.push_back("end"); }
    void BeginWait() override { events.push_back("wait"); }
    void EndWait() override { events.push_back("endwait"); }

    // Sticky: it stays true for the life of this prompt, so tests reset it by assigning a fresh
    // EventPrompt.
    bool m_armed = false;
    // Counts whole-event matches only, so "end" does not match "endwait".
    int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
    bool Has(const std::string& e) const { return Count(e) > 0; }
    // Returns a copy of the base class's recorded messages, by value.
    V Messages() const { return messages; }
};

// A short 8 kHz 16-bit mono WAV, written here so the fixture is plain.
std::string SineWav(int samples)
{
    // Builds little-endian 16-bit samples first, so the header can give their exact byte count.
    std::string pcm;
    for (int i = 0; i < samples; ++i) {
        // The amplitude of 8000 stays well inside the int16 range. A step of 0.3 radians gives
        // about 21 samples per cycle.
        auto s = static_cast<int16_t>(8000 * std::sin(i * 0.3));
        pcm += static_cast<char>(s & 0xFF);
        pcm += static_cast<char>((s >> 8) & 0xFF);
    }
    // Writes a little-endian 32-bit value, low byte first. For example, 16000 becomes the bytes
    // 0x80 0x3E 0x00 0x00.
    auto le32 = [](uint32_t v) {
        return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    };
    auto le16 = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    // A 44-byte header: RIFF size = 36 + data bytes, a 16-byte fmt chunk, PCM format 1, one
    // channel, 8000 Hz, a byte rate of 16000 (8000 × 2), a block align of 2, and 16 bits. With
    // 1600 samples, the data is 3200 bytes and RIFF holds 3236.
    return "RIFF" + le32(36 + static_cast<uint32_t>(pcm.size())) + "WAVEfmt " + le32(16) + le16(1) +
           le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16) + "data" +
           le32(static_cast<uint32_t>(pcm.size())) + pcm;
}

// Raw GSM 06.10: 33-byte frames, each opening with the 0xD magic nibble.
bool LooksLikeGsm(const std::string& b)
{
    // An empty buffer or a length that is not a multiple of 33 is rejected before any frame is
    // looked at. For example, 66 bytes passes as two frames.
    if (b.empty() || b.size() % 33 != 0)
        return false;
    // Only the high nibble of each frame's first byte is checked (offsets 0, 33, 66, ...). A run
    // of '\xD3' bytes therefore passes.
    for (size_t i = 0; i < b.size(); i += 33)
        if ((static_cast<unsigned char>(b[i]) >> 4) != 0xD)
            return false;
    return true;
}

// Maps each regular file under `folder`, by its path relative to `folder`, to its bytes. Folders
// that hold no file leave no trace.
Tree ReadTree(const std::string& folder)
{
    Tree t;
    // Directories are walked through but skipped as entries, so a created but empty folder never
    // shows up in a tree comparison.
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file())
            continue;
        std::string bytes;
        ReadFileBytes(e.path().string(), bytes);
        // A key looks like "slideshow/images/pic1.jpg", with no leading folder, which matches the
        // names in KindCase::expected.
        t[fs::relative(e.path(), folder).string()] = bytes;
    }
    return t;
}

// Returns the names in std::map order, which is sorted. So expected name lists must be given
// sorted, as the tests do.
V Keys(const Tree& t)
{
    V k;
    for (const auto& [name, bytes] : t)
        k.push_back(name);
    return k;
}

// Settings for the five page kinds, all on server Main of group Home. HTMLPath and ImagePath
// decide the remote folders in the expectations, for example /slideshow/images. The audio kind
// puts its files under /audio/sounds instead of an images folder.
const char* kVesperIni =
    "[INFORMATION]\nPackage = \nGroups = Home:\n[Groups]\nHome = Main:\n"
    "[ShowWindow]\nHTMLName = slideshow.html\nServer = Main\nGroup = Home\nHTMLPath = /slideshow\n"
    "ImagePath = /slideshow/images\nMaxTimebar = 60\nMinTimebar = 1\n"
    "[VesperBanner]\nHTMLName = banner.html\nServer = Main\nGroup = Home\nHTMLPath = /banner\n"
    "ImagePath = /banner/images\nMaxTimebar = 60\nMinTimebar = 1\n"
    "[VesperPanorama]\nHTMLName = panorama.html\nServer = Main\nGroup = Home\nHTMLPath = /panorama\n"
    "ImagePath = /panorama/images\nWidth = 400\nHeight = 200\nDistortion = 0.927000\n"
    "[VesperMotion]\nHTMLName = motion.html\nServer = Main\nGroup = Home\nHTMLPath = /motion\n"
    "ImagePath = /motion/images\n"
    "[VesperAudio]\nHTMLName = audio.html\nServer = Main\nGroup = Home\nHTMLPath = /audio\n"
    "ImagePath = /audio/sounds\nName = vaudio\n";

// A program directory, a media folder, a private temporary folder and, on
// demand, a pyftpdlib server whose home holds the root directory "site".
class JobTest : public ::testing::Test {
public:
    // Each test gets a fresh program folder with settings, templates and archives, with the
    // preview and temporary files redirected into a scratch folder.
    void SetUp() override
    {
        SetProgramDir(program.Path());
        // The old TMPDIR is kept so TearDown can put it back. An empty value means it was unset.
        if (const char* t = getenv("TMPDIR"))
            m_oldTmp = t;
        // The preview folder is built from the temporary folder, so previews land inside `temp`
        // where ReadTree can inspect them.
        setenv("TMPDIR", temp.Path().c_str(), 1);
        program.Write("Vesper.ini", kVesperIni);
        // One template per kind. Each holds its kind's name in a comment, so PageHead can tell the
        // kinds apart.
        for (const char* sam : {"showwindow", "banner", "panorama", "motion", "audio"})
            program.Write(std::string(sam) + ".sam", std::string("<html><!-- ") + sam + " -->\n<body>\n");
        // Five bases times four endings gives 20 archive files. Each holds its own file name as
        // content, so a byte comparison shows which archive was sent.
        for (const char* base : {"vslide", "vbanner", "vpanorama", "vmotion", "vaudio"})
            for (const char* end : {".jar", ".CAB", "a.jar", "a.CAB"})
                program.Write(base + std::string(end), std::string("archive ") + base + end + "\n");
        // Port 21 is only a placeholder until StartServer or StartSshServer rewrites Category.ini
        // with the port the child server actually got.
        WriteCategory(21);
        // The root directory "site" inside the server's home, which the default RootPath "/site/"
        // refers to.
        fs::create_directory(site.Path() + "site");

        // Stub loader: every picture counts as loaded, so plain text files can stand in for
        // images.
        CVesperAuthorDoc::SetPictureLoader([](const std::string&, int, int, int) {
            CVesperAuthorDoc::LoadedPicture p;
            p.ok = true;
            return p;
        });
        // Converts with CWave: the sound opens from `in` and is saved to `out`. Success needs both
        // calls to return 1, so a file that is not a wave makes the conversion fail.
        SetSoundConverter([](const std::string& in, const std::string& out) {
            CWave wave;
            return wave.Open(in) == 1 && wave.SaveAs(out) == 1;
        });
    }
    // Undoes the hooks and globals that SetUp installed, so later tests see the defaults.
    void TearDown() override
    {
        SetSoundConverter({});
        CVesperAuthorDoc::SetPictureLoader({});
        SetProgramDir("");
        // The runner's own folder again, never the user's.
        if (m_oldTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_oldTmp.c_str(), 1);
    }
    std::string m_oldTmp;

    // Rewrites the whole Category.ini section for Home-Main. The password is stored scrambled, and
    // connectionKeys adds the extra lines a test sets for the connection.
    void WriteCategory(int port, const std::string& user = "bob", const std::string& root = "/site/",
                       const std::string& password = "secret")
    {
        program.Write("Category.ini", "[Home-Main]\nServerURL = www.example.com/~bob/\nRootPath = " + root +
                                          "\nUserid = " + user + "\nPasswd = " + ScramblePassword(password) +
                                          "\nFtpHost = 127.0.0.1\nFtpPort = " + std::to_string(port) + "\n" +
                                          connectionKeys);
    }

    // Starts the server and points "Category.ini" at it.
    bool StartServer()
    {
        // With ssh set, the same call starts sshd instead, so tests and FreshServer do not need to
        // know which server is running.
        if (ssh)
            return StartSshServer();
        // Without a Python that has pyftpdlib, this returns false, and REQUIRE_SERVER then skips
        // the test.
        if (PyftpdPython().empty())
            return false;
        // The server's home folder comes first, then the mode's extra options such as --tls or
        // --no-active.
        V args = {site.Path()};
        args.insert(args.end(), serverArgs.begin(), serverArgs.end());
        if (!server.Start(PyftpdPython(), TestScript("pyftpd_server.py"), args))
            return false;
        WriteCategory(server.Port());
        return true;
    }

    // sshd for the user running the tests: the site's folder by its full
    // path, key log-in, the host key pinned (connectionKeys may add more).
    bool StartSshServer()
    {
        // Returns false when sshd cannot be used, so callers can skip the test.
        if (!SshdAvailable())
            return false;
        // The key folder is given to the script; the client key, the host key and its fingerprint
        // file are all read from it.
        V args = {sshKeys.Path()};
        if (sshRelay)
            args.push_back("--relay");
        if (!server.Start(PlainPython(), TestScript("sshd_server.py"), args))
            return false;
        // The SFTP lines are added only for this one write and then taken out again. Without that,
        // every FreshServer would stack another copy of them in connectionKeys.
        const std::string keys = connectionKeys;
        connectionKeys = "Protocol = sftp\nSshKeyFile = " + sshKeys.Path() + "client_key\nSshHostKeySha256 = " +
                         sshKeys.Read("host_key.sha256") + "\n" + keys;
        // SFTP logs in as the user running the tests, with a key instead of a password. So the
        // root path is the site folder's full path and the password is empty.
        WriteCategory(server.Port(), CurrentUserName(), site.Path() + "site/", "");
        connectionKeys = keys;
        return true;
    }

    // pyftpdlib briefly enters the folders it checks, so its folders are
    // only cleared while it is stopped.
    bool FreshServer()
    {
        // Stopping first, clearing, then starting again gives each case an empty root directory
        // and a fresh Category.ini port.
        server.Stop();
        fs::remove_all(site.Path() + "site");
        fs::create_directory(site.Path() + "site");
        return StartServer();
    }

    // A project of `kind` read from the settings, entries added below.
    std::unique_ptr<CVesperAuthorDoc> NewProject(int kind)
    {
        // OnNewDocument reads the kind's paths and page name from Vesper.ini, such as /slideshow
        // and slideshow.html.
        auto doc = std::make_unique<CVesperAuthorDoc>();
        doc->OnNewDocument(kind);
        // The image base name "pic" is why the expected names read pic1.jpg, pic2.gsm and so on.
        doc->m_page.imageName = "pic";
        doc->m_page.appletWidth = 200;
        doc->m_page.appletHeight = 100;
        return doc;
    }
    // An entry `file` of the media folder (written with `bytes` when given)
    // with display time `time` and, optionally, its own sound.
    void AddEntry(CVesperAuthorDoc& doc, const std::string& file, int time,
                  const std::string& sound = "")
    {
        // Entries read from the media folder. The media type is guessed from the file name, so
        // "note.wav" counts as a sound entry.
        auto item = std::make_unique<CProjectItem>();
        item->m_dir = media.Path();
        item->m_file = file;
        item->m_media = MediaOfFile(file);
        item->m_time = time;
        if (!sound.empty()) {
            item->m_audioDir = media.Path();
            item->m_audioFile = sound;
        }
        doc.m_items.push_back(std::move(item));
        // m_items, m_timeSliders and m_includeBoxes grow by one each, and they stay in step by
        // index. The slider's pos mirrors m_time; the "time not set" cases zero both.
        CTimeSlider slider;
        slider.pos = time;
        doc.m_timeSliders.push_back(slider);
        doc.m_includeBoxes.push_back(0);
    }
    std::string Media(const std::string& name) const { return media.Read(name); }
    void WriteMedia(const std::string& name, const std::string& bytes) const { media.Write(name, bytes); }
    // 1600 samples make a 3244-byte wave file (44 header bytes plus 3200 data bytes).
    void WriteSound(const std::string& name) const { media.Write(name, SineWav(1600)); }
    // A picture is plain text naming itself, which the stub loader accepts and which byte
    // comparisons can tell apart.
    void WritePicture(const std::string& name) const { media.Write(name, "picture " + name + "\n"); }

    std::string Archive(const std::string& name) const { return program.Read(name); }
    // What every page of the kind starts with: its template, three line feeds.
    std::string PageHead(int kind) const
    {
        // Line endings are first reduced to LF and then all turned into CRLF, so the head matches
        // even if the template mixes endings. Three CRLF pairs follow.
        return ToCrLf(FromCrLf(program.Read(TemplateFileOf(kind)))) + "\r\n\r\n\r\n";
    }
    // Example: temp is "/x/", the user part is "runner" → "/x/vesper-runner/Test/".
    std::string PreviewFolder() const { return temp.Path() + "vesper-" + UserNameForTest() + "/Test/"; }
    static std::string UserNameForTest()
    {
        // TempDir ends with a slash, which pop_back removes; the 8 characters of "/vesper-" are
        // then skipped. Example: "/x/vesper-runner/" → "runner".
        std::string dir = TempDir();
        dir.pop_back();
        return dir.substr(dir.rfind("/vesper-") + 8);
    }

    // Each file step is pushed into the same event list as the prompt calls, so uploads appear as
    // "file:<target>" between the status and progress events.
    bool Publish(CVesperAuthorDoc& doc, bool browse = true)
    {
        return PublishDispatch(doc, browse, [this](const FileStep& step) {
            prompt.events.push_back("file:" + step.target);
        });
    }

    // Scratch folders: the program directory, the media sources, the temporary root holding the
    // preview folder, and the server's home.
    ScratchFolder program, media, temp, site;
    ChildServer server;
    V serverArgs;               // pyftpd_server.py options
    std::string connectionKeys; // more lines of the server's section
    bool ssh = false;           // sshd instead of pyftpdlib
    bool sshRelay = false;      // through the relay that can stop answering
    ScratchFolder sshKeys;
    // The prompt that every job in the test talks to.
    EventPrompt prompt;
    // Declared after `prompt`, so it is built after it and destroyed before it, while the prompt
    // it holds still exists.
    ScopedUserPrompt scope{prompt};
};

// Starts the server chosen by the current settings, or skips the test when that server cannot run.
#define REQUIRE_SERVER()                                                                    \
    if (!StartServer())                                                                     \
    GTEST_SKIP() << "python3-pyftpdlib is not installed"

// ---- one project of every kind ------------------------------------------------

struct KindCase {
    const char* name;
    int kind;
    // Writes the media and adds the entries for this case into a new project of `kind`.
    std::function<void(JobTest&, CVesperAuthorDoc&)> build;
    // Files below the root directory: name -> where its bytes come from
    // ("archive:X", "media:X", "gsm:X" = the converted sound beside X, "page").
    std::map<std::string, std::string> expected;
    // Expected in the flat preview folder together with the page. Index 0 is always the jar and
    // index 1 the CAB, which the page checks rely on.
    V previewFiles; // names in the preview folder, besides the page
    // The preview page is named after the kind's archive base, such as vslide.html, not after the
    // HTMLName in the settings.
    const char* previewPage;
};

// Build only forwards to the case's lambda, which is given this fixture so it can use its folders.
class JobKinds : public JobTest {
public:
    void Build(const KindCase& c, CVesperAuthorDoc& doc) { c.build(*this, doc); }
    std::vector<KindCase> Cases();
};

std::vector<KindCase> JobKinds::Cases()
{
    // The expected names show the pattern: a slide show, panorama or motion project with any sound
    // gets the "a" archives (vslidea, ...), the banner without sounds and the audio page get the
    // plain ones, and every kind puts them under vespernet.
    return {
        {"slide show with sounds", SlideShow,
         [](JobTest& t, CVesperAuthorDoc& d) {
             t.WritePicture("beach.jpg"); t.WritePicture("dune.jpg"); t.WritePicture("sea.jpg");
             t.WriteSound("wave.wav"); t.WriteSound("gull.WAV"); t.WriteSound("bg.wav");
             // A file that is already GSM (one 33-byte frame) goes up unchanged as pic3.gsm
             // instead of being converted.
             t.WriteMedia("wind.gsm", std::string(33, '\xD3'));
             // gull.WAV has a capital extension and is still converted; its GSM file is expected
             // beside it as gull.gsm.
             t.AddEntry(d, "beach.jpg", 5, "wave.wav");
             t.AddEntry(d, "dune.jpg", 6, "gull.WAV");
             t.AddEntry(d, "sea.jpg", 7, "wind.gsm");
             d.m_bgAudioDir = t.media.Path();
             d.m_bgAudioFile = "bg.wav";
         },
         {{"vespernet/vslidea.jar", "archive:vslidea.jar"}, {"vespernet/vslidea.CAB", "archive:vslidea.CAB"},
          {"slideshow/images/bg.gsm", "gsm:bg.wav"},
          {"slideshow/images/pic1.jpg", "media:beach.jpg"}, {"slideshow/images/pic1.gsm", "gsm:wave.wav"},
          {"slideshow/images/pic2.jpg", "media:dune.jpg"}, {"slideshow/images/pic2.gsm", "gsm:gull.WAV"},
          {"slideshow/images/pic3.jpg", "media:sea.jpg"}, {"slideshow/images/pic3.gsm", "media:wind.gsm"},
          {"slideshow/slideshow.html", "page"}},
         {"vslidea.jar", "vslidea.CAB", "bg.gsm", "pic1.jpg", "pic1.gsm", "pic2.jpg", "pic2.gsm",
          "pic3.jpg", "pic3.gsm"},
         "vslide.html"},
        {"banner, first entry GIF in capitals", Banner,
         [](JobTest& t, CVesperAuthorDoc& d) {
             // Both pictures are expected as .gif, pic1.gif and pic2.gif, the second although its
             // source is a .jpg. Its bytes are sent unchanged.
             t.WritePicture("one.GIF"); t.WritePicture("two.jpg");
             t.AddEntry(d, "one.GIF", 3);
             t.AddEntry(d, "two.jpg", 4);
         },
         {{"vespernet/vbanner.jar", "archive:vbanner.jar"}, {"vespernet/vbanner.CAB", "archive:vbanner.CAB"},
          {"banner/images/pic1.gif", "media:one.GIF"}, {"banner/images/pic2.gif", "media:two.jpg"},
          {"banner/banner.html", "page"}},
         {"vbanner.jar", "vbanner.CAB", "pic1.gif", "pic2.gif"},
         "vbanner.html"},
        {"panorama with a sound entry", Panorama,
         [](JobTest& t, CVesperAuthorDoc& d) {
             t.WritePicture("hall.jpg"); t.WritePicture("yard.jpg"); t.WriteSound("note.wav");
             t.WriteSound("bg.wav");
             // Panorama entries keep their own names instead of picN, and the sound entry is sent
             // as note.gsm.
             t.AddEntry(d, "hall.jpg", 0);
             t.AddEntry(d, "note.wav", 0);
             t.AddEntry(d, "yard.jpg", 0);
             // The hotspot plays note.gsm, the name the converted sound entry is sent under.
             d.AddHotspot(0, 10, 20, "listen", "note.gsm", LinkAudio, 0, 0, "", -1);
             d.m_bgAudioDir = t.media.Path();
             d.m_bgAudioFile = "bg.wav";
         },
         {{"vespernet/vpanoramaa.jar", "archive:vpanoramaa.jar"},
          {"vespernet/vpanoramaa.CAB", "archive:vpanoramaa.CAB"},
          {"panorama/images/bg.gsm", "gsm:bg.wav"}, {"panorama/images/hall.jpg", "media:hall.jpg"},
          {"panorama/images/note.gsm", "gsm:note.wav"}, {"panorama/images/yard.jpg", "media:yard.jpg"},
          {"panorama/panorama.html", "page"}},
         {"vpanoramaa.jar", "vpanoramaa.CAB", "bg.gsm", "hall.jpg", "note.gsm", "yard.jpg"},
         "vpanorama.html"},
        {"motion sends no entry sounds", Motion,
         [](JobTest& t, CVesperAuthorDoc& d) {
             t.WritePicture("m1.gif"); t.WritePicture("m2.gif"); t.WriteSound("step.wav");
             t.WriteSound("bg.wav");
             // step.wav is this entry's sound, yet no step.gsm is expected. Only the background
             // sound is sent, as bg.gsm.
             t.AddEntry(d, "m1.gif", 0, "step.wav");
             t.AddEntry(d, "m2.gif", 0);
             d.m_bgAudioDir = t.media.Path();
             d.m_bgAudioFile = "bg.wav";
         },
         {{"vespernet/vmotiona.jar", "archive:vmotiona.jar"}, {"vespernet/vmotiona.CAB", "archive:vmotiona.CAB"},
          {"motion/images/bg.gsm", "gsm:bg.wav"}, {"motion/images/pic1.gif", "media:m1.gif"},
          {"motion/images/pic2.gif", "media:m2.gif"}, {"motion/motion.html", "page"}},
         {"vmotiona.jar", "vmotiona.CAB", "bg.gsm", "pic1.gif", "pic2.gif"},
         "vmotion.html"},
        {"audio page always plain archives", Audio,
         [](JobTest& t, CVesperAuthorDoc& d) {
             t.WriteSound("song.wav");
             // Two GSM frames, sent unchanged as pic2.gsm, while song.wav is converted to
             // pic1.gsm.
             t.WriteMedia("talk.gsm", std::string(66, '\xD1'));
             t.AddEntry(d, "song.wav", 0);
             t.AddEntry(d, "talk.gsm", 0);
         },
         {{"vespernet/vaudio.jar", "archive:vaudio.jar"}, {"vespernet/vaudio.CAB", "archive:vaudio.CAB"},
          {"audio/sounds/pic1.gsm", "gsm:song.wav"}, {"audio/sounds/pic2.gsm", "media:talk.gsm"},
          {"audio/audio.html", "page"}},
         {"vaudio.jar", "vaudio.CAB", "pic1.gsm", "pic2.gsm"},
         "vaudio.html"},
    };
}

TEST_F(JobKinds, PublishesEveryKindToARealServer)
{
    REQUIRE_SERVER();
    // The same files whatever carries them: plain FTP in active mode, and
    // explicit FTPS in passive mode to a server that refuses active mode.
    struct Mode {
        const char* name;
        V serverArgs;
        std::string keys;
        bool ssh;
    };
    // Active plain FTP always runs. FTPS and SFTP are added only where the server software
    // supports them.
    std::vector<Mode> modes = {{"plain, active", {}, "", false}};
    if (PyftpdHasTls())
        modes.push_back({"explicit FTPS, passive",
                         {"--no-active", "--tls", "explicit", TestCertificate("self-signed.pem")},
                         "FtpPassive = 1\nFtpTls = explicit\nFtpCertSha256 = " + std::string(kSelfSignedSha256) +
                             "\n",
                         false});
    if (SshdAvailable())
        modes.push_back({"SFTP", {}, "", true});
    // Every mode is run with every kind, so the same expectations prove that the transport does
    // not change what arrives.
    for (const Mode& mode : modes) {
        for (const KindCase& c : Cases()) {
            SCOPED_TRACE(mode.name);
            SCOPED_TRACE(c.name);
            serverArgs = mode.serverArgs;
            connectionKeys = mode.keys;
            ssh = mode.ssh;
            // Each case starts with an empty root directory, so the tree holds exactly the files
            // of this case.
            ASSERT_TRUE(FreshServer());
            // The prompt outlives the loop, so its event, message and URL lists are cleared by
            // hand for each case.
            prompt.events.clear();
            prompt.messages.clear();
            prompt.openedUrls.clear();
            auto doc = NewProject(c.kind);
            Build(c, *doc);

            ASSERT_TRUE(Publish(*doc));
            // A successful publish shows no message at all.
            EXPECT_EQ(prompt.Messages(), V{});

            const Tree tree = ReadTree(site.Path() + "site");
            // c.expected is a std::map, so these names come out sorted, like Keys(tree).
            V names;
            for (const auto& [name, from] : c.expected)
                names.push_back(name);
            EXPECT_EQ(Keys(tree), names);
            for (const auto& [name, from] : c.expected) {
                SCOPED_TRACE(name);
                // The text after the colon, for example "wave.wav" from "gsm:wave.wav". For "page"
                // there is no colon, so find gives npos, +1 gives 0, and the whole string is
                // returned, which that branch ignores.
                const std::string source = from.substr(from.find(':') + 1);
                // A missing file compares as empty, so the expectation reports a mismatch instead
                // of at() throwing.
                const std::string& got = tree.count(name) ? tree.at(name) : std::string();
                if (from == "page") {
                    // The page that went up equals the copy the job left in the program folder
                    // under the document's HTML name.
                    EXPECT_EQ(got, program.Read(doc->m_htmlName));
                    EXPECT_EQ(got.rfind(PageHead(c.kind), 0), 0u);
                } else if (from.rfind("archive:", 0) == 0) {
                    EXPECT_EQ(got, Archive(source));
                } else if (from.rfind("media:", 0) == 0) {
                    EXPECT_EQ(got, Media(source));
                } else { // converted beside its source, and that is what went up
                    // Drops the three-letter extension and adds "gsm": "gull.WAV" → "gull.gsm".
                    // The file sent must equal the converted file the job wrote into the media
                    // folder.
                    const std::string gsm = source.substr(0, source.size() - 3) + "gsm";
                    EXPECT_EQ(got, Media(gsm));
                    EXPECT_TRUE(LooksLikeGsm(got)) << got.size() << " bytes";
                }
            }
            EXPECT_TRUE(prompt.Has("status:Publish Complete. Disconnecting Server."));
            EXPECT_EQ(prompt.openedUrls,
                      V{"http://www.example.com/~bob/" + doc->GetHtmlDir() + "/" + doc->m_htmlName});
        }
    }
}

TEST_F(JobKinds, PreviewsEveryKindIntoOneFlatFolder)
{
    // No server is needed here: the preview copies into the local folder and opens the page,
    // recorded as an opened URL.
    for (const KindCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        prompt.openedUrls.clear();
        auto doc = NewProject(c.kind);
        Build(c, *doc);

        CPreviewJob job(*doc);
        ASSERT_TRUE(job.OnPreview());
        EXPECT_EQ(prompt.Messages(), V{});
        // The page path is the preview folder plus the kind's preview page name.
        const std::string page = PreviewFolder() + c.previewPage;
        EXPECT_EQ(job.PreviewPagePath(), page);
        EXPECT_EQ(prompt.openedUrls, V{page});

        V expected = c.previewFiles;
        expected.push_back(c.previewPage);
        // Sorted so it can be compared with the sorted Keys of the tree.
        std::sort(expected.begin(), expected.end());
        const Tree tree = ReadTree(PreviewFolder());
        EXPECT_EQ(Keys(tree), expected);
        // The same bytes as on the server, under the same names.
        for (const auto& [name, from] : c.expected) {
            // Keeps only the part after the last slash: "slideshow/images/pic1.gsm" → "pic1.gsm".
            const std::string flat = name.substr(name.rfind('/') + 1);
            // The preview page differs from the uploaded one, so it is checked separately below.
            if (from == "page" || !tree.count(flat))
                continue;
            const std::string source = from.substr(from.find(':') + 1);
            if (from.rfind("archive:", 0) == 0)
                EXPECT_EQ(tree.at(flat), Archive(source)) << flat;
            else if (from.rfind("media:", 0) == 0)
                EXPECT_EQ(tree.at(flat), Media(source)) << flat;
            else
                EXPECT_TRUE(LooksLikeGsm(tree.at(flat))) << flat;
        }
        // The page: template, three line feeds, a fragment naming files
        // without any directory.
        const std::string html = tree.at(c.previewPage);
        // Same head as the uploaded page: the template, then three CRLF pairs.
        EXPECT_EQ(html.rfind(PageHead(c.kind), 0), 0u);
        // No remote folders or server address may leak into the preview page; files are named
        // bare.
        EXPECT_EQ(html.find("vespernet"), std::string::npos);
        EXPECT_EQ(html.find("~bob"), std::string::npos);
        EXPECT_NE(html.find("archive=\"" + c.previewFiles[0] + "\""), std::string::npos);
        EXPECT_NE(html.find("<param name=cabbase value=\"" + c.previewFiles[1] + "\">"), std::string::npos);
        // An empty path parameter makes the applet load its files from the page's own folder.
        EXPECT_NE(html.find("<param name=\"path\" value=\"\">"), std::string::npos);
    }
}

// ---- the upload's steps, failures, question and cancel -----------------------

// Two pictures, the first with a sound, and a background sound.
void SmallSlideShow(JobTest& t, CVesperAuthorDoc& d)
{
    // With these, the slide show needs the "a" archives plus bg.gsm, pic1.jpg, pic1.gsm and
    // pic2.jpg. Its sources are what the failure cases remove or spoil.
    t.WritePicture("beach.jpg");
    t.WritePicture("dune.jpg");
    t.WriteSound("wave.wav");
    t.WriteSound("bg.wav");
    t.AddEntry(d, "beach.jpg", 5, "wave.wav");
    t.AddEntry(d, "dune.jpg", 6);
    d.m_bgAudioDir = t.media.Path();
    d.m_bgAudioFile = "bg.wav";
}

// A panorama whose second entry's name, as a project file may hold it,
// climbs out of the folder it is sent or copied into; its source exists.
void PanoramaNameOutOfFolder(JobTest& t, CVesperAuthorDoc& d)
{
    // The second entry resolves to media/escape.jpg through media/sub/../escape.jpg, so the source
    // is found. Panorama keeps entry names, so the target would lie outside the images folder; the
    // failure tests check that nothing lands there.
    t.WritePicture("hall.jpg");
    t.WritePicture("escape.jpg");
    fs::create_directories(t.media.Path() + "sub");
    t.AddEntry(d, "hall.jpg", 0);
    t.AddEntry(d, "../escape.jpg", 0);
    // The entry's folder is sub/, so "../" leads back into the media folder itself.
    d.m_items[1]->m_dir = t.media.Path() + "sub/";
}

TEST_F(JobTest, UploadShowsEveryStepInOrder)
{
    REQUIRE_SERVER();
    // Four pictures, only the second with its own sound, plus a background sound. This covers
    // every stage of the upload once.
    auto doc = NewProject(SlideShow);
    for (const char* f : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        WritePicture(f);
        AddEntry(*doc, f, 4);
    }
    WriteSound("s.wav");
    WriteSound("bg.wav");
    doc->m_items[1]->m_audioDir = media.Path();
    doc->m_items[1]->m_audioFile = "s.wav";
    doc->m_bgAudioDir = media.Path();
    doc->m_bgAudioFile = "bg.wav";

    ASSERT_TRUE(Publish(*doc));
    // Every file is below one 4096-byte block, so the client moves the bar
    // to the top of each file's sub-range once; four entries share 20..80.
    const std::string img = "file:site/slideshow/images/";
    // The numbers come from range 0-100: archives up to 10, the background sound to 20, each of
    // the four images adds (80-20)/4 = 15 (35, 50, 65, 80), and the page takes it to 100. Status
    // texts count images from 0 and progress texts from 1. The entry sound follows its picture at
    // the same position, 50.
    const V expected = {
        "status:Checking existing files.", "status:",
        "status:Connecting to Server ...", "begin:Progress", "range:0-100", "text:Connecting to Server ...",
        "status:Sending Class File", "text:Class Files",
        "file:site/vespernet/vslidea.jar", "pos:10", "file:site/vespernet/vslidea.CAB", "pos:10", "pos:10",
        "status:Sending Background Audio File", "text:Sending Background Audio File",
        img + "bg.gsm", "pos:20", "pos:20",
        "status:Sending Image File0", "text:Image Files : 1/4", img + "pic1.jpg", "pos:35",
        "status:Sending Image File1", "text:Image Files : 2/4", img + "pic2.jpg", "pos:50",
        "status:Sending Audio File1", img + "pic2.gsm", "pos:50",
        "status:Sending Image File2", "text:Image Files : 3/4", img + "pic3.jpg", "pos:65",
        "status:Sending Image File3", "text:Image Files : 4/4", img + "pic4.jpg", "pos:80",
        "pos:80", "status:Sending HTML File", "text:HTML File",
        "file:site/slideshow/slideshow.html", "pos:100", "pos:100",
        "status:Publish Complete. Disconnecting Server.", "status:", "end",
        "url:http://www.example.com/~bob/slideshow/slideshow.html", "status:",
    };
    // Compares the whole sequence, so any added, missing or reordered event fails the test.
    EXPECT_EQ(prompt.events, expected);
    // The page the HTML view shows is the fragment that went up.
    EXPECT_NE(program.Read("slideshow.html").find(doc->m_textBuffer.GetText("\r\n")), std::string::npos);
}

// A project builder plus an optional step that breaks one thing, and the exact messages the user
// must see.
struct FailureCase {
    const char* name;
    int kind;
    std::function<void(JobTest&, CVesperAuthorDoc&)> build;
    // May be empty; the loops call it only when it is set.
    std::function<void(JobTest&, CVesperAuthorDoc&)> spoil;
    V messages;
};

TEST_F(JobTest, EveryFailureShowsItsMessageAndEndsTheJob)
{
    REQUIRE_SERVER();
    // A path inside the server's root directory, for example "site/vespernet" under the server
    // home.
    auto server = [](JobTest& t, const std::string& path) { return t.site.Path() + "site/" + path; };
    // A regular file where the job needs a directory, so creating the directory fails.
    auto blockWithFile = [server](JobTest& t, const std::string& path) {
        fs::create_directories(fs::path(server(t, path)).parent_path());
        t.site.Write("site/" + path, "in the way");
    };
    // A directory where the job uploads a file, so the server refuses to store it.
    auto blockWithDir = [server](JobTest& t, const std::string& path) {
        fs::create_directories(server(t, path));
    };
    // The failed file's path is appended after the final line feed, for example
    // "site/vespernet/vslidea.jar".
    const std::string transfer = "Failed to transfer the following file." + std::string(kNotFinished) + "\n";
    const std::vector<FailureCase> cases = {
        {"no user id", SlideShow, SmallSlideShow,
         [](JobTest&, CVesperAuthorDoc& d) { d.m_userId.clear(); },
         {"Userid or password does not exist. Server Login Failure."}},
        {"wrong password", SlideShow, SmallSlideShow,
         [](JobTest&, CVesperAuthorDoc& d) { d.m_password = "guess"; }, {"Server login failure."}},
        {"root missing", SlideShow, SmallSlideShow,
         [](JobTest&, CVesperAuthorDoc& d) { d.m_rootPath = "/nosuch/"; },
         {"The root path(nosuch) does not exist.\nPlease check the path."}},
        {"a time not set", SlideShow, SmallSlideShow,
         [](JobTest&, CVesperAuthorDoc& d) { d.m_items[1]->m_time = d.m_timeSliders[1].pos = 0; },
         {"Some Time properties were not set!\nPlease select time properties."}},
        {"applet directory cannot be made", SlideShow, SmallSlideShow,
         [=](JobTest& t, CVesperAuthorDoc&) { blockWithFile(t, "vespernet"); },
         {"Can not make the path!\nsite/vespernet", "vespernet does not exist." + std::string(kNotFinished)}},
        {"archive refused by the server", SlideShow, SmallSlideShow,
         [=](JobTest& t, CVesperAuthorDoc&) { blockWithDir(t, "vespernet/vslidea.jar"); },
         {transfer + "site/vespernet/vslidea.jar"}},
        {"archive missing here", SlideShow, SmallSlideShow,
         [](JobTest& t, CVesperAuthorDoc&) { fs::remove(t.program.Path() + "vslidea.CAB"); },
         {transfer + "site/vespernet/vslidea.CAB"}},
        {"image directory cannot be made", SlideShow, SmallSlideShow,
         [=](JobTest& t, CVesperAuthorDoc&) { blockWithFile(t, "slideshow"); },
         {"Can not make the path!\nsite/slideshow", "slideshow/images does not exist." + std::string(kNotFinished)}},
        {"background sound missing", SlideShow, SmallSlideShow,
         [](JobTest& t, CVesperAuthorDoc&) { fs::remove(t.media.Path() + "bg.wav"); },
         {"Failed to transfer the background audio file." + std::string(kNotFinished)}},
        {"picture missing", SlideShow, SmallSlideShow,
         [](JobTest& t, CVesperAuthorDoc&) { fs::remove(t.media.Path() + "dune.jpg"); },
         {"Failed to transfer image files." + std::string(kNotFinished)}},
        {"entry sound not a sound", SlideShow, SmallSlideShow,
         [](JobTest& t, CVesperAuthorDoc&) { t.WriteMedia("wave.wav", "not a wave"); },
         {"Failed to transfer image and audio files." + std::string(kNotFinished)}},
        {"HTML directory cannot be made", SlideShow, SmallSlideShow,
         [=](JobTest& t, CVesperAuthorDoc& d) {
             d.m_htmlPath = "/pages";
             blockWithFile(t, "pages");
         },
         {"Can not make the path!\nsite/pages", "pages does not exist." + std::string(kNotFinished)}},
        {"page refused by the server", SlideShow, SmallSlideShow,
         [=](JobTest& t, CVesperAuthorDoc&) { blockWithDir(t, "slideshow/slideshow.html"); },
         {"Failed to transfer HTML files." + std::string(kNotFinished)}},
        {"banner archive named bare", Banner,
         [](JobTest& t, CVesperAuthorDoc& d) {
             t.WritePicture("b.jpg");
             t.WriteSound("b.wav");
             t.AddEntry(d, "b.jpg", 3, "b.wav");
         },
         [](JobTest& t, CVesperAuthorDoc&) { fs::remove(t.program.Path() + "vbannera.jar"); },
         {transfer + "vbannera.jar"}},
        {"motion archive", Motion,
         [](JobTest& t, CVesperAuthorDoc& d) {
             t.WritePicture("m1.gif");
             t.AddEntry(d, "m1.gif", 0);
         },
         [](JobTest& t, CVesperAuthorDoc&) { fs::remove(t.program.Path() + "vmotion.CAB"); },
         {"Failed to transfer Class files." + std::string(kNotFinished)}},
        {"panorama sound entry missing", Panorama,
         [](JobTest& t, CVesperAuthorDoc& d) {
             t.WritePicture("hall.jpg");
             t.AddEntry(d, "hall.jpg", 0);
             t.AddEntry(d, "gone.wav", 0);
         },
         {}, {"Failed to transfer image and audio files." + std::string(kNotFinished)}},
        {"audio entry missing", Audio,
         [](JobTest&, CVesperAuthorDoc&) {},
         [](JobTest& t, CVesperAuthorDoc& d) { t.AddEntry(d, "gone.wav", 0); },
         {"Failed to transfer audio files." + std::string(kNotFinished)}},
        {"entry name climbing out of the image directory", Panorama, PanoramaNameOutOfFolder, {},
         {"Failed to transfer image files." + std::string(kNotFinished)}},
    };
    // Server and prompt are reset per case, so messages from one case cannot leak into the next.
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(FreshServer());
        // Rewritten each round because some cases delete an archive that later cases need.
        for (const char* base : {"vslide", "vbanner", "vpanorama", "vmotion", "vaudio"})
            for (const char* end : {".jar", ".CAB", "a.jar", "a.CAB"})
                program.Write(base + std::string(end), std::string("archive ") + base + end + "\n");
        // A fresh prompt clears events, messages, URLs and the sticky cancel arm together.
        prompt = EventPrompt();
        auto doc = NewProject(c.kind);
        c.build(*this, *doc);
        if (c.spoil)
            c.spoil(*this, *doc);

        EXPECT_FALSE(Publish(*doc));
        EXPECT_EQ(prompt.Messages(), c.messages);
        EXPECT_FALSE(prompt.Has("status:Publish Complete. Disconnecting Server."));
        // Every opened progress window must be closed again, even on failure.
        EXPECT_EQ(prompt.Count("begin:Progress"), prompt.Count("end")) << "progress window left open";
        EXPECT_EQ(prompt.openedUrls, V{});
        // The last status text must be empty, so the status bar is cleared on every failure path.
        EXPECT_EQ(prompt.statusTexts.back(), "");
        // Checked in every case, and it must hold for the climbing entry name.
        EXPECT_FALSE(fs::exists(site.Path() + "site/panorama/escape.jpg"));
    }
}

TEST_F(JobTest, ConnectionSettingsAndUntrustedServersStopTheJob)
{
    if (!PyftpdHasTls())
        GTEST_SKIP() << "python3-pyftpdlib or python3-openssl is not installed";
    // Only the test authority is trusted and the certificate folder points into the scratch
    // folder, so the self-signed server certificate fails verification unless it is pinned.
    setenv("SSL_CERT_FILE", TestCertificate("authority.pem").c_str(), 1);
    setenv("SSL_CERT_DIR", temp.Path().c_str(), 1);
    const V tlsServer = {"--tls", "explicit", TestCertificate("self-signed.pem")};
    // Setting errors read: "The server setting <line>" + `known` + the allowed values, for example
    // "none, explicit or implicit).".
    const std::string unknown = "The server setting ";
    const std::string known = " in section [Home-Main] of Category.ini is not a value the program knows (";
    struct Row {
        const char* name;
        V serverArgs;
        std::string keys;
        std::string message;
    } rows[] = {
        {"FtpTls misspelt", {}, "FtpTls = explict\n",
         unknown + "FtpTls = explict" + known + "none, explicit or implicit)."},
        {"FtpPassive not 0 or 1", {}, "FtpPassive = yes\n", unknown + "FtpPassive = yes" + known + "1 or 0)."},
        {"pin too short", tlsServer, "FtpTls = explicit\nFtpCertSha256 = 17:37:4B\n",
         unknown + "FtpCertSha256 = 17:37:4B" + known + "the certificate's SHA-256 as 64 hex digits)."},
        {"untrusted certificate", tlsServer, "FtpTls = explicit\n",
         "The server's certificate is not trusted.\nself-signed certificate\nSHA-256: " +
             std::string(kSelfSignedSha256)},
        {"server without TLS", {}, "FtpTls = explicit\n",
         "The server does not offer encrypted connections (AUTH TLS was refused)."},
        {"implicit TLS to a plain server", {}, "FtpTls = implicit\n",
         "The encrypted connection could not be set up."},
    };
    // Each row starts its own server with its own options and Category.ini lines.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        serverArgs = r.serverArgs;
        connectionKeys = r.keys;
        ASSERT_TRUE(FreshServer());
        prompt = EventPrompt();
        auto doc = NewProject(SlideShow);
        SmallSlideShow(*this, *doc);
        EXPECT_FALSE(Publish(*doc));
        ASSERT_EQ(prompt.Messages().size(), 1u);
        // Only the start of the message is compared, so text that follows the expected part does
        // not matter.
        EXPECT_EQ(prompt.Messages()[0].substr(0, r.message.size()), r.message);
        // The job stops before asking about existing files and before sending anything.
        EXPECT_EQ(prompt.existingFileLists.size(), 0u);
        EXPECT_EQ(Keys(ReadTree(site.Path() + "site")), V{});
    }
    unsetenv("SSL_CERT_FILE");
    unsetenv("SSL_CERT_DIR");
}

TEST_F(JobTest, SftpServerProblemsStopTheJobWithNothingSent)
{
    if (!SshdAvailable())
        GTEST_SKIP() << "openssh-server is not installed";
    // Makes StartServer start sshd and write the SFTP lines into Category.ini; each row below then
    // overwrites that file.
    ssh = true;
    ASSERT_TRUE(StartServer());
    const std::string fingerprint = sshKeys.Read("host_key.sha256");
    // The section without any SFTP keys or password. Each row appends its own lines after it.
    const std::string base = "[Home-Main]\nServerURL = www.example.com/~bob/\nRootPath = " + site.Path() +
                             "site/\nUserid = " + CurrentUserName() + "\nFtpHost = 127.0.0.1\nFtpPort = " +
                             std::to_string(server.Port()) + "\n";
    const std::string pin = "SshHostKeySha256 = " + fingerprint + "\n";
    // Ends with the key folder; each row appends the key file name, such as client_key.
    const std::string keyFile = "Protocol = sftp\nSshKeyFile = " + sshKeys.Path();
    struct Row {
        const char* name;
        std::string keys;
        std::string message;
    } rows[] = {
        {"unknown host, no pin", keyFile + "client_key\n",
         "The server's host key is not known.\n" + fingerprint},
        {"wrong pin", keyFile + "client_key\nSshHostKeySha256 = SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU\n",
         "WARNING: the server's host key has changed.\n" + fingerprint},
        {"key the server refuses", keyFile + "other_key\n" + pin, "Server login failure."},
        {"key needing a passphrase", keyFile + "client_key_pass\n" + pin, "The key file needs a passphrase."},
        {"unreadable key file", "Protocol = sftp\nSshKeyFile = /nonexistent/key\n" + pin,
         "The key file /nonexistent/key (SshKeyFile in section [Home-Main] of Category.ini) cannot be read."},
        {"malformed pin", keyFile + "client_key\nSshHostKeySha256 = SHA256:short\n",
         "The server setting SshHostKeySha256 = SHA256:short in section [Home-Main] of Category.ini is not a value "
         "the program knows (SHA256: and the base64 OpenSSH prints, or 64 hex digits)."},
        {"unknown protocol", "Protocol = scp\nPasswd = pb`obq\n", ""},
    };
    // RestoreHome's destructor puts HOME back on any exit from the test, including a failed
    // ASSERT, which returns early.
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    struct RestoreHome {
        const std::string& home;
        ~RestoreHome() { setenv("HOME", home.c_str(), 1); }
    } restore{oldHome};
    setenv("HOME", temp.Path().c_str(), 1); // no known_hosts at all
    // With no agent socket, only the key named in Category.ini can be offered.
    unsetenv("SSH_AUTH_SOCK");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        program.Write("Category.ini", base + r.keys);
        prompt = EventPrompt();
        auto doc = NewProject(SlideShow);
        SmallSlideShow(*this, *doc);
        EXPECT_FALSE(Publish(*doc));
        ASSERT_EQ(prompt.Messages().size(), 1u);
        // For the unknown protocol, only the setting's mention is checked, not the whole message.
        if (r.message.empty())
            EXPECT_NE(prompt.Messages()[0].find("Protocol = scp in section [Home-Main]"), std::string::npos)
                << prompt.Messages()[0];
        else
            EXPECT_EQ(prompt.Messages()[0], r.message);
        // Every row must leave the root directory without files.
        EXPECT_EQ(Keys(ReadTree(site.Path() + "site")), V{});
    }
}

TEST_F(JobTest, SftpCancelMidTransferAndAServerThatStopsAnswering)
{
    if (!SshdAvailable())
        GTEST_SKIP() << "openssh-server is not installed";
    ssh = true;
    sshRelay = true;
    ASSERT_TRUE(StartServer());
    auto doc = NewProject(SlideShow);
    for (const char* f : {"a.jpg", "b.jpg", "c.jpg"}) {
        WritePicture(f);
        AddEntry(*doc, f, 4);
    }
    // Forty write sizes, so the second picture is still in flight when the cancel arrives.
    const size_t big = 40 * CSftpClient::kWriteSize;
    WriteMedia("b.jpg", std::string(big, 'b'));

    // Cancelled during the second picture: the write in flight ends it.
    prompt.cancelAtText = "Image Files : 2/3";
    // The cancel arms on "Image Files : 2/3" and takes effect at the next position report, during
    // pic2.jpg.
    EXPECT_FALSE(Publish(*doc));
    EXPECT_EQ(prompt.Messages(), V{});
    EXPECT_FALSE(prompt.Has("status:Publish Complete. Disconnecting Server."));
    EXPECT_EQ(prompt.openedUrls, V{});
    Tree tree = ReadTree(site.Path() + "site");
    // No sounds, so the plain vslide archives. Nothing after pic2.jpg is sent.
    EXPECT_EQ(Keys(tree), (V{"slideshow/images/pic1.jpg", "slideshow/images/pic2.jpg", "vespernet/vslide.CAB",
                             "vespernet/vslide.jar"}));
    // The file was cut off partway, shorter than its source.
    EXPECT_LT(tree["slideshow/images/pic2.jpg"].size(), big);

    // The server stops answering while the first picture goes: the job ends
    // within its time limit with the transfer's message.
    prompt = EventPrompt();
    CPublishJob job(*doc);
    // A short limit keeps the wait for a server that stopped answering brief.
    job.timeoutMs = 1500;
    // The target is checked for ending in "pic1.jpg" (8 characters). Only then is the relay told,
    // by SIGUSR1, to stop answering, which happens while that file goes.
    job.onFile = [this](const FileStep& step) {
        if (step.target.size() > 8 && step.target.compare(step.target.size() - 8, 8, "pic1.jpg") == 0)
            server.Signal(SIGUSR1);
    };
    const auto start = std::chrono::steady_clock::now();
    // Called with false, so the job opens no browser.
    EXPECT_FALSE(job.RunPublish(false));
    // A generous bound that still fails if the job waits without its time limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(prompt.Messages(), V{"Failed to transfer image files." + std::string(kNotFinished)});
    EXPECT_FALSE(prompt.Has("status:Publish Complete. Disconnecting Server."));
}

TEST_F(JobTest, EntrySoundsAloneTakeTheSoundArchivesAndNoBackgroundStep)
{
    // The one file list serves the check, the upload and the preview.
    auto doc = NewProject(SlideShow);
    WritePicture("a.jpg");
    WriteSound("s.wav");
    AddEntry(*doc, "a.jpg", 3, "s.wav");
    V names;
    // The job's file list in its order: archives, each picture followed by its sound, then the
    // page.
    for (const JobFile& f : JobFilesOf(*doc)) {
        names.push_back(f.name);
        EXPECT_NE(f.role, JobFileRole::BackgroundSound);
    }
    // One entry sound alone selects the "a" archives, and no bg.gsm appears.
    EXPECT_EQ(names, (V{"vslidea.jar", "vslidea.CAB", "pic1.jpg", "pic1.gsm", "slideshow.html"}));
}

TEST_F(JobTest, NoToTheExistingFilesUploadsNothing)
{
    REQUIRE_SERVER();
    // Three files the upload would replace already exist on the server.
    fs::create_directories(site.Path() + "site/vespernet");
    fs::create_directories(site.Path() + "site/slideshow/images");
    site.Write("site/vespernet/vslidea.jar", "old archive");
    site.Write("site/slideshow/images/pic2.jpg", "old picture");
    site.Write("site/slideshow/slideshow.html", "old page");
    const Tree before = ReadTree(site.Path() + "site");
    auto doc = NewProject(SlideShow);
    SmallSlideShow(*this, *doc);

    // The user answers no to overwriting.
    prompt.overwriteExisting = false;
    EXPECT_FALSE(Publish(*doc));
    // The question lists exactly the clashing files, in upload order, with their paths below the
    // server home.
    EXPECT_EQ(prompt.existingFileLists,
              (std::vector<V>{{"site/vespernet/vslidea.jar", "site/slideshow/images/pic2.jpg",
                               "site/slideshow/slideshow.html"}}));
    EXPECT_TRUE(prompt.Has("ask:Do you want to overwrite them?"));
    // Answering no ends the job before the progress window opens.
    EXPECT_FALSE(prompt.Has("begin:Progress"));
    EXPECT_EQ(prompt.Messages(), V{});
    // The server tree is byte for byte what it was.
    EXPECT_EQ(ReadTree(site.Path() + "site"), before);

    // Saying yes uploads over the old files.
    prompt.overwriteExisting = true;
    EXPECT_TRUE(Publish(*doc));
    const Tree after = ReadTree(site.Path() + "site");
    EXPECT_EQ(after.at("vespernet/vslidea.jar"), Archive("vslidea.jar"));
    EXPECT_EQ(after.at("slideshow/images/pic2.jpg"), Media("dune.jpg"));
}

TEST_F(JobTest, CancelStopsAfterTheCurrentFileAndClaimsNoSuccess)
{
    REQUIRE_SERVER();
    auto doc = NewProject(SlideShow);
    for (const char* f : {"a.jpg", "b.jpg", "c.jpg"}) {
        WritePicture(f);
        AddEntry(*doc, f, 4);
    }
    // 3 × 4096 bytes, three blocks; the upload-steps test's comment names 4096 bytes as the
    // client's block.
    WriteMedia("b.jpg", std::string(3 * 4096, 'b'));
    // The first position report after this text comes after the first block of pic2.jpg.
    prompt.cancelAtText = "Image Files : 2/3";

    EXPECT_FALSE(Publish(*doc));
    EXPECT_EQ(prompt.Messages(), V{});
    EXPECT_FALSE(prompt.Has("status:Publish Complete. Disconnecting Server."));
    EXPECT_EQ(prompt.openedUrls, V{});
    // The job still ends by clearing the status text and closing the progress window once.
    EXPECT_EQ(prompt.events.back(), "status:");
    EXPECT_EQ(prompt.Count("end"), 1);
    // The transfer in flight stopped after its first block; nothing after it.
    const Tree tree = ReadTree(site.Path() + "site");
    EXPECT_EQ(Keys(tree), (V{"slideshow/images/pic1.jpg", "slideshow/images/pic2.jpg",
                             "vespernet/vslide.CAB", "vespernet/vslide.jar"}));
    // Exactly one 4096-byte block of the three arrived.
    EXPECT_EQ(tree.at("slideshow/images/pic2.jpg"), std::string(4096, 'b'));
}

TEST_F(JobTest, PublishCommandRefusesEmptyProjectsAndAppliesTheDialog)
{
    // A panorama whose only entry is a sound counts as having no file selected.
    auto doc = NewProject(Panorama);
    WriteSound("only.wav");
    AddEntry(*doc, "only.wav", 0);
    bool dialogShown = false;
    // Records that the dialog was reached and returns true, which would accept it.
    auto dialog = [&](CVesperAuthorDoc&, PublishDialogValues&) { return dialogShown = true; };
    EXPECT_FALSE(OnPublish(*doc, dialog));
    // The check runs before the dialog is shown.
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(prompt.Messages(), V{"You have no file selected."});

    // The dialog's fields start from the document and go back into it.
    auto slides = NewProject(SlideShow);
    // Leading and trailing slashes here are stripped before the dialog shows the URL.
    slides->m_serverUrl = "/www.example.com/~bob/";
    PublishDialogValues shown;
    EXPECT_FALSE(OnPublish(*slides, dialog)); // no entries
    // The file is not written; the dialog is cancelled before anything reads it.
    AddEntry(*slides, "a.jpg", 0);
    EXPECT_FALSE(OnPublish(*slides, [&](CVesperAuthorDoc&, PublishDialogValues& v) {
        shown = v;
        v.htmlName = "index.html";
        v.browse = false;
        return false; // Cancel
    }));
    EXPECT_EQ(shown.serverUrl, "www.example.com/~bob");
    // The dialog shows paths without their leading slash, for example "/slideshow/images" →
    // "slideshow/images".
    EXPECT_EQ(shown.imagePath, "slideshow/images");
    EXPECT_EQ(shown.htmlPath, "slideshow");
    EXPECT_EQ(shown.htmlName, "slideshow.html");
    EXPECT_TRUE(shown.browse);
    EXPECT_EQ(slides->m_htmlName, "slideshow.html") << "Cancel keeps the document";
    // Applies the values without a dialog. The false browse flag becomes m_publishPreview 0.
    ApplyPublishDialog(*slides, PublishDialogValues{"x.org", "img", "web", "i.html", "", "", false});
    EXPECT_EQ(slides->m_imagePath, "img");
    EXPECT_EQ(slides->m_htmlName, "i.html");
    EXPECT_EQ(slides->m_publishPreview, 0);
}

TEST(PublishedPageUrl, SchemeAddedOnlyWhenMissing)
{
    // Checks how the address is built from m_serverUrl, m_htmlPath and m_htmlName.
    struct {
        const char* serverUrl;
        const char* expected;
    } cases[] = {
        {"www.example.com/~bob/", "http://www.example.com/~bob/web/page.html"},
        {"/www.example.com", "http://www.example.com/web/page.html"},
        {"http://example.com/", "http://example.com/web/page.html"},
        {"HTTP://Example.com", "HTTP://Example.com/web/page.html"},
    };
    for (const auto& c : cases) {
        CVesperAuthorDoc doc;
        doc.m_serverUrl = c.serverUrl;
        doc.m_htmlPath = "/web";
        doc.m_htmlName = "page.html";
        EXPECT_EQ(PublishedPageUrl(doc), c.expected) << c.serverUrl;
    }
}

// ---- the preview ---------------------------------------------------------------

TEST_F(JobTest, SecondSmallerPreviewLeavesNoStaleFiles)
{
    // A three-picture slide show fills the preview folder first.
    auto big = NewProject(SlideShow);
    SmallSlideShow(*this, *big);
    WritePicture("third.jpg");
    AddEntry(*big, "third.jpg", 3);
    ASSERT_TRUE(CPreviewJob(*big).OnPreview());
    // A folder the user added to the preview folder; the second run must not remove it.
    fs::create_directory(PreviewFolder() + "keep");
    WriteFileBytes(PreviewFolder() + "keep/mine.txt", "mine");
    ASSERT_TRUE(ReadTree(PreviewFolder()).count("pic3.jpg"));

    auto small = NewProject(Banner);
    WritePicture("one.jpg");
    AddEntry(*small, "one.jpg", 3);
    // The banner run without browsing. Every file of the slide show, such as pic3.jpg and
    // vslidea.jar, must be gone afterwards.
    ASSERT_TRUE(CPreviewJob(*small).OnPreview(false));
    EXPECT_EQ(Keys(ReadTree(PreviewFolder())),
              (V{"keep/mine.txt", "pic1.jpg", "vbanner.CAB", "vbanner.html", "vbanner.jar"}));
    // Only the first preview opened a URL.
    EXPECT_EQ(prompt.openedUrls.size(), 1u) << "no browser without asking";
}

TEST_F(JobTest, ServedPreviewOpensTheHttpAddressOfItsPage)
{
    auto doc = NewProject(SlideShow);
    SmallSlideShow(*this, *doc);
    // A local HTTP server for the preview folder. Its port and token become part of the page
    // address.
    CPreviewServer server;
    ASSERT_TRUE(server.Start(PreviewFolder()));
    CPreviewJob job(*doc);
    job.ServeWith(&server);
    ASSERT_TRUE(job.OnPreview());
    const std::string address =
        "http://127.0.0.1:" + std::to_string(server.Port()) + "/" + server.Token() + "/vslide.html";
    EXPECT_EQ(prompt.openedUrls, V{address});
    EXPECT_EQ(job.PageAddress(), address);
    // The file on disk stays in the same flat folder whether or not it is served.
    EXPECT_EQ(job.PreviewPagePath(), PreviewFolder() + "vslide.html");

    server.Stop(); // a server that is gone leaves the browser the file
    // After Stop, PageAddress falls back to the page's file path.
    EXPECT_EQ(job.PageAddress(), PreviewFolder() + "vslide.html");
}

TEST_F(JobTest, ReadOnlySourceGivesWritableCopy)
{
    auto doc = NewProject(Banner);
    // Both a media source and an archive are made read-only before copying.
    WritePicture("locked.jpg");
    ::chmod((media.Path() + "locked.jpg").c_str(), 0444);
    ::chmod((program.Path() + "vbanner.jar").c_str(), 0444);
    AddEntry(*doc, "locked.jpg", 3);
    ASSERT_TRUE(CPreviewJob(*doc).OnPreview());
    for (const char* copy : {"pic1.jpg", "vbanner.jar"}) {
        struct stat st{};
        ASSERT_EQ(::stat((PreviewFolder() + copy).c_str(), &st), 0);
        // The owner write bit is checked on each copy.
        EXPECT_TRUE(st.st_mode & S_IWUSR) << copy;
    }
    EXPECT_EQ(prompt.Messages(), V{});
}

TEST_F(JobTest, PreviewFailuresShowTheirMessagesAndOpenNothing)
{
    // The preview adds this message after every failure except an empty project.
    const std::string failed = "Failed to publish for test.";
    const std::vector<FailureCase> cases = {
        {"no entries", SlideShow, [](JobTest&, CVesperAuthorDoc&) {}, {}, {"You have no file selected."}},
        {"a time not set", SlideShow, SmallSlideShow,
         [](JobTest&, CVesperAuthorDoc& d) { d.m_items[0]->m_time = d.m_timeSliders[0].pos = 0; },
         {"Some Time properties were not set!\nPlease select time properties.", failed}},
        {"archive missing", SlideShow, SmallSlideShow,
         [](JobTest& t, CVesperAuthorDoc&) { fs::remove(t.program.Path() + "vslidea.jar"); },
         {"Failed to copy the following file. Finishing the job.\nvslidea.jar", failed}},
        {"background sound missing", SlideShow, SmallSlideShow,
         [](JobTest& t, CVesperAuthorDoc&) { fs::remove(t.media.Path() + "bg.wav"); },
         {"Failed to copy the background audio file." + std::string(kPreviewNotFinished), failed}},
        {"picture missing", SlideShow, SmallSlideShow,
         [](JobTest& t, CVesperAuthorDoc&) { fs::remove(t.media.Path() + "dune.jpg"); },
         {"Failed to copy the image files." + std::string(kPreviewNotFinished), failed}},
        {"entry sound missing", SlideShow, SmallSlideShow,
         [](JobTest& t, CVesperAuthorDoc&) { fs::remove(t.media.Path() + "wave.wav"); },
         {"Failed to copy the audio files." + std::string(kPreviewNotFinished), failed}},
        {"audio entry missing", Audio, [](JobTest&, CVesperAuthorDoc&) {},
         [](JobTest& t, CVesperAuthorDoc& d) { t.AddEntry(d, "gone.wav", 0); },
         {"Failed to copy the audio files." + std::string(kPreviewNotFinished), failed}},
        {"entry name climbing out of the folder", Panorama, PanoramaNameOutOfFolder, {},
         {"Failed to copy the image files." + std::string(kPreviewNotFinished), failed}},
    };
    // No server here: each case only rebuilds the project and runs the preview.
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the jar archives are rewritten, because the only case that removes an archive
        // removes vslidea.jar.
        for (const char* end : {".jar", "a.jar"})
            program.Write(std::string("vslide") + end, "archive");
        prompt = EventPrompt();
        auto doc = NewProject(c.kind);
        c.build(*this, *doc);
        if (c.spoil)
            c.spoil(*this, *doc);
        EXPECT_FALSE(CPreviewJob(*doc).OnPreview());
        EXPECT_EQ(prompt.Messages(), c.messages);
        EXPECT_EQ(prompt.openedUrls, V{});
        // Every wait cursor that was started must be ended, even on failure.
        EXPECT_EQ(prompt.Count("wait"), prompt.Count("endwait"));
        // Nothing may be copied above the preview folder, as the climbing entry would do.
        EXPECT_FALSE(fs::exists(PreviewFolder() + "../escape.jpg"));
    }
}

TEST_F(JobTest, PreviewPageThatCannotBeOpenedIsReported)
{
    auto doc = NewProject(Banner);
    WritePicture("one.jpg");
    AddEntry(*doc, "one.jpg", 3);
    // A folder in the page's place survives the clearing and blocks the page.
    fs::create_directories(PreviewFolder() + "vbanner.html");
    // The folder in the page's place cannot be opened as the page, so the job reports the path it
    // tried.
    EXPECT_FALSE(CPreviewJob(*doc).OnPreview());
    EXPECT_EQ(prompt.Messages(), V{"Can not fine the html file. : \n" + PreviewFolder() + "vbanner.html"});
    EXPECT_EQ(prompt.openedUrls, V{});
    EXPECT_EQ(prompt.Count("wait"), prompt.Count("endwait"));
}

TEST_F(JobTest, CancelledPreviewOpensNothing)
{
    auto doc = NewProject(SlideShow);
    SmallSlideShow(*this, *doc);
    // Set before the job starts, so the first progress report already cancels it.
    prompt.cancelProgress = true;
    CPreviewJob job(*doc);
    EXPECT_FALSE(job.OnPreview());
    // Cancelled() tells a user cancel apart from a failure, which would show a message.
    EXPECT_TRUE(job.Cancelled());
    EXPECT_EQ(prompt.Messages(), V{});
    EXPECT_EQ(prompt.openedUrls, V{});
    // Only the page and the first archive are in the folder when the cancel stops the job.
    EXPECT_EQ(Keys(ReadTree(PreviewFolder())), (V{"vslide.html", "vslidea.jar"}));
}

} // namespace
