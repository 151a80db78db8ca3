// RIFF WAVE (PCM and format 49, "GSM 6.10"), Sun AU mu-law and raw GSM 06.10
// frames as libgsm writes them. The codec is libgsm; this file only frames,
// repacks, resamples and mixes.
#include "warble/WaveFormat.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <gsm.h>
}

namespace warble {

namespace {

// Little-endian reads of RIFF fields. The bytes are combined one by one, so the result does not
// depend on how p is aligned.
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
// Each writer moves p past what it wrote, so a header is laid down by successive calls, as in
// WriteWav49Header.
void PutLe16(std::uint8_t*& p, unsigned v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p += 2; }
void PutLe32(std::uint8_t*& p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (v >> (8 * i)) & 0xFF;
    p += 4;
}
void PutTag(std::uint8_t*& p, const char* tag) { std::memcpy(p, tag, 4); p += 4; }

// libgsm state owned for one conversion.
struct GsmDeleter { void operator()(gsm_state* g) const { gsm_destroy(g); } };
using GsmPtr = std::unique_ptr<gsm_state, GsmDeleter>;

// The 76 parameters of a GSM 06.10 frame in transmission order, by width:
// LARc[0..7], then per sub-frame Nc, bc, Mc, xmaxc and thirteen xMc.
constexpr int kParamCount = 76;
// The widths sum to 36 for the eight LARc plus 7+2+2+6+13×3 = 56 per sub-frame, 224 for four, 260
// in all. With the 4-bit signature that makes 264 bits, one 33-byte frame; two frames without
// signatures make 520 bits, one 65-byte block. The table sits in a struct so the lambda can return
// it by value in a constant expression.
constexpr auto kParamBits = [] {
    struct { int w[kParamCount]; } t{};
    const int lar[8] = {6, 6, 5, 5, 4, 4, 3, 3};
    int i = 0;
    for (int w : lar)
        t.w[i++] = w;
    for (int sub = 0; sub < 4; ++sub) {
        t.w[i++] = 7;
        t.w[i++] = 2;
        t.w[i++] = 2;
        t.w[i++] = 6;
        for (int k = 0; k < 13; ++k)
            t.w[i++] = 3;
    }
    return t;
}();

// Bit streams: standard frames are most significant bit first, WAV #49 blocks
// least significant bit first. Each touches exactly the bytes its bits need.
struct MsbReader {
    const std::uint8_t* p;
    std::uint32_t acc = 0;
    int n = 0;
    // acc keeps the n unread bits in its low end, and whole bytes are pulled in only when fewer
    // than w remain. Bits above n are masked off, so old bits shifted out of the top of acc lose
    // nothing.
    unsigned Get(int w)
    {
        while (n < w) { acc = acc << 8 | *p++; n += 8; }
        n -= w;
        return (acc >> n) & ((1u << w) - 1);
    }
};
struct MsbWriter {
    std::uint8_t* p;
    std::uint32_t acc = 0;
    int n = 0;
    // v must fit in w bits. A byte goes out each time eight bits are pending, so after a frame's
    // 264 bits nothing is left behind.
    void Put(unsigned v, int w)
    {
        acc = acc << w | v;
        n += w;
        while (n >= 8) { n -= 8; *p++ = std::uint8_t(acc >> n); }
    }
};
struct LsbReader {
    const std::uint8_t* p;
    std::uint32_t acc = 0;
    int n = 0;
    // Bytes enter above the pending bits and values come off the bottom, the reverse order of
    // MsbReader.
    unsigned Get(int w)
    {
        while (n < w) { acc |= std::uint32_t(*p++) << n; n += 8; }
        unsigned v = acc & ((1u << w) - 1);
        acc >>= w;
        n -= w;
        return v;
    }
};
struct LsbWriter {
    std::uint8_t* p;
    std::uint32_t acc = 0;
    int n = 0;
    void Put(unsigned v, int w)
    {
        // After the 520 bits of a block, exactly 65 bytes have been written and n is back to 0.
        acc |= std::uint32_t(v) << n;
        n += w;
        while (n >= 8) { *p++ = std::uint8_t(acc); acc >>= 8; n -= 8; }
    }
};

// 160 samples -> one standard frame.
void EncodeFrame(gsm_state* g, const std::int16_t* samples, std::uint8_t* frame)
{
    // gsm_encode takes a non-const gsm_signal buffer, so the caller's samples are copied into a
    // local block.
    gsm_signal block[kFrameSamples];
    std::memcpy(block, samples, sizeof block);
    gsm_encode(g, block, frame);
}

} // namespace

SRCTYPE FileTypeOf(const std::string& name)
{
    static const struct { const char* ending; SRCTYPE type; } kTypes[] = {
        {".wav", SRC_WAV}, {".au", SRC_AU}, {".gsm", SRC_GSM}};
    // Only the last four characters matter, as the longest ending is four long; a shorter name is
    // compared whole. Example: "Song.WAV" gives ".wav" and SRC_WAV; "a.Au" gives "a.au", whose
    // last three characters match ".au".
    std::string tail = name.size() > 4 ? name.substr(name.size() - 4) : name;
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    for (const auto& t : kTypes) {
        std::size_t n = std::strlen(t.ending);
        if (tail.size() >= n && tail.compare(tail.size() - n, n, t.ending) == 0)
            return t.type;
    }
    return SRC_NONE;
}

WaveInfo ReadWaveHeader(const std::uint8_t* data, std::size_t available, std::uint64_t fileLength)
{
    WaveInfo info;
    // This checks the 12-byte RIFF preamble; its size field is not used.
    if (available < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return info;
    // A caller that passes a smaller length still gets clipping against the bytes in hand.
    fileLength = std::max<std::uint64_t>(fileLength, available);
    bool haveFmt = false;
    std::uint64_t pos = 12;
    // Chunks are walked while a full 8-byte chunk header lies within the available bytes. pos is
    // 64-bit, so adding a size near 4 GiB cannot wrap.
    while (pos + 8 <= available) {
        const std::uint8_t* chunk = data + pos;
        const std::uint32_t size = Le32(chunk + 4);
        // Only the first 16 bytes of the fmt body must be present; any extra bytes of a longer fmt
        // are skipped along with the chunk.
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || pos + 8 + 16 > available)
                return info;
            info.formatTag = Le16(chunk + 8);
            info.channels = Le16(chunk + 10);
            info.samplesPerSec = long(Le32(chunk + 12));
            info.bitsPerSample = Le16(chunk + 22);
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk before fmt leaves the header invalid, as does any other chunk ahead of
            // fmt (below). Chunks between fmt and data are skipped.
            if (!haveFmt)
                return info;
            info.dataOffset = std::uint32_t(pos + 8);
            // Example: data at pos 36 claiming 1,000,000 bytes in a 1044-byte file gives there =
            // 1044 − 44 = 1000, so dataSize is 1000.
            const std::uint64_t there = fileLength > pos + 8 ? fileLength - (pos + 8) : 0;
            info.dataSize = std::uint32_t(std::min<std::uint64_t>(size, there));
            if (info.formatTag == 1) {
                // Example: 16-bit stereo gives 16 / 8 × 2 = 4, so 1000 bytes hold 250 frames,
                // about 0.0057 s at 44100 Hz.
                info.blockAlign = info.bitsPerSample / 8 * info.channels;
                if (info.blockAlign <= 0 || info.samplesPerSec <= 0)
                    return info;   // would divide by zero
                info.frames = info.dataSize / std::uint32_t(info.blockAlign);
                info.duration = double(info.frames) / double(info.samplesPerSec);
            } else if (info.formatTag == 49) {
                // Format 49 counts bytes as frames; callers divide by kWav49BlockSize themselves.
                info.blockAlign = 1;
                info.frames = info.dataSize;
                info.duration = info.dataSize / 1650.0;
            } else {
                // Any other format tag leaves valid false.
                return info;
            }
            info.valid = true;
            return info;
        } else if (!haveFmt) {
            return info;
        }
        pos += 8 + std::uint64_t(size);
    }
    return info;
}

