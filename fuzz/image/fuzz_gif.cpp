// Fuzz target: the GIF reader, given the input as a file.
#include "fuzz/image/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzInputFile(data, size, ".gif");
    CGifImage gif;
    if (gif.Read(path) && gif.HasPixels())
        Touch(ViewOf(gif));
    CPixDib entry;   // as a project entry loads it
    entry.SetBoxSize(100, 100);
    entry.SetMaxSize(800, 0);
    if (entry.Load(path) && entry.GetBoxImage())
        Touch(entry.GetBoxImage()->GetView());
    return 0;
}
