#pragma once
// JPEG pictures through the IJG library interface (jpeglib.h): reading
// gives an 8-bit palette picture (a grey ramp, or at most 128 colours
// chosen by the library's quantiser); writing makes a 3-component file.

#include "image/ImageData.h"

#include <functional>

namespace vesper {

class CJpegImage : public CImageFile {
public:
    explicit CJpegImage(const std::string& name = {}) : CImageFile(name) {}
    int Read(const std::string& name) override;
    int Write(const std::string& name) override;

    int m_quality = 30;

    // Optional: told the file's own size after its header is read, gives
    // the size the caller will shrink the picture to (0 = not shrunk). The
    // decoder may then decode at a reduced scale no smaller than that;
    // m_sourceWidth and m_sourceHeight keep the file's own size.
    std::function<void(int width, int height, int* targetWidth, int* targetHeight)> m_targetSize;
};

} // namespace vesper
