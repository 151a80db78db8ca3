#pragma once
// Shared set-up of the picture fuzz targets: the readers take file names,
// so each input is written to a private file first. Messages are recorded,
// not printed, and the pixel cap is lowered so that a few header bytes
// cannot ask for hundreds of megabytes per run.
#include "common/Paths.h"
#include "common/RecordingPrompt.h"
#include "image/BmpImage.h"
#include "image/DibRows.h"
#include "image/GifImage.h"
#include "image/JpegImage.h"
#include "image/PixDib.h"
#include "image/PixPcx.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vesper;

inline std::string FuzzInputFile(const uint8_t* data, size_t size, const char* ext)
{
    static RecordingPrompt prompt;
    static bool ready = [] {
        SetUserPrompt(&prompt);
        SetMaxImageBytes(1 << 20);
        return true;
    }();
    (void)ready;
    prompt.messages.clear();
    prompt.captions.clear();
    const std::string path = TempDir() + "fuzz-image-" + std::to_string(getpid()) + ext;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// Reads every pixel the way drawing does, so bad strides or tables show.
inline void Touch(const DibView& v)
{
    if (!v.IsValid())
        return;
    const DibRowReader reader(v);
    std::vector<uint32_t> row(static_cast<size_t>(v.width));
    std::vector<uint8_t> rgb(static_cast<size_t>(v.width) * 3);
    for (int y = 0; y < v.height; ++y) {
        reader.Argb(y, row.data());
        reader.Rgb(y, rgb.data());
    }
}

// Loads the file as a project entry does: shrunk, with its thumbnail box.
inline void LoadAsEntry(const std::string& path)
{
    CPixDib entry;
    entry.SetBoxSize(100, 100);
    entry.SetMaxSize(800, 0);
    if (entry.Load(path) && entry.GetBoxImage())
        Touch(entry.GetBoxImage()->GetView());
}