std::FILE* OpenForReading(const std::string& path)
{
    // O_NONBLOCK makes opening a FIFO that has no writer return at once instead of waiting.
    // O_CLOEXEC keeps the descriptor out of executed children.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    // When fdopen fails, the descriptor is still ours to close.
    if (!f)
        ::close(fd);
    return f;
}

WaveInfo ReadWaveFileHeader(const std::string& path)
{
    WaveInfo info;
    std::FILE* f = OpenForReading(path);
    if (!f)
        return info;
    std::uint8_t head[kHeaderProbeSize];
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    struct stat st {};
    // The size of a regular file is what clips the data chunk, even though only 128 bytes are
    // read. Pipes and devices give no header.
    const bool sized = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    std::fclose(f);
    if (got < sizeof head || !sized)
        return info;
    return ReadWaveHeader(head, got, std::uint64_t(st.st_size));
}

std::string WaveInfoText(const WaveInfo& info)
{
    char text[160];
    // snprintf truncates to the buffer, so a large rate cannot write past it.
    std::snprintf(text, sizeof text, "Format : %d\r\nSampleRate : %ld\r\nPlayTime : %8.2fsec0",
                  info.formatTag, info.samplesPerSec, info.duration);
    return text;
}

// Magnitudes of entries 0..127, which are negative; entry i + 128 is the
// negation of entry i. Close to, but not, the G.711 values (32124 there).
constexpr std::int16_t kMuLawMagnitude[128] = {
    32256, 31228, 30200, 29172, 28143, 27115, 26087, 25059, 24031, 23002,
    21974, 20946, 19918, 18889, 17861, 16833, 16062, 15548, 15033, 14519,
    14005, 13491, 12977, 12463, 11949, 11435, 10920, 10406, 9892, 9378,
    8864, 8350, 7964, 7707, 7450, 7193, 6936, 6679, 6422, 6165,
    5908, 5651, 5394, 5137, 4880, 4623, 4365, 4108, 3916, 3787,
    3659, 3530, 3402, 3273, 3144, 3016, 2887, 2759, 2630, 2502,
    2373, 2245, 2116, 1988, 1891, 1827, 1763, 1698, 1634, 1570,
    1506, 1441, 1377, 1313, 1249, 1184, 1120, 1056, 992, 927,
    879, 847, 815, 783, 751, 718, 686, 654, 622, 590,
    558, 526, 494, 461, 429, 397, 373, 357, 341, 325,
    309, 293, 277, 261, 245, 228, 212, 196, 180, 164,
    148, 132, 120, 112, 104, 96, 88, 80, 72, 64,
    56, 48, 40, 32, 24, 16, 8, 0,
};

