// Fuzz target: the BMP reader, given the input as a file.
#include "fuzz/image/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzInputFile(data, size, ".bmp");
    CPixDib pix;
    if (pix.Load(path))
        Touch(pix.GetView());
    CBmpImage bare;   // also without the "BM" file header
    if (bare.Read(path))
        Touch(ViewOf(bare));
    return 0;
}
