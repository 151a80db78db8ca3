// Fuzz target: the JPEG reader, given the input as a file.
#include "fuzz/image/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzInputFile(data, size, ".jpg");
    CJpegImage jpeg;
    if (jpeg.Read(path))
        Touch(ViewOf(jpeg));
    LoadAsEntry(path);
    return 0;
}
