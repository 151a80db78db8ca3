// File to file conversions of the batch tool: the same bytes as the
// conversions in memory, whatever the piece size, and the same refusals.
#include "warble/SoundFile.h"
#include "warble/WaveFormat.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace warble;
using fixtures::ReadFile;
using fixtures::WriteFile;

namespace {

// Each test gets its own folder from mkdtemp, and TearDown removes it with everything in it.
class SoundFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vesper-soundfile-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the string then names the new folder. A failed
        // ASSERT in SetUp ends the test before its body runs.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    // Writes the bytes under the test's folder and returns the full path, ready for use as input.
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        WriteFile(Path(name), bytes);
        return Path(name);
    }

    std::string m_dir;
};

Bytes ClickAu(std::size_t bytes)
{
    // Silence (0xFF) with 0x85 at every 70th byte, wrapped in a 28-byte AU header.
    Bytes mulaw(bytes, 0xFF);
    for (std::size_t i = 0; i < bytes; i += 70)
        mulaw[i] = 0x85;
    return fixtures::Au(mulaw);
}

Bytes InMemory(const Bytes& wav)
{
    Bytes gsm;
    // The result is ignored: a refused conversion leaves gsm empty, and each case checks for that
    // before comparing.
    WavToGsm(wav.data(), wav.size(), gsm);
    return gsm;
}

// A WAV whose first chunk after "fmt " is longer than the header prefix read.
Bytes WavWithLongChunkFirst(const Bytes& plain)
{
    // Bytes 0 to 35 are the RIFF header and the 24-byte "fmt " chunk. A 70000-byte LIST chunk goes
    // in before the original "data" chunk, so the samples, and therefore the expected GSM bytes,
    // are unchanged.
    Bytes b(plain.begin(), plain.begin() + 36);   // RIFF, WAVE, fmt
    const std::uint32_t n = 70000;
    fixtures::PutTag(b, "LIST");
    fixtures::Put32(b, n);
    b.insert(b.end(), n, 'x');
    b.insert(b.end(), plain.begin() + 36, plain.end());
    return b;
}

} // namespace

TEST_F(SoundFileTest, SameBytesAsInMemoryForEveryConversion)
{
    const Bytes mono8k = fixtures::Pcm16Wav(fixtures::Sine(8000 * 2 + 55, 1, 8000), 1, 8000);
    const Bytes stereo44k = fixtures::Pcm16Wav(fixtures::Sine(44100 + 3, 2, 44100), 2, 44100);
    const Bytes gsm = fixtures::GsmFrames(41, 7);
    // 41 frames make 20 pairs; the last frame is dropped.
    const Bytes wav49 = GsmToWav49(gsm.data(), gsm.size());
    const Bytes au = ClickAu(320 * 9 + 100);
    Bytes auWav;
    ASSERT_TRUE(AuToWav49(au.data(), au.size(), auWav));
    // 24-bit data, which no GSM conversion accepts, must still copy from WAV to WAV byte for byte.
    const Bytes odd = fixtures::PcmWav(Bytes(1000, 7), 1, 8000, 24);
    // The output type follows the ending of the output name, in any case. The same-type pairs must
    // give back the input bytes.
    const struct { const char* in; Bytes bytes; const char* out; Bytes expected; } cases[] = {
        {"m.wav", mono8k, "m.gsm", InMemory(mono8k)},
        {"s.wav", stereo44k, "s.GSM", InMemory(stereo44k)},
        {"long-chunk.wav", WavWithLongChunkFirst(mono8k), "l.gsm", InMemory(mono8k)},
        {"f.gsm", gsm, "f.wav", wav49},
        {"w49.wav", wav49, "w49.gsm", Wav49ToGsm(wav49.data(), wav49.size(), kWav49HeaderSize)},
        {"c.au", au, "c.wav", auWav},
        {"c2.au", au, "c2.gsm", Wav49ToGsm(auWav.data(), auWav.size(), kWav49HeaderSize)},
        {"odd.wav", odd, "odd-copy.WAV", odd},
        {"f2.gsm", gsm, "f2-copy.gsm", gsm},
    };
    for (const auto& c : cases) {
        // A conversion refused in memory would leave expected empty and make the comparison
        // meaningless.
        ASSERT_FALSE(c.expected.empty()) << c.in;
        const std::string in = Write(c.in, c.bytes);
        // Read in 100-byte pieces, and in one 1 MiB piece larger than every input here.
        for (std::size_t piece : {std::size_t(100), std::size_t(1) << 20}) {
            // An older, longer file of that name is cut to the product.
            WriteFile(Path(c.out), Bytes(c.expected.size() + 5000, 'z'));
            EXPECT_EQ(ConvertSoundFile(in, Path(c.out), piece), ConvertStatus::Ok) << c.in;
            EXPECT_EQ(ReadFile(Path(c.out)), c.expected) << c.in << " -> " << c.out << ", pieces " << piece;
        }
    }
}