// Filled from the magnitude table: index i below 128 gets −magnitude[i], and index i + 128 gets
// +magnitude[i].
const std::array<std::int16_t, 256> kMuLaw = [] {
    std::array<std::int16_t, 256> t{};
    for (int i = 0; i < 128; ++i) {
        t[std::size_t(i)] = std::int16_t(-kMuLawMagnitude[i]);
        t[std::size_t(i) + 128] = kMuLawMagnitude[i];
    }
    return t;
}();

// pair holds two standard frames. Each frame's 4-bit signature is read and dropped, and its 76
// parameters are written LSB first, the second frame's straight after the first's 260 bits.
void PackWav49Block(const std::uint8_t* pair, std::uint8_t* block)
{
    LsbWriter out{block};
    for (int f = 0; f < 2; ++f) {
        MsbReader in{pair + f * kGsmFrameSize};
        in.Get(4);   // signature
        for (int w : kParamBits.w)
            out.Put(in.Get(w), w);
    }
}

// The reverse of PackWav49Block; the signature written is libgsm's GSM_MAGIC.
void UnpackWav49Block(const std::uint8_t* block, std::uint8_t* pair)
{
    LsbReader in{block};
    for (int f = 0; f < 2; ++f) {
        MsbWriter out{pair + f * kGsmFrameSize};
        out.Put(GSM_MAGIC, 4);
        for (int w : kParamBits.w)
            out.Put(in.Get(w), w);
    }
}

void WriteWav49Header(std::uint8_t* out, std::uint32_t dataSize)
{
    std::uint8_t* p = out;
    PutTag(p, "RIFF");
    // The RIFF size counts everything after its own 8 bytes: 60 − 8 = 52 header bytes plus the
    // data.
    PutLe32(p, dataSize + 52);
    PutTag(p, "WAVE");
    PutTag(p, "fmt ");
    PutLe32(p, 20);
    PutLe16(p, 49);     // GSM 6.10
    PutLe16(p, 1);      // channels
    PutLe32(p, 8000);   // samples per second
    PutLe32(p, 1625);   // average bytes per second
    PutLe16(p, 65);     // block align
    PutLe16(p, 0);      // bits per sample
    PutLe16(p, 2);      // extra size
    PutLe16(p, 320);    // samples per block
    PutTag(p, "fact");
    PutLe32(p, 4);
    PutLe32(p, 20160);
    PutTag(p, "data");
    PutLe32(p, dataSize);
}

