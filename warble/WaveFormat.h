#pragma once
// Sound file formats of the audio library, free of any toolkit: the RIFF WAVE
// header walk, Sun AU mu-law, raw GSM 06.10 frames and the WAV #49 image, and
// the conversions between them (GSM 06.10 itself is libgsm).
//
// Every reader treats its input as hostile: sizes in a header are checked
// against the bytes actually there, so a lying header never reads past them.
// Sample data is little-endian, as on the hosts this builds for.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct gsm_state;   // libgsm's codec state

// The file kinds, by ending.
enum SRCTYPE { SRC_WAV = 0, SRC_AU = 1, SRC_GSM = 2, SRC_NONE = 3 };

namespace warble {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kGsmFrameSize = 33;      // one standard frame, 160 samples
constexpr std::size_t kGsmPairSize = 66;       // two standard frames
constexpr std::size_t kWav49BlockSize = 65;    // two frames, WAV #49 packing
constexpr std::size_t kWav49HeaderSize = 60;
constexpr std::size_t kFrameSamples = 160;
constexpr std::size_t kAuHeaderSize = 28;      // skipped whole, never parsed
constexpr std::size_t kAuBlockSize = 320;      // mu-law bytes per WAV #49 block
constexpr std::size_t kHeaderProbeSize = 128;  // bytes the file dialog reads
constexpr long kGsmRate = 8000;

// Parsed RIFF WAVE header.
struct WaveInfo {
    int formatTag = 0;
    int channels = 0;
    long samplesPerSec = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;
    std::uint32_t frames = 0;      // sample frames (bytes for format 49)
    std::uint32_t dataOffset = 0;
    std::uint32_t dataSize = 0;    // clipped to the bytes the file really has
    double duration = 0;           // seconds
    bool valid = false;
};

// ".wav" 0, ".au" 1, ".gsm" 2, anything else 3; the ending in any case.
SRCTYPE FileTypeOf(const std::string& name);

// Walks the chunks of `data[0..available)`. `fileLength` is the length of the
// whole file (>= available) that the data size is clipped to.
WaveInfo ReadWaveHeader(const std::uint8_t* data, std::size_t available,
                        std::uint64_t fileLength);
// Opens a file for reading without waiting on a pipe that has no writer;
// null when it cannot be opened.
std::FILE* OpenForReading(const std::string& path);
// The header from the first 128 bytes of a file; a shorter file has none.
WaveInfo ReadWaveFileHeader(const std::string& path);

// The information box text for a valid header (CR LF line ends).
std::string WaveInfoText(const WaveInfo& info);

// Mu-law byte -> 16-bit linear sample (the library's own table).
extern const std::array<std::int16_t, 256> kMuLaw;

// Two standard 33-byte frames <-> one 65-byte WAV #49 block, repacking only.
// Unpacked frames carry the signature 0xD.
void PackWav49Block(const std::uint8_t* pair, std::uint8_t* block);
void UnpackWav49Block(const std::uint8_t* block, std::uint8_t* pair);

// The 60-byte WAV #49 header for `dataSize` bytes of blocks.
void WriteWav49Header(std::uint8_t* out, std::uint32_t dataSize);

// Raw GSM -> WAV #49 image: pairs of frames become blocks, a trailing part
// under 66 bytes is ignored.
Bytes GsmToWav49(const std::uint8_t* gsm, std::size_t length);
// Sun AU (8-bit mu-law, 8000 Hz, 28-byte header) -> WAV #49 image. False for
// a file shorter than its header.
bool AuToWav49(const std::uint8_t* au, std::size_t length, Bytes& out);
// WAV (8/16-bit PCM, one or two channels, or format 49) -> raw GSM. False for
// an invalid header or a sample layout that cannot be encoded.
bool WavToGsm(const std::uint8_t* wav, std::size_t length, Bytes& out);
// WAV #49 -> raw GSM: whole blocks from `dataOffset` to the end become pairs.
Bytes Wav49ToGsm(const std::uint8_t* wav, std::size_t length, std::size_t dataOffset);

// Keeps or drops whole frames to bring `frames` frames at `rate` to 8000 Hz
// (no filter): each frame adds 1 / rate seconds to an accumulator, and a
// frame is kept when the sum is strictly greater than one 8000 Hz period,
// which is then taken off. `dst` must hold min(frames, frames * 8000 / rate
// + 1) frames. Returns the frames written (at or below 8000 Hz: `frames`).
std::size_t SetSamplingRate8000(long rate, std::size_t frames, int blockAlign,
                                const std::uint8_t* src, std::uint8_t* dst);
// Stereo to mono in place: 8-bit keeps the left byte, 16-bit averages left
// and right. Other layouts are left alone and give 0; else `frames`.
std::size_t SetMono(std::size_t frames, int blockAlign, std::uint8_t* buffer);

// The sample data of a PCM WAV to raw GSM, fed in pieces of any size:
// resampled to 8000 Hz and mixed to mono as above, then encoded 160 samples
// at a time. The bytes are those of WavToGsm on the whole file; memory stays
// at one frame of 160 samples whatever the length.
class PcmGsmEncoder {
public:
    PcmGsmEncoder();
    ~PcmGsmEncoder();
    PcmGsmEncoder(const PcmGsmEncoder&) = delete;
    PcmGsmEncoder& operator=(const PcmGsmEncoder&) = delete;