TEST_F(SoundFileTest, RefusalsAsSaveAs)
{
    const std::string wav = Write("w.wav", fixtures::Pcm16Wav(fixtures::Sine(800, 1, 8000), 1, 8000));
    const std::string tiny = Write("tiny.wav", fixtures::Pcm16Wav(fixtures::Sine(100, 1, 8000), 1, 8000));
    const std::string deep = Write("deep.wav", fixtures::PcmWav(Bytes(6000, 0), 1, 8000, 24));
    const std::string empty = Write("empty.gsm", {});
    const std::string shortAu = Write("short.au", ClickAu(100));
    // A FIFO named like a WAV file must be refused as input.
    ASSERT_EQ(mkfifo(Path("pipe.wav").c_str(), 0600), 0);
    // A missing file, an unknown ending, the FIFO and a folder fail on loading. The rest load but
    // cannot be saved: no AU product, no .txt type, fewer samples than one GSM frame, 24-bit data,
    // an empty GSM file either way, an AU under one block, or a missing output folder.
    const struct { std::string in, out; ConvertStatus status; } cases[] = {
        {Path("absent.wav"), Path("a.gsm"), ConvertStatus::LoadFailed},
        {Write("w.mp3", {1, 2, 3}), Path("b.gsm"), ConvertStatus::LoadFailed},
        {Path("pipe.wav"), Path("c.gsm"), ConvertStatus::LoadFailed},
        {m_dir, Path("d.gsm"), ConvertStatus::LoadFailed},
        {wav, Path("e.au"), ConvertStatus::SaveFailed},          // no conversion to AU
        {wav, Path("f.txt"), ConvertStatus::SaveFailed},
        {tiny, Path("g.gsm"), ConvertStatus::SaveFailed},        // not one GSM frame
        {deep, Path("h.gsm"), ConvertStatus::SaveFailed},        // 24-bit
        {empty, Path("i.wav"), ConvertStatus::SaveFailed},
        {empty, Path("j.gsm"), ConvertStatus::SaveFailed},
        {shortAu, Path("k.wav"), ConvertStatus::SaveFailed},     // not one block
        {wav, Path("no/such/folder/l.gsm"), ConvertStatus::SaveFailed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertSoundFile(c.in, c.out), c.status) << c.in << " -> " << c.out;
        // No case may leave an output file behind, not even an empty or partial one.
        EXPECT_FALSE(std::filesystem::exists(c.out)) << c.out << ": nothing written";
    }
}

TEST_F(SoundFileTest, OntoItselfUnderAnotherName)
{
    const Bytes wav = fixtures::Pcm16Wav(fixtures::Sine(8000, 1, 8000), 1, 8000);
    const std::string in = Write("self.wav", wav);
    // With the same path in and out, the file must be left byte for byte as it was.
    EXPECT_EQ(ConvertSoundFile(in, in), ConvertStatus::Ok);
    EXPECT_EQ(ReadFile(in), wav);
    // The same file linked under a ".gsm" name: the product is made first.
    ASSERT_EQ(link(in.c_str(), Path("self.gsm").c_str()), 0);
    EXPECT_EQ(ConvertSoundFile(in, Path("self.gsm"), 100), ConvertStatus::Ok);
    // The product still equals the in-memory conversion of the original WAV, even when read in
    // 100-byte pieces.
    EXPECT_EQ(ReadFile(Path("self.gsm")), InMemory(wav));
}