Bytes GsmToWav49(const std::uint8_t* gsm, std::size_t length)
{
    // Example: 200 bytes hold 3 pairs (198 bytes). The last 2 bytes are dropped, and the image is
    // 60 + 3 × 65 = 255 bytes.
    const std::size_t pairs = length / kGsmPairSize;
    Bytes out(kWav49HeaderSize + pairs * kWav49BlockSize);
    WriteWav49Header(out.data(), std::uint32_t(pairs * kWav49BlockSize));
    std::uint8_t* block = out.data() + kWav49HeaderSize;
    for (std::size_t i = 0; i < pairs; ++i, block += kWav49BlockSize)
        PackWav49Block(gsm + i * kGsmPairSize, block);
    return out;
}

AuWav49Encoder::AuWav49Encoder() : m_state(gsm_create())
{
    // libgsm packs WAV #49 itself when built with it (32 then 33 bytes per
    // pair, the same bits PackWav49Block gives); else frames are repacked.
    int wav49 = 1;
    // A negative result from gsm_option means libgsm lacks the option, and frames are then
    // repacked here.
    m_packsWav49 = m_state && gsm_option(m_state, GSM_OPT_WAV49, &wav49) >= 0;
}

AuWav49Encoder::~AuWav49Encoder()
{
    if (m_state)
        gsm_destroy(m_state);
}

void AuWav49Encoder::Encode(const std::uint8_t* mulaw, std::uint8_t* block)
{
    std::int16_t samples[kFrameSamples];
    std::uint8_t pair[kGsmPairSize];
    // Each call reads 2 × 160 = 320 mu-law bytes. With libgsm's own packing the halves go to block
    // + 0 and block + 32. They are encoded first then second, the 32-then-33 order that packing
    // expects.
    for (std::size_t half = 0; half < 2; ++half) {
        for (std::size_t i = 0; i < kFrameSamples; ++i)
            samples[i] = kMuLaw[*mulaw++];
        std::uint8_t* frame = m_packsWav49 ? block + half * (kWav49BlockSize / 2)
                                           : pair + half * kGsmFrameSize;
        EncodeFrame(m_state, samples, frame);
    }
    if (!m_packsWav49)
        PackWav49Block(pair, block);
}

bool AuToWav49(const std::uint8_t* au, std::size_t length, Bytes& out)
{
    if (length < kAuHeaderSize)
        return false;
    AuWav49Encoder encoder;
    if (!encoder.Ok())
        return false;
    // Example: 28 + 700 bytes give 2 blocks; the last 60 mu-law bytes are dropped, and the image
    // is 60 + 130 = 190 bytes. The 28 header bytes are skipped, not read.
    const std::size_t blocks = (length - kAuHeaderSize) / kAuBlockSize;
    out.assign(kWav49HeaderSize + blocks * kWav49BlockSize, 0);
    WriteWav49Header(out.data(), std::uint32_t(blocks * kWav49BlockSize));
    for (std::size_t b = 0; b < blocks; ++b)
        encoder.Encode(au + kAuHeaderSize + b * kAuBlockSize,
                       out.data() + kWav49HeaderSize + b * kWav49BlockSize);
    return true;
}

Bytes Wav49ToGsm(const std::uint8_t* wav, std::size_t length, std::size_t dataOffset)
{
    // A data offset at or past the end gives no blocks and an empty result.
    const std::size_t blocks = dataOffset < length ? (length - dataOffset) / kWav49BlockSize : 0;
    Bytes out(blocks * kGsmPairSize);
    for (std::size_t i = 0; i < blocks; ++i)
        UnpackWav49Block(wav + dataOffset + i * kWav49BlockSize, out.data() + i * kGsmPairSize);
    return out;
}

