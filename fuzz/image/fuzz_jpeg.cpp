// Fuzz target: the JPEG reader, given the input as a file.
#include "fuzz/image/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzInputFile(data, size, ".jpg");
    CJpegImage jpeg;
    if (jpeg.Read(path))
        Touch(ViewOf(jpeg));
    CPixDib entry;   // as a project entry loads it
    entry.SetBoxSize(100, 100);
    entry.SetMaxSize(800, 0);
    if (entry.Load(path) && entry.GetBoxImage())
        Touch(entry.GetBoxImage()->GetView());
    return 0;
}
