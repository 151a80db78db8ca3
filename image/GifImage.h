#pragma once
// GIF pictures: the first image of a GIF87a/89a file read into an 8-bit
// palette bitmap (with its transparent index), and a palette bitmap of up
// to 8 bits written as a single-image GIF89a file. Our own LZW codec.

#include "image/ImageData.h"

namespace vesper {

// Results of decoding the image data.
enum GifDecodeResult {
    kGifOk = 0,
    kGifRowRefused = -1,     // the row writer refused a row
    kGifOutOfMemory = -10,
    kGifBadCodeSize = -20,
};

class CGifImage : public CImageFile {
public:
    explicit CGifImage(const std::string& name = {}) : CImageFile(name) {}
    int Read(const std::string& name) override;
    int Write(const std::string& name) override;

    int m_badCodes = 0;          // codes past the table seen by the last Read
    int m_decodeResult = kGifOk; // what decoding the image data returned
};

} // namespace vesper