namespace {

// One period of the 8000 Hz clock, in seconds. The accumulator runs in
// double precision exactly as the conversion has always done it: at 22050
// and 44100 Hz some sums land on the period itself, and the rounding of
// 1 / rate decides those frames, so integer arithmetic would pick others.
constexpr double kGsmPeriod = 0.000125;

// Frames kept from `frames` frames at `rate` (> 8000 Hz), at most `room`:
// copy(j, i) puts input frame i at output frame j.
template <typename Copy>
std::size_t Decimate(long rate, std::size_t frames, std::size_t room, Copy copy)
{
    // Example at 11025 Hz (step about 0.0000907). Frame 0 leaves 0.0000907 and is not kept. Frame
    // 1 reaches 0.0001814, is kept and leaves 0.0000564. Frame 2 reaches 0.0001471, is kept and
    // leaves 0.0000221. Frame 3 reaches 0.0001128 and is not kept; frame 4 is kept. About 8000 of
    // each 11025 frames survive.
    const double step = 1.0 / double(rate);
    double acc = 0;
    std::size_t kept = 0;
    // room bounds the writes to what dst was sized for, whatever the accumulator does.
    for (std::size_t i = 0; i < frames && kept < room; ++i) {
        acc += step;
        if (acc > kGsmPeriod) {
            copy(kept++, i);
            acc -= kGsmPeriod;
        }
    }
    return kept;
}

template <typename Frame>
std::size_t DecimateFrames(long rate, std::size_t frames, std::size_t room, const std::uint8_t* src,
                           std::uint8_t* dst)
{
    // Sizes 1, 2 and 4 copy through a typed value, so each copy is a single fixed-size move. Other
    // block sizes take the generic memcpy below.
    return Decimate(rate, frames, room, [src, dst](std::size_t j, std::size_t k) {
        Frame f;
        std::memcpy(&f, src + k * sizeof(Frame), sizeof f);
        std::memcpy(dst + j * sizeof(Frame), &f, sizeof f);
    });
}

} // namespace

std::size_t SetSamplingRate8000(long rate, std::size_t frames, int blockAlign,
                                const std::uint8_t* src, std::uint8_t* dst)
{
    // At or below 8000 Hz nothing is dropped or added, and lower rates are copied unchanged.
    if (rate <= kGsmRate) {
        std::memcpy(dst, src, frames * std::size_t(blockAlign));
        return frames;
    }
    // The product is 64-bit, so frames × 8000 cannot overflow. Example: 11025 frames at 11025 Hz
    // give room 8001.
    const std::size_t room = std::size_t(
        std::min<std::uint64_t>(frames, std::uint64_t(frames) * kGsmRate / std::uint64_t(rate) + 1));
    switch (blockAlign) {
    case 1: return DecimateFrames<std::uint8_t>(rate, frames, room, src, dst);
    case 2: return DecimateFrames<std::uint16_t>(rate, frames, room, src, dst);
    case 4: return DecimateFrames<std::uint32_t>(rate, frames, room, src, dst);
    default: break;
    }
    const std::size_t size = std::size_t(blockAlign);
    return Decimate(rate, frames, room, [=](std::size_t j, std::size_t k) {
        std::memcpy(dst + j * size, src + k * size, size);
    });
}

std::size_t SetMono(std::size_t frames, int blockAlign, std::uint8_t* buffer)
{
    // Working in place is possible because output byte i never lies past input byte 2i (or 2i past
    // 4i), so no frame is overwritten before it is read. blockAlign 2 is taken as 8-bit stereo,
    // keeping byte 2i.
    if (blockAlign == 2) {
        for (std::size_t i = 0; i < frames; ++i)
            buffer[i] = buffer[2 * i];
        return frames;
    }
    if (blockAlign == 4) {
        for (std::size_t i = 0; i < frames; ++i) {
            std::int16_t lr[2];
            std::memcpy(lr, buffer + 4 * i, 4);
            // The sum is formed in int, so two full-scale samples do not overflow before the
            // halving.
            const std::int16_t mono = std::int16_t((lr[0] + lr[1]) / 2);
            std::memcpy(buffer + 2 * i, &mono, 2);
        }
        return frames;
    }
    return 0;
}

PcmGsmEncoder::PcmGsmEncoder() = default;

PcmGsmEncoder::~PcmGsmEncoder()
{
    if (m_state)
        gsm_destroy(m_state);
}

