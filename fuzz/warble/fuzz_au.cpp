// A Sun AU file turned into the WAV #49 image, and that image back to GSM.
#include "warble/WaveFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18))
        return 0;
    warble::Bytes image;
    if (warble::AuToWav49(data, size, image)) {
        warble::Bytes gsm;
        warble::WavToGsm(image.data(), image.size(), gsm);
    }
    return 0;
}
