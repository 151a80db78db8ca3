#pragma once
// Small sounds made by the tests themselves, and the files around them,
// written here independently of the library's own writers.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, unsigned v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); }
inline void Put32(Bytes& b, std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF); }
inline void PutTag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

// Interleaved 16-bit samples: a 440 Hz sine on the left, a click every 50
// frames on the right (or the sine alone for mono).
inline std::vector<std::int16_t> Sine(std::size_t frames, int channels, long rate)
{
    std::vector<std::int16_t> s;
    for (std::size_t i = 0; i < frames; ++i) {
        s.push_back(std::int16_t(12000 * std::sin(2 * M_PI * 440.0 * double(i) / double(rate))));
        if (channels == 2)
            s.push_back(i % 50 == 0 ? 20000 : -3000);
    }
    return s;
}

// A canonical PCM WAV: "RIFF", "fmt " (16), optional extra chunk after it,
// "data". `dataSizeField` overrides the data size written in the header.
inline Bytes PcmWav(const Bytes& data, int channels, long rate, int bits,
                    const char* extraChunk = nullptr, long long dataSizeField = -1)
{
    Bytes b;
    PutTag(b, "RIFF");
    Put32(b, 0);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, unsigned(channels));
    Put32(b, std::uint32_t(rate));
    Put32(b, std::uint32_t(rate * channels * bits / 8));
    Put16(b, unsigned(channels * bits / 8));
    Put16(b, unsigned(bits));
    if (extraChunk) {
        PutTag(b, extraChunk);
        Put32(b, 6);
        b.insert(b.end(), {'v', 'e', 's', 'p', 'e', 'r'});
    }
    PutTag(b, "data");
    Put32(b, dataSizeField >= 0 ? std::uint32_t(dataSizeField) : std::uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    const std::uint32_t riff = std::uint32_t(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);
    return b;
}

inline Bytes Pcm16Wav(const std::vector<std::int16_t>& samples, int channels, long rate)
{
    Bytes data(samples.size() * 2);
    std::memcpy(data.data(), samples.data(), data.size());
    return PcmWav(data, channels, rate, 16);
}

// Sun AU: 28-byte header (".snd", offset 28, size, mu-law, 8000 Hz, 1 channel,
// 4 bytes of annotation) and the mu-law bytes.
inline Bytes Au(const Bytes& mulaw)
{
    Bytes b = {'.', 's', 'n', 'd', 0, 0, 0, 28};
    const std::uint32_t n = std::uint32_t(mulaw.size());
    for (std::uint32_t v : {n, 1u, 8000u, 1u})
        for (int i = 3; i >= 0; --i)
            b.push_back((v >> (8 * i)) & 0xFF);
    b.insert(b.end(), 4, 0);
    b.insert(b.end(), mulaw.begin(), mulaw.end());
    return b;
}

// Random standard GSM frames with the signature 0xD, as a .gsm file holds.
inline Bytes GsmFrames(std::size_t frames, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(frames * 33);
    for (auto& x : b)
        x = std::uint8_t(rng());
    for (std::size_t f = 0; f < frames; ++f)
        b[f * 33] = std::uint8_t(0xD0 | (b[f * 33] & 0x0F));
    return b;
}

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace fixtures