bool PcmGsmEncoder::Begin(const WaveInfo& info)
{
    // Only 8- and 16-bit PCM in one or two channels is understood; anything
    // else would be encoded as noise.
    if (!info.valid || info.formatTag != 1 || (info.bitsPerSample != 8 && info.bitsPerSample != 16) ||
        info.channels < 1 || info.channels > 2)
        return false;
    // A second Begin drops the earlier codec state and restarts every count.
    if (m_state)
        gsm_destroy(m_state);
    m_state = gsm_create();
    if (!m_state)
        return false;
    m_info = info;
    m_step = 1.0 / double(info.samplesPerSec);
    m_acc = 0;
    m_framesLeft = info.frames;
    // Example: 10 s at 44100 Hz is 441000 frames, which is 80000 at 8000 Hz, 500 GSM frames and an
    // OutputSize of 16500 bytes.
    const std::uint64_t at8000 = info.samplesPerSec > kGsmRate
        ? std::uint64_t(info.frames) * kGsmRate / std::uint64_t(info.samplesPerSec)
        : info.frames;
    m_gsmFrames = std::size_t(at8000 / kFrameSamples);
    m_written = m_carried = m_filled = 0;
    return true;
}

// One kept frame as a 16-bit mono sample: 8-bit samples become
// (byte - 128) << 8, stereo keeps the left byte (8-bit) or averages (16-bit).
std::int16_t PcmGsmEncoder::Sample(const std::uint8_t* frame) const
{
    // Example: byte 0 gives −32768, 128 gives 0 and 255 gives 32512.
    if (m_info.bitsPerSample == 8)
        return std::int16_t((frame[0] - 128) * 256);
    const std::int16_t left = std::int16_t(Le16(frame));
    if (m_info.channels == 1)
        return left;
    return std::int16_t((left + std::int16_t(Le16(frame + 2))) / 2);
}

void PcmGsmEncoder::Push(std::int16_t sample, Bytes& out)
{
    m_block[m_filled++] = sample;
    if (m_filled == kFrameSamples)
        Flush(out);
}

void PcmGsmEncoder::Flush(Bytes& out)
{
    // m_filled is reset before the cap check, so samples beyond m_gsmFrames blocks are discarded
    // one block at a time.
    m_filled = 0;
    if (m_written == m_gsmFrames)
        return;   // trailing samples under a whole frame are dropped
    const std::size_t at = out.size();
    out.resize(at + kGsmFrameSize);
    EncodeFrame(m_state, m_block, out.data() + at);
    ++m_written;
}

void PcmGsmEncoder::Feed(const std::uint8_t* data, std::size_t n, Bytes& out)
{
    if (!m_state)
        return;
    const std::size_t align = std::size_t(m_info.blockAlign);
    const bool resample = m_info.samplesPerSec > kGsmRate;
    // Every input frame counts against m_framesLeft, kept or not; only kept frames are pushed as
    // samples.
    auto frame = [&](const std::uint8_t* f) {
        --m_framesLeft;
        if (resample) {
            m_acc += m_step;
            if (!(m_acc > kGsmPeriod))
                return;
            m_acc -= kGsmPeriod;
        }
        Push(Sample(f), out);
    };
    // A frame split by the end of the last piece is completed first.
    while (m_carried && n && m_framesLeft) {
        m_carry[m_carried++] = *data++;
        --n;
        if (m_carried == align) {
            m_carried = 0;
            frame(m_carry);
        }
    }
    // The bytes are copied into m_block as int16 values, which relies on a little-endian host.
    // take is bounded by the room left in the block, the whole samples in this piece and the
    // frames still owed.
    if (!resample && align == 2 && m_info.bitsPerSample == 16) {
        // Mono 16-bit at 8000 Hz or below: the samples as they lie, in runs.
        while (n >= 2 && m_framesLeft && m_written < m_gsmFrames) {
            const std::size_t take = std::size_t(
                std::min<std::uint64_t>(std::min(kFrameSamples - m_filled, n / 2), m_framesLeft));
            std::memcpy(m_block + m_filled, data, take * 2);
            m_filled += take;
            m_framesLeft -= take;
            data += take * 2;
            n -= take * 2;
            if (m_filled == kFrameSamples)
                Flush(out);
        }
    }
    // Both loops stop once m_gsmFrames frames are out or the data's frames are used up, so bytes
    // beyond them are never read as samples.
    for (; n >= align && m_framesLeft && m_written < m_gsmFrames; data += align, n -= align)
        frame(data);
    // Frames still being owed here means n < align, so the remainder fits in m_carry and the next
    // Feed completes it.
    if (m_framesLeft && m_written < m_gsmFrames && n) {
        std::memcpy(m_carry, data, n);   // n < align <= 4
        m_carried = n;
    }
}

