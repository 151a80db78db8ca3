// libwarble.so through its exported interface: CWave, the C codec functions,
// the sound dialog and `vesper-cli convert`. Needs no display and no sound
// device (QT_QPA_PLATFORM=offscreen).
#include "warble/AudioDlg.h"
#include "warble/Wave.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>

using fixtures::Bytes;
using fixtures::ReadFile;
using fixtures::WriteFile;

namespace {

class WaveTest : public ::testing::Test {
protected:
    // Each test fixture gets its own QTemporaryDir, which removes itself with the fixture, so
    // every name here is relative to a directory that no other test shares.
    std::string Path(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    // Writes the bytes under the given name and returns the full path, so a case can pass the
    // result straight to Open or LoadFromDisk.
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        WriteFile(Path(name), bytes);
        return Path(name);
    }
    bool Exists(const std::string& name) const { return QFile::exists(QString::fromStdString(Path(name))); }

    QTemporaryDir m_dir;
};

// Builds an AU sound of the given number of one-byte samples that is a constant fill with a
// different byte every 80 samples; ClickTrainAu(640) has eight of them, at 0, 80, … 560.
Bytes ClickTrainAu(std::size_t bytes)
{
    Bytes mulaw(bytes, 0xFF);
    for (std::size_t i = 0; i < bytes; i += 80)
        mulaw[i] = 0x85;
    return fixtures::Au(mulaw);
}

} // namespace

// The extension picks the source type and is matched without regard to case; an unknown one (mp3)
// fails even though the bytes are a valid WAV.
TEST_F(WaveTest, LoadFromDiskKeepsTheFileByType)
{
    const Bytes wav = fixtures::Pcm16Wav(fixtures::Sine(800, 1, 8000), 1, 8000);
    // wavReady is 1 only for the WAV rows, since a GSM or AU source is not decoded into WAV form
    // just by loading it.
    const struct { std::string name; Bytes bytes; int ok; SRCTYPE type; int wavReady; } cases[] = {
        {"sine.wav", wav, 1, SRC_WAV, 1},
        {"SINE.WAV", wav, 1, SRC_WAV, 1},
        {"frames.gsm", fixtures::GsmFrames(4, 1), 1, SRC_GSM, 0},
        {"clicks.au", ClickTrainAu(640), 1, SRC_AU, 0},
        {"sine.mp3", wav, 0, SRC_NONE, 0},
    };
    for (const auto& c : cases) {
        CWave w;
        EXPECT_EQ(w.LoadFromDisk(Write(c.name, c.bytes)), c.ok) << c.name;
        EXPECT_EQ(w.SourceType(), c.type) << c.name;
        EXPECT_EQ(w.IsLoaded(), c.ok) << c.name;
        EXPECT_EQ(w.IsWavReady(), c.wavReady) << c.name;
        // FileLength is the byte size of the loaded file on success and 0 after a refusal.
        EXPECT_EQ(w.FileLength(), c.ok ? c.bytes.size() : 0u) << c.name;
    }
    // A missing file fails through both LoadFromDisk and Open and leaves the object unloaded.
    CWave missing;
    EXPECT_EQ(missing.LoadFromDisk(Path("absent.wav")), 0);
    EXPECT_EQ(missing.Open(Path("absent.gsm")), 0);
    EXPECT_EQ(missing.IsLoaded(), 0);
    // A pipe with no writer is refused at once instead of waited on.
    ASSERT_EQ(mkfifo(Path("pipe.wav").c_str(), 0600), 0);
    EXPECT_EQ(missing.LoadFromDisk(Path("pipe.wav")), 0);
}

