// The toolkit-free formats and conversions, checked against libgsm itself.
#include "warble/WaveFormat.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>


extern "C" {
#include <gsm.h>
}

using namespace warble;
using fixtures::Pcm16Wav;
using fixtures::PcmWav;

namespace {

// Encodes mono 16-bit samples frame by frame with a fresh libgsm state.
Bytes LibgsmEncode(const std::vector<std::int16_t>& mono)
{
    // A fresh state for each call, so no predictor history carries over from an earlier call or
    // test and equal samples always give equal bytes.
    gsm g = gsm_create();
    Bytes out;
    // Only whole 160-sample blocks are encoded, one 33-byte frame each, and a tail is dropped: 833
    // samples give 5 frames, 165 bytes.
    for (std::size_t f = 0; f + 160 <= mono.size(); f += 160) {
        gsm_signal block[160];
        std::copy(mono.begin() + long(f), mono.begin() + long(f) + 160, block);
        gsm_frame frame;
        gsm_encode(g, block, frame);
        out.insert(out.end(), frame, frame + 33);
    }
    gsm_destroy(g);
    return out;
}

// The conversion's resampling as first written, in double precision: each
// frame adds 1 / rate; a frame is kept when the sum exceeds 1 / 8000, which
// is then taken off. The indices of the kept frames.
std::vector<std::size_t> KeptByTheLoop(long rate, std::size_t frames)
{
    std::vector<std::size_t> kept;
    // acc holds the time, in seconds, not yet spent on an output frame; 0.000125 is one period at
    // 8000 Hz.
    double acc = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        acc += 1.0 / double(rate);
        // Strictly greater, so an exact tie keeps nothing. At 16000 Hz the sum reaches 0.000125 at
        // i = 1 and is kept only at i = 2; after the subtraction it ties again at i = 3 and is
        // kept at i = 4, giving indices 2, 4, 6 and so on.
        if (acc > 0.000125) {
            kept.push_back(i);
            acc -= 0.000125;
        }
    }
    return kept;
}

} // namespace