void PcmGsmEncoder::Finish(Bytes& out)
{
    // Silence fills any part-filled block and any frames still owed, up to exactly m_gsmFrames.
    // Without a state nothing is added.
    while (m_state && m_written < m_gsmFrames)
        Push(0, out);
}

bool WavToGsm(const std::uint8_t* wav, std::size_t length, Bytes& out)
{
    // The whole image is in memory, so its length also serves as the file length for clipping.
    const WaveInfo info = ReadWaveHeader(wav, length, length);
    if (!info.valid)
        return false;
    if (info.formatTag == 49) {
        out = Wav49ToGsm(wav, length, info.dataOffset);
        return true;
    }
    PcmGsmEncoder encoder;
    if (!encoder.Begin(info))
        return false;
    out.clear();
    out.reserve(encoder.OutputSize());
    // frames × blockAlign never exceeds the clipped dataSize, so the single Feed stays inside the
    // image. The reserve above keeps out from being reallocated while frames are appended.
    encoder.Feed(wav + info.dataOffset, std::size_t(info.frames) * std::size_t(info.blockAlign), out);
    encoder.Finish(out);
    return true;
}

bool DecodeToPcm(const std::uint8_t* wav, std::size_t length, PcmSound& pcm)
{
    const WaveInfo info = ReadWaveHeader(wav, length, length);
    if (!info.valid)
        return false;
    if (info.formatTag == 1) {
        if (info.bitsPerSample != 8 && info.bitsPerSample != 16)
            return false;
        pcm.rate = info.samplesPerSec;
        pcm.channels = info.channels;
        pcm.bits = info.bitsPerSample;
        const std::uint8_t* d = wav + info.dataOffset;
        pcm.data.assign(d, d + std::size_t(info.frames) * info.blockAlign);
        return true;
    }
    // Only formats 1 and 49 are ever valid, so this path handles format 49.
    GsmPtr g(gsm_create());
    if (!g)
        return false;
    // Each 65-byte block decodes to 2 × 160 samples of 2 bytes, 640 bytes. Example: a dataSize of
    // 1625 gives 25 blocks, 16000 bytes, one second at 8000 Hz.
    const std::size_t blocks = info.dataSize / kWav49BlockSize;
    pcm.rate = kGsmRate;
    pcm.channels = 1;
    pcm.bits = 16;
    pcm.data.resize(blocks * 2 * kFrameSamples * 2);
    std::uint8_t pair[kGsmPairSize];
    gsm_signal samples[kFrameSamples];
    std::uint8_t* out = pcm.data.data();
    for (std::size_t b = 0; b < blocks; ++b) {
        UnpackWav49Block(wav + info.dataOffset + b * kWav49BlockSize, pair);
        for (int half = 0; half < 2; ++half) {
            // A frame that libgsm rejects becomes 160 samples of silence rather than failing the
            // whole sound.
            if (gsm_decode(g.get(), pair + half * kGsmFrameSize, samples) != 0)
                std::memset(samples, 0, sizeof samples);
            std::memcpy(out, samples, sizeof samples);
            out += sizeof samples;
        }
    }
    return true;
}

Bytes MakePcmWav(const PcmSound& pcm)
{
    const std::uint32_t size = std::uint32_t(pcm.data.size());
    // Example: 16-bit stereo at 44100 Hz gives align 4 and 176400 bytes per second.
    const unsigned align = unsigned(pcm.channels * pcm.bits / 8);
    Bytes out(44 + size);
    std::uint8_t* p = out.data();
    PutTag(p, "RIFF");
    // The RIFF size is the 44 − 8 = 36 header bytes after the size field, plus the data.
    PutLe32(p, 36 + size);
    PutTag(p, "WAVE");
    PutTag(p, "fmt ");
    PutLe32(p, 16);
    PutLe16(p, 1);
    PutLe16(p, unsigned(pcm.channels));
    PutLe32(p, std::uint32_t(pcm.rate));
    PutLe32(p, std::uint32_t(pcm.rate) * align);
    PutLe16(p, align);
    PutLe16(p, unsigned(pcm.bits));
    PutTag(p, "data");
    PutLe32(p, size);
    if (size)
        std::memcpy(p, pcm.data.data(), size);
    return out;
}

} // namespace warble