    // False for a layout that cannot be encoded (only 8- and 16-bit PCM in
    // one or two channels can) or without a codec state.
    bool Begin(const WaveInfo& info);
    // Bytes of raw GSM the whole data gives: floor(frames at 8000 Hz / 160)
    // frames of 33 bytes (at or below 8000 Hz, never more than it holds).
    std::size_t OutputSize() const { return m_gsmFrames * kGsmFrameSize; }
    // Appends the frames that `n` more bytes of the data chunk complete.
    // Bytes past the data's whole frames are ignored.
    void Feed(const std::uint8_t* data, std::size_t n, Bytes& out);
    // Appends what is still owed. The accumulator can keep one frame fewer
    // than the count above; the missing samples are silence.
    void Finish(Bytes& out);

private:
    void Push(std::int16_t sample, Bytes& out);
    void Flush(Bytes& out);   // encodes the full block
    std::int16_t Sample(const std::uint8_t* frame) const;

    gsm_state* m_state = nullptr;
    WaveInfo m_info;
    double m_step = 0, m_acc = 0;          // the 8000 Hz clock (seconds)
    std::uint64_t m_framesLeft = 0;        // input frames still to come
    std::size_t m_gsmFrames = 0, m_written = 0;
    std::uint8_t m_carry[4] = {};          // a frame split between pieces
    std::size_t m_carried = 0;
    std::int16_t m_block[kFrameSamples] = {};
    std::size_t m_filled = 0;
};

// Sun AU mu-law to WAV #49 blocks, one 320-byte block of input at a time,
// with one codec state for the whole sound.
class AuWav49Encoder {
public:
    AuWav49Encoder();
    ~AuWav49Encoder();
    AuWav49Encoder(const AuWav49Encoder&) = delete;
    AuWav49Encoder& operator=(const AuWav49Encoder&) = delete;

    bool Ok() const { return m_state != nullptr; }
    // kAuBlockSize mu-law bytes -> one kWav49BlockSize block.
    void Encode(const std::uint8_t* mulaw, std::uint8_t* block);

private:
    gsm_state* m_state = nullptr;
    bool m_packsWav49 = false;
};

// PCM ready for a sound device.
struct PcmSound {
    long rate = 0;
    int channels = 0;
    int bits = 0;           // 8 (unsigned) or 16 (signed)
    Bytes data;
};
// Decodes a WAV image (8/16-bit PCM or format 49) to PCM; false otherwise.
bool DecodeToPcm(const std::uint8_t* wav, std::size_t length, PcmSound& pcm);
// A PCM WAV file image (44-byte header) around `pcm`.
Bytes MakePcmWav(const PcmSound& pcm);

} // namespace warble
