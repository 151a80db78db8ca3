#pragma once
// The format-neutral bitmap: one file body (BMP, JPEG or GIF) chosen by the
// file name's extension does the reading and writing; everything else is
// forwarded to it. Drawing is the UI's business (DibRows.h).

#include "image/ImageData.h"

#include <memory>
#include <string>

namespace vesper {

enum ImageType { ImageUnknown = -1, ImageBmp = 0, ImageJpeg = 1, ImageGif = 2 };

// The type of the text after the last dot ("BMP", "GIF", "JPG", any case);
// -1 for a name ending in a dot or another extension.
int ImageTypeOfName(const std::string& name);

class CImageFile;

class CDibImage {
public:
    CDibImage();
    virtual ~CDibImage();
    CDibImage(const CDibImage&) = delete;
    CDibImage& operator=(const CDibImage&) = delete;

    virtual int GetStride() const;
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual int GetBitsPerPixel() const;
    virtual int GetFlags() const;
    virtual int IsInside(int x, int y) const;
    virtual int Create(int width, int height, int bitsPerPixel, int flags);
    virtual int CreateBody(const std::string& name, int& type);
    virtual int GetPixelIndex(int x, int y) const;
    virtual int GetPixelRGB(int x, int y, int* r, int* g, int* b) const;
    virtual int SetPixelIndex(int x, int y, int index);
    virtual int SetPixelRGB(int x, int y, int r, int g, int b);
    virtual void SetPalette(int count, const uint8_t* reds, const uint8_t* greens, const uint8_t* blues);
    virtual void SetPaletteEntries(int count, const uint8_t* entries);
    virtual void SetPaletteObject(const PalettePtr& palette);
    virtual PalettePtr GetPalette() const;
    virtual bool IsValid() const;
    virtual CImageFile* GetBody() const { return m_body.get(); }
    virtual uint8_t* GetBits() const;

    // Reads `name` with the body of `type` (-1: by extension). Nothing is
    // reported: callers ask IsValid and the size.
    void Load(const std::string& name, int type = ImageUnknown);
    // Writes the picture with the body's writer; 0 on failure.
    int Write(const std::string& name);
    // Nearest-neighbour resampling as a colour-on-colour stretch does it;
    // palette pictures keep their indices.
    void Resize(int width, int height);

    int m_type = ImageUnknown;
    std::string m_fileName;

private:
    std::unique_ptr<CImageFile> m_body;
};

} // namespace vesper