// WAV to WAV is a byte copy, so a 24-bit header that the GSM path refuses is still saved; both
// target spellings check the case-insensitive extension.
TEST_F(WaveTest, SaveAsWavOfAWavWritesTheFileUnchanged)
{
    // Even a header this library would not parse is passed through as it is.
    Bytes odd = fixtures::PcmWav(Bytes(1000, 7), 1, 8000, 24);
    for (const char* target : {"copy.wav", "COPY2.WAV"}) {
        CWave w;
        ASSERT_EQ(w.Open(Write("SOURCE.WAV", odd)), 1);
        EXPECT_EQ(w.SaveAs(Path(target)), 1) << target;
        EXPECT_EQ(ReadFile(Path(target)), odd) << target;
    }
}

// 70 s of 8000 Hz mono 16-bit is 1,120,000 data bytes, above the 1 MiB the assertion requires.
TEST_F(WaveTest, LongFileSavedUnchangedAndConverted)
{
    const Bytes wav = fixtures::Pcm16Wav(fixtures::Sine(8000 * 70, 1, 8000), 1, 8000);
    ASSERT_GT(wav.size(), 1u << 20);
    CWave w;
    ASSERT_EQ(w.Open(Write("long.wav", wav)), 1);
    ASSERT_EQ(w.SaveAs(Path("long-copy.wav")), 1);
    EXPECT_EQ(ReadFile(Path("long-copy.wav")), wav);
    ASSERT_EQ(w.SaveAs(Path("long.gsm")), 1);
    // Each 160 samples become a 33-byte GSM frame: 560,000 samples give 3500 frames, 115,500
    // bytes.
    EXPECT_EQ(ReadFile(Path("long.gsm")).size(), 8000u * 70 / 160 * 33);
    // Saved onto the very file it was loaded from: the bytes stay, no fault.
    ASSERT_EQ(w.SaveAs(Path("long.wav")), 1);
    EXPECT_EQ(ReadFile(Path("long.wav")), wav);
}

// 640,000 stereo frames at 16000 Hz are 40 s and 2,560,000 data bytes, above 2 MiB.
TEST_F(WaveTest, FileCutShortAfterLoadingStillSaves)
{
    // Another program truncates the file while the sound is open: what was
    // loaded is saved, nothing faults.
    const Bytes wav = fixtures::Pcm16Wav(fixtures::Sine(8000 * 80, 2, 16000), 2, 16000);
    ASSERT_GT(wav.size(), 2u << 20);
    const std::string path = Write("shrinks.wav", wav);
    CWave w;
    ASSERT_EQ(w.Open(path), 1);
    // Cutting the file after Open must not change any result below, so the sound has to be held in
    // memory from Open onward.
    ASSERT_EQ(truncate(path.c_str(), 4096), 0);
    ASSERT_EQ(w.SaveAs(Path("shrinks.gsm")), 1);   // reads every sample
    // 40 s are taken as 320,000 samples at 8000 Hz, so 2000 frames of 33 bytes give 66,000 bytes.
    EXPECT_EQ(ReadFile(Path("shrinks.gsm")).size(), 8000u * 40 / 160 * 33);
    ASSERT_EQ(w.SaveAs(Path("whole.wav")), 1);
    EXPECT_EQ(ReadFile(Path("whole.wav")), wav);
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    // Saving over the emptied source rewrites the bytes that were loaded.
    EXPECT_EQ(w.SaveAs(path), 1) << "saved back over the emptied file";
    EXPECT_EQ(ReadFile(path), wav);
}

TEST_F(WaveTest, StereoAt22050SavedAsGsm)
{
    // 66,251 frames: integer arithmetic gives 66,251 × 8000 / 22050 = 24,036 samples at 8000 Hz,
    // then 150 whole frames of 160, so 4950 bytes; the partial frame is dropped.
    const std::size_t frames = 3 * 22050 + 101;
    CWave w;
    ASSERT_EQ(w.Open(Write("st.wav", fixtures::Pcm16Wav(fixtures::Sine(frames, 2, 22050), 2, 22050))), 1);
    ASSERT_EQ(w.SaveAs(Path("st.gsm")), 1);
    const std::size_t expected = frames * 8000 / 22050 / 160 * 33;
    EXPECT_EQ(ReadFile(Path("st.gsm")).size(), expected);
    // ConvertedSize reports the size of the last conversion, which must match what was written.
    EXPECT_EQ(std::size_t(w.ConvertedSize()), expected);

    CWave back;
    ASSERT_EQ(back.Open(Path("st.gsm")), 1);
    EXPECT_EQ(back.SourceType(), SRC_GSM);
}