// The type comes from the ending alone, in any case. A bare "wav" with no dot, an empty name and
// an ending followed by more text give SRC_NONE, while ".au" on its own counts.
TEST(FileType, ByEndingInAnyCase)
{
    const struct { const char* name; SRCTYPE type; } cases[] = {
        {"a.wav", SRC_WAV}, {"/x/SONG.WAV", SRC_WAV}, {"b.Au", SRC_AU}, {"c.gsm", SRC_GSM},
        {"c.GSM", SRC_GSM}, {"d.mp3", SRC_NONE},   {"wav", SRC_NONE},  {"", SRC_NONE},
        {".au", SRC_AU},    {"x.wav.bak", SRC_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileTypeOf(c.name), c.type) << c.name;
}

// Pins six entries and checks that the upper half of the table is the negation of the lower half,
// entry by entry.
TEST(MuLaw, TableAsGiven)
{
    EXPECT_EQ(kMuLaw[0], -32256);
    EXPECT_EQ(kMuLaw[128], 32256);
    EXPECT_EQ(kMuLaw[1], -31228);
    EXPECT_EQ(kMuLaw[127], 0);
    EXPECT_EQ(kMuLaw[255], 0);
    EXPECT_EQ(kMuLaw[16], -16062);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(kMuLaw[i + 128], -kMuLaw[i]) << i;
}

TEST(WaveHeader, ValidLayouts)
{
    const Bytes pcm(4000, 0x80);
    // The second argument is the bytes available and the third the file length; here both are the
    // whole 4044-byte file. The temporary from PcmWav lives to the end of the full expression, so
    // its pointer stays valid during the call.
    WaveInfo a = ReadWaveHeader(PcmWav(pcm, 2, 22050, 16).data(), 44 + pcm.size(), 44 + pcm.size());
    ASSERT_TRUE(a.valid);
    EXPECT_EQ(a.formatTag, 1);
    EXPECT_EQ(a.channels, 2);
    EXPECT_EQ(a.samplesPerSec, 22050);
    // 4 = 2 channels × 16 bits / 8, and 4000 data bytes / 4 give 1000 frames.
    EXPECT_EQ(a.blockAlign, 4);
    EXPECT_EQ(a.frames, 1000u);
    // 44 = 12 bytes of RIFF header, 24 of "fmt " chunk and 8 of "data" chunk header.
    EXPECT_EQ(a.dataOffset, 44u);
    EXPECT_DOUBLE_EQ(a.duration, 1000.0 / 22050);

    // Another chunk after "fmt " is skipped.
    const Bytes withList = PcmWav(pcm, 1, 8000, 8, "LIST");
    // The LIST chunk adds 8 header bytes and 6 of payload, so data starts at 44 + 14 = 58. With
    // 8-bit mono, each byte is a frame.
    WaveInfo b = ReadWaveHeader(withList.data(), withList.size(), withList.size());
    ASSERT_TRUE(b.valid);
    EXPECT_EQ(b.dataOffset, 58u);
    EXPECT_EQ(b.frames, 4000u);
    // 4000 frames at 8000 Hz last 0.50 s. The text is matched byte for byte, CR LF separators and
    // padding included.
    EXPECT_EQ(WaveInfoText(b), "Format : 1\r\nSampleRate : 8000\r\nPlayTime :     0.50sec0");

    // Format 49: frames are bytes, 1650 of them a second.
    Bytes w49(60 + 650);
    // Writes a 60-byte header declaring 650 data bytes; the 650 zero bytes after it are the data.
    WriteWav49Header(w49.data(), 650);
    WaveInfo c = ReadWaveHeader(w49.data(), w49.size(), w49.size());
    ASSERT_TRUE(c.valid);
    EXPECT_EQ(c.formatTag, 49);
    EXPECT_EQ(c.blockAlign, 1);
    EXPECT_EQ(c.frames, 650u);
    EXPECT_EQ(c.dataOffset, 60u);
    EXPECT_DOUBLE_EQ(c.duration, 650 / 1650.0);
}

TEST(WaveHeader, Defects)
{
    const Bytes pcm(100, 0);
    // good is a 144-byte file whose fields sit at fixed offsets: 0 "RIFF", 8 "WAVE", 12 "fmt ", 16
    // fmt size, 20 format tag, 22 channels, 24 rate, 34 bits, 36 "data".
    Bytes good = PcmWav(pcm, 1, 8000, 16);
    auto info = [](const Bytes& b) { return ReadWaveHeader(b.data(), b.size(), b.size()); };
    // Copies good and overwrites n bytes at offset at, so each case changes one field only.
    auto patched = [&](std::size_t at, const char* bytes, std::size_t n) {
        Bytes b = good;
        std::memcpy(b.data() + at, bytes, n);
        return b;
    };
    EXPECT_FALSE(info(patched(0, "RIFX", 4)).valid);
    EXPECT_FALSE(info(patched(8, "AVI ", 4)).valid);
    // Renaming the chunk at 12 makes a "data" chunk stand where "fmt " must come first.
    EXPECT_FALSE(info(patched(12, "data", 4)).valid) << "data before fmt";
    EXPECT_TRUE(info(PcmWav(pcm, 1, 8000, 16, "LIST")).valid) << "chunk after fmt";
    EXPECT_FALSE(info(patched(20, "\x02\x00", 2)).valid) << "ADPCM";
    EXPECT_FALSE(info(patched(22, "\x00\x00", 2)).valid) << "no channels";
    // Block align at 32 stays 2; only the bit depth changes.
    EXPECT_FALSE(info(patched(34, "\x04\x00", 2)).valid) << "4 bits: no whole byte per sample";
    EXPECT_FALSE(info(patched(24, "\x00\x00\x00\x00", 4)).valid) << "rate 0";
    EXPECT_FALSE(info(patched(16, "\x0e\x00\x00\x00", 4)).valid) << "fmt shorter than 16";
    // 40 bytes end just after the "data" tag, before its size field.
    EXPECT_FALSE(info(Bytes(good.begin(), good.begin() + 40)).valid) << "ends before data";

    // A chunk before "fmt " other than "fmt " is invalid.
    Bytes listFirst = good;
    // The renamed chunk keeps its 16-byte size and "data" follows it, so the file holds no "fmt "
    // chunk at all.
    std::memcpy(listFirst.data() + 12, "LIST", 4);
    EXPECT_FALSE(info(listFirst).valid);

    // A data size beyond the file is clipped to what is there.
    Bytes lying = PcmWav(pcm, 1, 8000, 16, nullptr, 0x7FFFFFF0);
    WaveInfo l = info(lying);
    ASSERT_TRUE(l.valid);
    // Clipped to the 100 bytes present; 100 / block align 2 = 50 frames.
    EXPECT_EQ(l.dataSize, 100u);
    EXPECT_EQ(l.frames, 50u);

    // From a 128-byte probe: clipped to the real file length instead.
    WaveInfo probe = ReadWaveHeader(lying.data(), 128 < lying.size() ? 128 : lying.size(), 1000);
    EXPECT_EQ(probe.dataSize, 1000u - 44u);
}

TEST(Wav49, RepackingMatchesLibgsmWav49Option)
{
    // 1280 mono samples make 8 standard frames, or four 65-byte WAV49 blocks.
    std::vector<std::int16_t> mono = fixtures::Sine(320 * 4, 1, 8000);
    const Bytes frames = LibgsmEncode(mono);
    ASSERT_EQ(frames.size(), 8u * 33);

    // A second fresh state encodes the same samples with the WAV49 option. The test expects the
    // two streams to differ only in how the frames are packed.
    gsm g = gsm_create();
    int one = 1;
    // A negative result means this libgsm lacks the option. The state is destroyed first because
    // GTEST_SKIP returns from the test.
    if (gsm_option(g, GSM_OPT_WAV49, &one) < 0) {
        gsm_destroy(g);
        GTEST_SKIP() << "libgsm built without WAV49";
    }
    Bytes wav49(4 * 65);
    std::uint8_t* p = wav49.data();
    for (int f = 0; f < 8; ++f) {
        gsm_signal block[160];
        std::copy(mono.begin() + f * 160, mono.begin() + f * 160 + 160, block);
        gsm_encode(g, block, p);
        // With the option set, the first frame of each pair takes 32 bytes and the second 33, 65 a
        // pair, so the pointer steps by 32 and 33 in turn.
        p += (f % 2 == 0) ? 32 : 33;
    }
    gsm_destroy(g);

    for (int b = 0; b < 4; ++b) {
        std::uint8_t block[65];
        // Block b packs standard frames 2b and 2b + 1, the 66 bytes at b × 66.
        PackWav49Block(frames.data() + b * 66, block);
        EXPECT_EQ(0, std::memcmp(block, wav49.data() + b * 65, 65)) << "block " << b;
        std::uint8_t back[66];
        UnpackWav49Block(block, back);
        EXPECT_EQ(0, std::memcmp(back, frames.data() + b * 66, 66)) << "block " << b;
    }
}

TEST(Wav49, AnyFramePairRoundTripsBitForBit)
{
    // 200 random frames with a valid signature give 100 pairs. ASSERT stops at the first
    // mismatching pair, so a mismatch is reported only once.
    const Bytes frames = fixtures::GsmFrames(200, 7);
    for (std::size_t i = 0; i < 100; ++i) {
        std::uint8_t block[65], back[66];
        PackWav49Block(frames.data() + i * 66, block);
        UnpackWav49Block(block, back);
        ASSERT_EQ(0, std::memcmp(back, frames.data() + i * 66, 66)) << "pair " << i;
    }
}

TEST(GsmToWav49, PairsBecomeBlocksTrailingBytesIgnored)
{
    const Bytes frames = fixtures::GsmFrames(4, 3);
    // 100 bytes = one 66-byte pair + one whole 33-byte frame + 1 byte; the unpaired frame and the
    // byte are both dropped.
    Bytes file(frames.begin(), frames.begin() + 100);   // one pair and 34 bytes
    const Bytes image = GsmToWav49(file.data(), file.size());
    ASSERT_EQ(image.size(), 60u + 65u);
    Bytes header(60);
    // The image's header must equal a header written alone for 65 data bytes.
    WriteWav49Header(header.data(), 65);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), image.begin()));
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "RIFF");
    // The low byte of the RIFF size: 125 bytes in all, minus the 8 of "RIFF" and the size field,
    // is 117 = 65 + 52.
    EXPECT_EQ(image[4], 65 + 52);

    // And back: the one pair, bit for bit.
    const Bytes gsm = Wav49ToGsm(image.data(), image.size(), 60);
    ASSERT_EQ(gsm.size(), 66u);
    EXPECT_TRUE(std::equal(gsm.begin(), gsm.end(), frames.begin()));

    // 65 bytes fall one short of a 66-byte pair.
    EXPECT_EQ(GsmToWav49(file.data(), 65).size(), 60u) << "under one pair: header only";
}

