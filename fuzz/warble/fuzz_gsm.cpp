// A raw GSM file: repacked to the WAV #49 image, decoded for playing, and
// repacked back, which must give the whole frame pairs unchanged.
#include "warble/WaveFormat.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const warble::Bytes image = warble::GsmToWav49(data, size);
    warble::PcmSound pcm;
    warble::DecodeToPcm(image.data(), image.size(), pcm);
    warble::Bytes back;
    if (!warble::WavToGsm(image.data(), image.size(), back))
        std::abort();
    const std::size_t whole = size / warble::kGsmPairSize * warble::kGsmPairSize;
    if (back.size() != whole)
        std::abort();
    // Only the signature nibble of each frame is not carried by the block.
    for (std::size_t i = 0; i < whole; ++i) {
        const std::uint8_t mask = i % warble::kGsmFrameSize == 0 ? 0x0F : 0xFF;
        if ((back[i] & mask) != (data[i] & mask))
            std::abort();
    }
    return 0;
}
