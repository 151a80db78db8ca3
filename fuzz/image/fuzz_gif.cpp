// Fuzz target: the GIF reader, given the input as a file.
#include "fuzz/image/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzInputFile(data, size, ".gif");
    CGifImage gif;
    if (gif.Read(path) && gif.HasPixels())
        Touch(ViewOf(gif));
    LoadAsEntry(path);
    return 0;
}