TEST(Wav49ToGsm, OnlyWholeBlocksAreWritten)
{
    const Bytes frames = fixtures::GsmFrames(4, 11);
    // Four frames are two pairs, so the image is 60 + 130 bytes.
    Bytes image = GsmToWav49(frames.data(), frames.size());
    // The 40 zero bytes are fewer than one 65-byte block, and the header still declares 130 data
    // bytes.
    image.resize(image.size() + 40);   // a partial block at the end
    Bytes gsm;
    // A WAV49 file given to WavToGsm comes back as the four original frames, bit for bit.
    ASSERT_TRUE(WavToGsm(image.data(), image.size(), gsm));
    EXPECT_EQ(gsm, frames);
}

TEST(AuToWav49, MuLawEncodedPerHalfBlock)
{
    // A click train in mu-law: 0x80 is +32256 in this table, 0xFF silence.
    Bytes mulaw(320 * 2 + 100, 0xFF);
    // 740 bytes with 0x80 at every 40th byte, 19 clicks in all.
    for (std::size_t i = 0; i < mulaw.size(); i += 40)
        mulaw[i] = 0x80;
    const Bytes au = fixtures::Au(mulaw);
    Bytes image;
    ASSERT_TRUE(AuToWav49(au.data(), au.size(), image));
    // Each 320 mu-law samples make one 65-byte block, so 740 give two blocks with 100 left over.
    ASSERT_EQ(image.size(), 60u + 2 * 65) << "trailing 100 bytes dropped";

    std::vector<std::int16_t> linear;
    // Expected frames: the first 640 bytes widened through kMuLaw and encoded by a fresh libgsm
    // state, compared with the image turned back into standard frames.
    for (std::size_t i = 0; i < 640; ++i)
        linear.push_back(kMuLaw[mulaw[i]]);
    const Bytes expected = LibgsmEncode(linear);
    const Bytes gsm = Wav49ToGsm(image.data(), image.size(), 60);
    EXPECT_EQ(gsm, expected);

    // 27 bytes cannot hold the 28-byte AU header.
    Bytes shortAu(27, 0);
    EXPECT_FALSE(AuToWav49(shortAu.data(), shortAu.size(), image)) << "shorter than its header";
    // Exactly the header with no samples succeeds and gives a header-only image.
    EXPECT_TRUE(AuToWav49(au.data(), 28, image));
    EXPECT_EQ(image.size(), 60u);
}

