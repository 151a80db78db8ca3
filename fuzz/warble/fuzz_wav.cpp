// A WAV file as the library reads it: the header walk (from memory and as the
// 128-byte probe of the file dialog), the GSM conversion and the decoding
// for playing.
#include "warble/WaveFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    warble::ReadWaveHeader(data, size < warble::kHeaderProbeSize ? size : warble::kHeaderProbeSize,
                           size + (size & 0xFFF));
    const warble::WaveInfo info = warble::ReadWaveHeader(data, size, size);
    if (info.valid)
        warble::WaveInfoText(info);
    warble::Bytes gsm;
    warble::WavToGsm(data, size, gsm);
    warble::PcmSound pcm;
    warble::DecodeToPcm(data, size, pcm);
    return 0;
}