// Ten 33-byte frames are repacked pairwise into five 65-byte blocks behind a 60-byte header, 385
// bytes; offset 20 holds the low byte of the format tag that follows the "fmt " chunk size.
TEST_F(WaveTest, GsmToWavAndBackGivesTheFramesBitForBit)
{
    const Bytes frames = fixtures::GsmFrames(10, 5);
    CWave a;
    ASSERT_EQ(a.Open(Write("in.gsm", frames)), 1);
    ASSERT_EQ(a.SaveAs(Path("mid.wav")), 1);
    const Bytes image = ReadFile(Path("mid.wav"));
    ASSERT_EQ(image.size(), 60u + 5 * 65);
    EXPECT_EQ(std::string(image.begin() + 8, image.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(image[20], 49);

    CWave b;
    ASSERT_EQ(b.Open(Path("mid.wav")), 1);
    ASSERT_EQ(b.SaveAs(Path("out.gsm")), 1);
    // Converting back splits each block into the same two frames, so the original file returns
    // exactly.
    EXPECT_EQ(ReadFile(Path("out.gsm")), frames);
}

// 100 bytes hold three whole frames plus one byte, but only one full pair (66 bytes), so the
// result is a single 65-byte block and a 125-byte file.
TEST_F(WaveTest, HundredByteGsmIsOneBlock)
{
    Bytes file = fixtures::GsmFrames(4, 9);
    file.resize(100);
    CWave w;
    ASSERT_EQ(w.Open(Write("short.gsm", file)), 1);
    ASSERT_EQ(w.SaveAs(Path("short.wav")), 1);
    const Bytes image = ReadFile(Path("short.wav"));
    ASSERT_EQ(image.size(), 125u);
    // The data chunk size is the little-endian value at offsets 56 and 57 of the 60-byte header.
    EXPECT_EQ(image[56] | image[57] << 8, 65) << "data size";
    EXPECT_EQ(w.ConvertedSize(), 125);
    EXPECT_EQ(w.IsWavReady(), 1);
}

// 1010 samples are three blocks of 320 samples (two frames of 160) plus 50 left over, which are
// dropped: 60 + 3 × 65 = 255 bytes as WAV and 3 × 66 = 198 as GSM.
TEST_F(WaveTest, AuConversions)
{
    CWave w;
    ASSERT_EQ(w.Open(Write("clicks.au", ClickTrainAu(320 * 3 + 50))), 1);
    ASSERT_EQ(w.SaveAs(Path("clicks.wav")), 1);
    EXPECT_EQ(ReadFile(Path("clicks.wav")).size(), 60u + 3 * 65);
    ASSERT_EQ(w.SaveAs(Path("clicks.gsm")), 1);
    EXPECT_EQ(ReadFile(Path("clicks.gsm")).size(), 3u * 66);
    // AU to AU is a byte copy.
    ASSERT_EQ(w.SaveAs(Path("same.au")), 1);
    EXPECT_EQ(ReadFile(Path("same.au")), ReadFile(Path("clicks.au")));
}

// Each refused SaveAs returns 0 and leaves no target file behind.
TEST_F(WaveTest, SaveAsRefusals)
{
    const std::string wav = Write("s.wav", fixtures::Pcm16Wav(fixtures::Sine(800, 1, 8000), 1, 8000));
    const std::string wide = Write("w.wav", fixtures::PcmWav(Bytes(3 * 4000, 1), 1, 8000, 24));
    // One 33-byte frame is less than the 66-byte pair a WAV block needs.
    const std::string tiny = Write("tiny.gsm", fixtures::GsmFrames(1, 2));
    const struct { const char* why; std::string source; const char* target; } cases[] = {
        {"WAV to AU", wav, "x.au"},
        {"unknown target", wav, "x.txt"},
        {"24-bit PCM", wide, "w.gsm"},
        {"under one frame pair", tiny, "tiny.wav"},
    };
    for (const auto& c : cases) {
        CWave w;
        ASSERT_EQ(w.Open(c.source), 1) << c.why;
        EXPECT_EQ(w.SaveAs(Path(c.target)), 0) << c.why;
        EXPECT_FALSE(Exists(c.target)) << c.why;
    }
    // Saving with nothing loaded fails; a resource path that does not exist does not load.
    CWave empty;
    EXPECT_EQ(empty.SaveAs(Path("e.gsm")), 0);
    CWave res;
    EXPECT_EQ(res.LoadFromRes(":/absent.wav"), 0);
}

// main points the sound server at a socket that does not exist, so no device is found and every
// playback returns 0.
TEST_F(WaveTest, PlayWithoutADeviceReportsZeroQuietly)
{
    CWave none;
    EXPECT_EQ(none.Play(0), 0) << "nothing loaded";
    ASSERT_EQ(CWave::GetDevices(), 0);
    for (const auto& [name, bytes] : {std::pair<std::string, Bytes>{"p.wav", fixtures::Pcm16Wav(fixtures::Sine(800, 1, 8000), 1, 8000)},
                                      {"p.gsm", fixtures::GsmFrames(4, 3)},
                                      {"p.au", ClickTrainAu(640)}}) {
        CWave w;
        ASSERT_EQ(w.Open(Write(name, bytes)), 1);
        EXPECT_EQ(w.Play(1), 0) << name;
        // Play still decodes a GSM or AU source into WAV form before it fails for lack of a
        // device.
        EXPECT_EQ(w.IsWavReady(), 1) << name << ": decoded for playing";
        w.Stop();
    }
    EXPECT_EQ(CWave::PlayFromDisk(Path("p.gsm")), 0);
    CWave rec;
    // Recording fails without a device, and Save then has nothing to write.
    EXPECT_EQ(rec.Record(), 0);
    EXPECT_EQ(rec.Save(Path("rec.wav")), 0);
}

// The copy and the assigned object must stay usable after the original is deleted, and both must
// give identical output.
TEST_F(WaveTest, CopiesShareTheSoundSafely)
{
    auto* original = new CWave;
    ASSERT_EQ(original->Open(Write("c.gsm", fixtures::GsmFrames(2, 4))), 1);
    CWave copy(*original);
    CWave assigned;
    assigned = *original;
    delete original;
    EXPECT_EQ(copy.SaveAs(Path("c.wav")), 1);
    EXPECT_EQ(assigned.SaveAs(Path("c2.wav")), 1);
    EXPECT_EQ(ReadFile(Path("c.wav")), ReadFile(Path("c2.wav")));
}

// The codec functions keep one shared state that GSMcreate sets up and GSMdestroy ends; decoding
// returns 0, or -1 when the frame's top nibble is not 0xD or no state exists.
TEST(GsmExports, CodecStateAndRepacking)
{
    short samples[160], decoded[160];
    for (int i = 0; i < 160; ++i)
        samples[i] = short((i % 20) * 500 - 5000);
    unsigned char frame[33];
    ASSERT_NE(GSMcreate(), nullptr);
    GSMencode(samples, frame);
    EXPECT_EQ(frame[0] >> 4, 0xD);
    EXPECT_EQ(GSMdecode(frame, decoded), 0);
    frame[0] = 0x10;
    EXPECT_EQ(GSMdecode(frame, decoded), -1) << "no signature";
    GSMdestroy();
    frame[0] = 0xD0;
    EXPECT_EQ(GSMdecode(frame, decoded), -1) << "no state after destroy";
    GSMdestroy();   // a second destroy is harmless

    // GSM2WAV packs a 66-byte frame pair into a 65-byte block, and WAV2GSM must restore the pair
    // exactly.
    const Bytes pair = fixtures::GsmFrames(2, 8);
    unsigned char block[65], back[66];
    GSM2WAV(pair.data(), block);
    WAV2GSM(block, back);
    EXPECT_EQ(0, std::memcmp(back, pair.data(), 66));
}

// RTLD_DEFAULT searches every object already loaded into the process, including libwarble, which
// this test links.
TEST(Exports, OnlyTheLibraryInterfaceIsVisible)
{
    // The listed members, private conversions included, are exported; the
    // library's own helpers are not.
    for (const char* name : {"GSMcreate", "GSMencode", "GSMdecode", "GSMdestroy", "GSM2WAV", "WAV2GSM",
                             "_ZN5CWave8AllocMemEm", "_ZN5CWave6AU2WAVEv", "_ZN5CWave8WAV49GSMEv",
                             "_ZN5CWave7SetMonoEmiPh", "_ZN9CAudioDlg10OnInitDoneEv"})
        EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
    for (const char* name : {"_ZNK5CWave7WavSizeEv", "_ZNK5CWave9WavHeaderEv", "_ZN5CWave13PlayRecordingEv",
                             "_ZN5CWave5AdoptERSt10shared_ptrIhEOSt6vectorIhSaIhEE",
                             "_Z15AudioFilterListPKc", "_ZN9CAudioDlg9showEventEP10QShowEvent",
                             "_ZN9CAudioDlg4doneEi", "_ZNK9CAudioDlg8InfoTextEv",
                             "_ZN9CAudioDlg7SetInfoERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"})
        EXPECT_EQ(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}

// The kOfnFileMustExist flag and the "gsm" default extension are passed through; OnInitDone clears
// the last path, so nothing is shown before a selection.
TEST_F(WaveTest, DialogInformationBox)
{
    const std::string wav = Write("info.wav", fixtures::Pcm16Wav(fixtures::Sine(11025, 2, 22050), 2, 22050));
    const std::string gsm = Write("info.gsm", fixtures::GsmFrames(4, 6));
    const std::string txt = Write("notes.txt", Bytes(200, 'a'));
    CAudioDlg dlg(1, "gsm", "", kOfnFileMustExist, "Audables (*.wav;*.gsm)|*.wav; *.gsm||", nullptr);
    dlg.OnInitDone();
    EXPECT_EQ(dlg.InfoText(), "") << "nothing selected: the path equals the cleared last path";

    emit dlg.currentChanged(QString::fromStdString(wav));
    // 11,025 stereo frames at 22050 Hz play for 0.50 s.
    EXPECT_EQ(dlg.InfoText(), "Format : 1\nSampleRate : 22050\nPlayTime :     0.50sec0");
    EXPECT_EQ(dlg.LastPath().toStdString(), wav);
    emit dlg.currentChanged(QString::fromStdString(gsm));
    // A GSM file has no header to describe, so the box shows its path; a file of another type
    // shows "!".
    EXPECT_EQ(dlg.InfoText().toStdString(), gsm) << "no header: the path stays";
    emit dlg.currentChanged(QString::fromStdString(txt));
    EXPECT_EQ(dlg.InfoText(), "!");
    EXPECT_EQ(dlg.Wave()->IsLoaded(), 0) << "Hearing is off";
}

// Turning Hearing on loads and plays the current selection; selecting a file while it is off loads
// nothing.
TEST_F(WaveTest, DialogPreviewAndLoopReloadTheSelection)
{
    const std::string wav = Write("loop.wav", fixtures::Pcm16Wav(fixtures::Sine(8000, 1, 8000), 1, 8000));
    CAudioDlg dlg(1, "gsm", "", 0, "Windows wave (*.wav)|*.wav||", nullptr);
    dlg.OnInitDone();
    emit dlg.currentChanged(QString::fromStdString(wav));
    EXPECT_EQ(dlg.Wave()->IsLoaded(), 0);

    dlg.PreviewCheck()->click();   // Hearing on: the current selection is loaded and played
    EXPECT_EQ(dlg.Wave()->IsLoaded(), 1);
    EXPECT_EQ(dlg.Wave()->SourceType(), SRC_WAV);

    // The same file changes on disk; re-selecting it does nothing, but
    // switching Loop starts that same file again.
    WriteFile(wav, fixtures::Pcm16Wav(fixtures::Sine(11025, 1, 11025), 1, 11025));
    // The path equals the last path, so the changed file is not read again and the old 8000 Hz
    // information stays.
    emit dlg.currentChanged(QString::fromStdString(wav));
    EXPECT_TRUE(dlg.InfoText().contains("SampleRate : 8000"));
    dlg.LoopCheck()->click();
    EXPECT_TRUE(dlg.InfoText().contains("SampleRate : 11025"));
    // 44 header bytes plus 11,025 mono 16-bit samples, 22,094 bytes, show that the rewritten file
    // was reloaded.
    EXPECT_EQ(dlg.Wave()->FileLength(), 44u + 11025 * 2);

    // Selecting a pipe with no writer neither waits for it nor plays it.
    const std::string pipe = Path("pipe.gsm");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    emit dlg.currentChanged(QString::fromStdString(pipe));
    EXPECT_EQ(dlg.InfoText().toStdString(), pipe);
    EXPECT_EQ(dlg.Wave()->IsLoaded(), 0);
}

// The pipe-separated description/pattern pairs become Qt filters, with ";" in a description turned
// into a space; "||" ends the list.
TEST(AudioDialog, FilterListForQt)
{
    CAudioDlg dlg(1, "gsm", "", 0,
                  "Audables (*.wav;*.gsm)|*.wav; *.gsm|Windows wave (*.wav)|*.wav|"
                  "gsm sounds (*.gsm)|*.gsm||",
                  nullptr);
    EXPECT_EQ(dlg.nameFilters(),
              QStringList({"Audables (*.wav *.gsm)", "Windows wave (*.wav)", "gsm sounds (*.gsm)"}));
    // No filter at all keeps the file dialog's own.
    const QStringList plain = QFileDialog().nameFilters();
    EXPECT_EQ(CAudioDlg(1, "gsm", "", 0, "", nullptr).nameFilters(), plain);
    EXPECT_EQ(CAudioDlg(1, "gsm", "", 0, nullptr, nullptr).nameFilters(), plain);
}

TEST(AudioDialog, CancelYieldsNothingAndOpenLoadsNothing)
{
    // Arms a 50 ms timer that rejects whichever dialog is modal when it fires; it must be armed
    // before the modal call, whose event loop is what runs the timer.
    auto cancelSoon = [] {
        QTimer::singleShot(50, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
        });
    };
    cancelSoon();
    EXPECT_EQ(AudioFileOpen("ignored.wav"), "");
    // Armed again before Open with an empty name, which must fail and leave nothing loaded.
    cancelSoon();
    CWave w;
    EXPECT_EQ(w.Open(""), 0);
    EXPECT_EQ(w.IsLoaded(), 0);
}

#ifdef VESPER_CLI
TEST_F(WaveTest, CliConvert)
{
    // Runs the tool with its error output discarded; the exit code is returned when it exits
    // normally, and -1 when it does not.
    auto run = [](const std::string& args) {
        const int status = std::system((std::string(VESPER_CLI) + " convert " + args + " 2>/dev/null").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    if (!QFile::exists(VESPER_CLI))
        GTEST_SKIP() << "vesper-cli not built";
    // The batch tool streams its conversions; the files are the library's.
    const struct { const char* in; Bytes bytes; const char* out; } cases[] = {
        {"m.wav", fixtures::Pcm16Wav(fixtures::Sine(8000 * 3 + 9, 1, 8000), 1, 8000), "m.gsm"},
        {"s.wav", fixtures::Pcm16Wav(fixtures::Sine(44100 * 2, 2, 44100), 2, 44100), "s.gsm"},
        {"t.wav", fixtures::Pcm16Wav(fixtures::Sine(16000 * 2, 1, 16000), 1, 16000), "t.gsm"},
        {"e.wav", fixtures::PcmWav(Bytes(11025 * 4, 60), 2, 11025, 8), "e.gsm"},
        {"f.gsm", fixtures::GsmFrames(25, 2), "f.wav"},
        {"c.au", ClickTrainAu(3300), "c.wav"},
        {"c2.au", ClickTrainAu(3300), "c2.gsm"},
    };
    // Each case is converted first by the library and then by the tool, and the two outputs must
    // match byte for byte.
    for (const auto& c : cases) {
        const std::string in = Write(c.in, c.bytes);
        CWave w;
        ASSERT_EQ(w.Open(in), 1) << c.in;
        ASSERT_EQ(w.SaveAs(Path(std::string("lib-") + c.out)), 1) << c.in;
        EXPECT_EQ(run("'" + in + "' '" + Path(c.out) + "'"), 0) << c.in;
        EXPECT_EQ(ReadFile(Path(c.out)), ReadFile(Path(std::string("lib-") + c.out))) << c.in;
    }
    const std::string in = Path("m.wav");
    // Exit code 2 means a usage error (a missing target), and 1 means a failed conversion: a
    // missing input, an AU target or a pipe with no writer.
    EXPECT_EQ(run("'" + in + "'"), 2) << "usage";
    EXPECT_EQ(run("'" + Path("none.wav") + "' '" + Path("x.gsm") + "'"), 1);
    EXPECT_EQ(run("'" + in + "' '" + Path("x.au") + "'"), 1);
    ASSERT_EQ(mkfifo(Path("pipe.wav").c_str(), 0600), 0);
    EXPECT_EQ(run("'" + Path("pipe.wav") + "' '" + Path("p.gsm") + "'"), 1);
}

TEST(BatchTool, LoadsNoToolkitLibrary)
{
    if (!QFile::exists(VESPER_CLI))
        GTEST_SKIP() << "vesper-cli not built";
    // Every library the loader would map for it, dependencies of
    // dependencies included.
    std::FILE* ldd = popen((std::string("ldd '") + VESPER_CLI + "' 2>&1").c_str(), "r");
    ASSERT_NE(ldd, nullptr);
    std::string listing;
    char line[512];
    while (std::fgets(line, sizeof line, ldd))
        listing += line;
    ASSERT_EQ(pclose(ldd), 0) << listing;
    // Requiring libc proves the listing is real before any name is checked for absence.
    ASSERT_NE(listing.find("libc.so"), std::string::npos) << listing;
    // libcurl too: the batch tool never checks an address, and loading it
    // costs more start-up than a small picture takes to convert.
    for (const char* name : {"libQt", "libwarble", "libGL", "libX11", "libpulse", "libcurl"})
        EXPECT_EQ(listing.find(name), std::string::npos) << name << " in\n" << listing;
}
#endif

int main(int argc, char** argv)
{
    // A platform set by the caller is kept; otherwise offscreen is used. It has to be set before
    // QApplication, which picks the platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // No sound server, whatever runs on this machine, and none started on
    // demand: the library must do without (sound_server_tests brings one).
    qputenv("PULSE_SERVER", "unix:/nonexistent/vesper-no-sound-server");
    // QApplication takes its own arguments out of argc and argv first, so Google Test parses only
    // what remains.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