TEST(Resample, KeepsTheFramesOfTheAccumulatorLoop)
{
    const struct { long rate; std::size_t frames; std::vector<std::size_t> first; } cases[] = {
        {16000, 16000 * 3 + 1, {2, 4, 6, 8}},        // frames 3, 5, 7 ... counted from 1
        {16000, 320, {2, 4, 6}},                     // 159 kept: a tie never counts
        {11025, 11025 * 3 + 7, {1, 2, 4, 5, 6, 8}},
        {22050, 22050 * 2, {2, 5, 8, 11}},           // ties decided by rounding
        {44100, 44100 * 2, {5, 11, 16, 22}},
        {48000, 5, {}},
        {8001, 8001, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        // Each source frame holds its own index, so each output value names the frame that was
        // kept. Above 65535 the index wraps, and the model is cast the same way before comparing.
        std::vector<std::uint16_t> src(c.frames);
        for (std::size_t i = 0; i < src.size(); ++i)
            src[i] = std::uint16_t(i);
        // One extra slot preset to 0xFFFF catches a write past the returned count. At 48000 Hz, 5
        // frames sum to only 5 / 48000 ≈ 0.000104, so none is kept and dst[0] must stay 0xFFFF.
        std::vector<std::uint16_t> dst(c.frames + 1, 0xFFFF);
        // Arguments: rate, frame count, bytes per frame (2 here, 1 below), source and destination.
        // It returns the number of frames written.
        const std::size_t n = SetSamplingRate8000(c.rate, c.frames, 2,
                                                  reinterpret_cast<const std::uint8_t*>(src.data()),
                                                  reinterpret_cast<std::uint8_t*>(dst.data()));
        const std::vector<std::size_t> model = KeptByTheLoop(c.rate, c.frames);
        ASSERT_EQ(n, model.size()) << c.rate << " Hz, " << c.frames;
        for (std::size_t j = 0; j < n; ++j)
            ASSERT_EQ(dst[j], std::uint16_t(model[j])) << c.rate << " Hz, output frame " << j;
        for (std::size_t j = 0; j < c.first.size(); ++j)
            EXPECT_EQ(dst[j], c.first[j]) << c.rate << " Hz, output frame " << j;
        EXPECT_EQ(dst[n], 0xFFFF) << "wrote past its count";
    }
    // At or below 8000 Hz every frame is kept.
    for (long rate : {8000L, 4000L}) {
        const std::uint8_t src[5] = {1, 2, 3, 4, 5};
        std::uint8_t dst[6] = {};
        EXPECT_EQ(SetSamplingRate8000(rate, 5, 1, src, dst), 5u) << rate;
        EXPECT_EQ(std::memcmp(src, dst, 5), 0) << rate;
    }
}

TEST(Mono, LeftByteOrAverage)
{
    // Two-byte frames are read as 8-bit stereo: the left byte is kept and the right dropped, not
    // averaged.
    std::uint8_t eight[] = {10, 200, 20, 100, 30, 0};
    EXPECT_EQ(SetMono(3, 2, eight), 3u);
    EXPECT_EQ(eight[0], 10);
    EXPECT_EQ(eight[1], 20);
    EXPECT_EQ(eight[2], 30);

    // Four 16-bit stereo frames are averaged: (1000 + 3000) / 2 = 2000 and (−5 + 2) / 2 = −1.
    // Pairs of equal extremes stay as they are, which needs a sum wider than 16 bits.
    std::int16_t sixteen[] = {1000, 3000, -5, 2, 32767, 32767, -32768, -32768};
    EXPECT_EQ(SetMono(4, 4, reinterpret_cast<std::uint8_t*>(sixteen)), 4u);
    EXPECT_EQ(sixteen[0], 2000);
    EXPECT_EQ(sixteen[1], -1) << "integer division towards zero";
    EXPECT_EQ(sixteen[2], 32767);
    EXPECT_EQ(sixteen[3], -32768);

    std::uint8_t six[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Six-byte frames fit neither layout: SetMono returns 0 and leaves the buffer as it was.
    EXPECT_EQ(SetMono(2, 6, six), 0u);
    EXPECT_EQ(six[2], 3) << "left unchanged";
}

TEST(WavToGsm, StereoAt22050IsDecimatedAveragedAndEncoded)
{
    // 22827 stereo frames; 22827 × 8000 / 22050 gives 8281 samples, so 51 whole frames, 1683
    // bytes.
    const std::size_t frames = 22050 + 777;
    const auto stereo = fixtures::Sine(frames, 2, 22050);
    const Bytes wav = Pcm16Wav(stereo, 2, 22050);
    Bytes gsm;
    ASSERT_TRUE(WavToGsm(wav.data(), wav.size(), gsm));
    const std::size_t expectedFrames = frames * 8000 / 22050 / 160;
    ASSERT_EQ(gsm.size(), expectedFrames * 33);

    std::vector<std::int16_t> mono;
    for (std::size_t k : KeptByTheLoop(22050, frames))
        mono.push_back(std::int16_t((stereo[2 * k] + stereo[2 * k + 1]) / 2));
    EXPECT_EQ(gsm, LibgsmEncode(mono));
}

TEST(WavToGsm, At16000AWholeNumberOfSecondsEndsInOneSilentSample)
{
    // 3200 frames give 1600 at 8000 Hz, ten GSM frames, but the strictly
    // greater rule keeps 1599: the file keeps its length, the gap is silence.
    const auto sine = fixtures::Sine(3200, 1, 16000);
    const Bytes wav = Pcm16Wav(sine, 1, 16000);
    Bytes gsm;
    ASSERT_TRUE(WavToGsm(wav.data(), wav.size(), gsm));
    std::vector<std::int16_t> kept;
    for (std::size_t k : KeptByTheLoop(16000, sine.size()))
        kept.push_back(sine[k]);
    ASSERT_EQ(kept.size(), 1599u);
    kept.push_back(0);
    EXPECT_EQ(gsm, LibgsmEncode(kept));
}

TEST(PcmGsmEncoder, PiecesOfAnySizeGiveTheBytesOfTheWholeFile)
{
    // The 11025 Hz 8-bit stereo data has an odd byte count, which leaves half a frame at the end.
    const struct { const char* name; Bytes wav; } cases[] = {
        {"8000 mono 16", Pcm16Wav(fixtures::Sine(8000 + 97, 1, 8000), 1, 8000)},
        {"44100 stereo 16", Pcm16Wav(fixtures::Sine(44100 + 5, 2, 44100), 2, 44100)},
        {"11025 stereo 8", PcmWav(Bytes(11025 * 2 + 1, 200), 2, 11025, 8)},
        {"22050 mono 8", PcmWav(Bytes(22050 * 2, 90), 1, 22050, 8)},
    };
    for (const auto& c : cases) {
        Bytes whole;
        ASSERT_TRUE(WavToGsm(c.wav.data(), c.wav.size(), whole)) << c.name;
        ASSERT_FALSE(whole.empty()) << c.name;
        // The header is parsed once from the whole file; Begin receives the parsed information,
        // not the bytes.
        const WaveInfo info = ReadWaveHeader(c.wav.data(), c.wav.size(), c.wav.size());
        // A 1-byte piece splits every 16-bit sample and stereo frame, so the encoder must carry
        // partial frames across Feed calls.
        for (std::size_t piece : {1, 3, 7, 4096}) {
            PcmGsmEncoder encoder;
            ASSERT_TRUE(encoder.Begin(info));
            // The output size must be known before any data is fed.
            EXPECT_EQ(encoder.OutputSize(), whole.size()) << c.name;
            Bytes pieces;
            // Fed from the data offset to the end of the file, since "data" is the last chunk in
            // these files.
            for (std::size_t at = info.dataOffset; at < c.wav.size(); at += piece)
                encoder.Feed(c.wav.data() + at, std::min(piece, c.wav.size() - at), pieces);
            // Finish writes what is still buffered; after it the bytes must equal the whole-file
            // conversion.
            encoder.Finish(pieces);
            EXPECT_EQ(pieces, whole) << c.name << ", pieces of " << piece;
        }
    }
}

TEST(WavToGsm, MonoLayouts)
{
    // 16-bit at 8000 Hz: the samples as they are; 8-bit: (byte - 128) << 8.
    const auto sine = fixtures::Sine(160 * 5 + 33, 1, 8000);
    Bytes gsm;
    const Bytes w16 = Pcm16Wav(sine, 1, 8000);
    // 833 samples give 5 whole frames; both sides drop the 33-sample tail.
    ASSERT_TRUE(WavToGsm(w16.data(), w16.size(), gsm));
    EXPECT_EQ(gsm, LibgsmEncode(sine));

    Bytes eight(160 * 3);
    std::vector<std::int16_t> widened;
    for (std::size_t i = 0; i < eight.size(); ++i) {
        eight[i] = std::uint8_t(i % 9 == 0 ? 250 : 128);   // clicks over silence
        // 250 widens to (250 − 128) × 256 = 31232, and 128 widens to 0.
        widened.push_back(std::int16_t((eight[i] - 128) * 256));
    }
    const Bytes w8 = PcmWav(eight, 1, 8000, 8);
    ASSERT_TRUE(WavToGsm(w8.data(), w8.size(), gsm));
    EXPECT_EQ(gsm, LibgsmEncode(widened));

    // Silence at 11025 Hz 8-bit stereo, and a rate under 8000 that keeps all.
    const Bytes quiet = PcmWav(Bytes(11025 * 2, 128), 2, 11025, 8);
    // 11025 silent stereo frames must come out as the bytes of 8000 zero samples, 50 frames.
    ASSERT_TRUE(WavToGsm(quiet.data(), quiet.size(), gsm));
    EXPECT_EQ(gsm, LibgsmEncode(std::vector<std::int16_t>(8000, 0)));
    const auto slow = fixtures::Sine(1000, 1, 4000);
    const Bytes w4k = Pcm16Wav(slow, 1, 4000);
    // At 4000 Hz nothing is added: 1000 samples give 6 frames, and the 40-sample tail is dropped.
    ASSERT_TRUE(WavToGsm(w4k.data(), w4k.size(), gsm));
    EXPECT_EQ(gsm, LibgsmEncode(slow)) << "never more frames than the file holds";
}

TEST(WavToGsm, RefusesWhatItCannotEncode)
{
    // 6000 bytes divide evenly by every frame size tried, so the refusal rests on the format
    // alone.
    const Bytes data(6 * 1000, 0);
    const struct { const char* name; int channels; int bits; } cases[] = {
        {"24-bit", 1, 24}, {"32-bit", 1, 32}, {"three channels", 3, 16}, {"six 8-bit", 6, 8},
    };
    for (const auto& c : cases) {
        const Bytes wav = PcmWav(data, c.channels, 8000, c.bits);
        Bytes gsm;
        EXPECT_FALSE(WavToGsm(wav.data(), wav.size(), gsm)) << c.name;
    }
    Bytes floatWav = PcmWav(data, 1, 8000, 32);
    // The format tag at offset 20 is set to 3.
    floatWav[20] = 3;   // IEEE float
    Bytes gsm;
    EXPECT_FALSE(WavToGsm(floatWav.data(), floatWav.size(), gsm));
    const Bytes junk(300, 'x');
    // 300 bytes with no RIFF header at all.
    EXPECT_FALSE(WavToGsm(junk.data(), junk.size(), gsm));
}

TEST(WavToGsm, LyingDataSizeReadsOnlyWhatIsThere)
{
    const auto sine = fixtures::Sine(480, 1, 8000);
    Bytes data(960);
    std::memcpy(data.data(), sine.data(), 960);
    // The header declares 0xFFFFFFF0 bytes, but only 960 are present: 480 samples, three frames.
    const Bytes wav = PcmWav(data, 1, 8000, 16, nullptr, 0xFFFFFFF0u);
    Bytes gsm;
    ASSERT_TRUE(WavToGsm(wav.data(), wav.size(), gsm));
    EXPECT_EQ(gsm, LibgsmEncode(sine));
}

TEST(DecodeToPcm, PcmAsItIsAndWav49ThroughLibgsm)
{
    const auto sine = fixtures::Sine(300, 2, 11025);
    // 300 stereo 16-bit frames are 1200 data bytes.
    const Bytes wav = Pcm16Wav(sine, 2, 11025);
    PcmSound pcm;
    ASSERT_TRUE(DecodeToPcm(wav.data(), wav.size(), pcm));
    EXPECT_EQ(pcm.rate, 11025);
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.bits, 16);
    EXPECT_EQ(0, std::memcmp(pcm.data.data(), sine.data(), 1200));
    // Rebuilding a WAV from the decoded sound must reproduce the 44-byte-header file byte for
    // byte.
    EXPECT_EQ(MakePcmWav(pcm), wav);

    const auto mono = fixtures::Sine(640, 1, 8000);
    // 640 samples make four frames, which are two WAV49 blocks.
    const Bytes frames = LibgsmEncode(mono);
    const Bytes image = GsmToWav49(frames.data(), frames.size());
    ASSERT_TRUE(DecodeToPcm(image.data(), image.size(), pcm));
    EXPECT_EQ(pcm.rate, 8000);
    ASSERT_EQ(pcm.data.size(), 640u * 2);
    gsm g = gsm_create();
    // One decoder state runs over the four frames in order; each frame's 320 bytes are compared at
    // f × 320.
    for (int f = 0; f < 4; ++f) {
        gsm_signal out[160];
        Bytes frame(frames.begin() + f * 33, frames.begin() + f * 33 + 33);
        ASSERT_EQ(gsm_decode(g, frame.data(), out), 0);
        EXPECT_EQ(0, std::memcmp(out, pcm.data.data() + f * 320, 320)) << "frame " << f;
    }
    gsm_destroy(g);

    const Bytes wide = PcmWav(Bytes(300, 0), 1, 8000, 24);
    // 24-bit PCM is refused for decoding as it is for GSM.
    EXPECT_FALSE(DecodeToPcm(wide.data(), wide.size(), pcm));
}
