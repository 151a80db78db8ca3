// Fuzz target: the PCX reader, given the input as a file.
#include "fuzz/image/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzInputFile(data, size, ".pcx");
    CPixDib pix;
    if (pix.Load(path))
        Touch(pix.GetView());
    CPixPcx plain;
    plain.Read(path, 0);
    return 0;
}
