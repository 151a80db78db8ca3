// JPEG bridge: the IJG library (release 6 interface, jpeglib.h) decodes and
// encodes; we only feed it files and rows. The library reports fatal errors
// through error_exit, which must not return: it longjmps back into the one
// small function per direction that holds nothing but C state. Objects with
// destructors live outside those functions.

#include "image/JpegImage.h"

#include "common/UserPrompt.h"
#include "image/DibRows.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace vesper {

namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

extern "C" void OnJpegError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->text);
    std::longjmp(err->jump, 1);
}

// Warnings (a truncated file, extra bytes) are not errors: the picture so
// far is shown, as the library intends.
extern "C" void OnJpegMessage(j_common_ptr) {}

void InitError(JpegError& err, jpeg_error_mgr** slot)
{
    *slot = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    err.mgr.output_message = OnJpegMessage;
    err.text[0] = '\0';
}

// What the decoder asks of the picture while it runs; plain C state.
struct ReadJob {
    CJpegImage* image;
    int sourceWidth, sourceHeight;
    // Creates the picture and its palette; returns the top row or null.
    uint8_t* (*begin)(ReadJob* job, j_decompress_ptr cinfo);
    int stride;
};

// The DCT scale (n / 8) that still gives at least the target size.
void ChooseScale(ReadJob* job, j_decompress_ptr cinfo)
{
    if (!job->image->m_targetSize)
        return;
    int tw = 0, th = 0;
    job->image->m_targetSize(int(cinfo->image_width), int(cinfo->image_height), &tw, &th);
    if (tw <= 0 && th <= 0)
        return;
    for (unsigned n = 1; n < 8; ++n) {
        unsigned w = (cinfo->image_width * n + 7) / 8, h = (cinfo->image_height * n + 7) / 8;
        if (w >= unsigned(tw) && h >= unsigned(th)) {
            cinfo->scale_num = n;
            cinfo->scale_denom = 8;
            return;
        }
    }
}

bool DecodeJpeg(FILE* file, JpegError* err, ReadJob* job)
{
    jpeg_decompress_struct cinfo;
    InitError(*err, &cinfo.err);
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    job->sourceWidth = int(cinfo.image_width);
    job->sourceHeight = int(cinfo.image_height);
    if (cinfo.jpeg_color_space != JCS_GRAYSCALE) {
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = 128;
    }
    ChooseScale(job, &cinfo);
    jpeg_calc_output_dimensions(&cinfo);
    if (DibImageBytes(cinfo.output_width, cinfo.output_height, 8) < 0)
        ERREXIT1(&cinfo, JERR_IMAGE_TOO_BIG, 0);
    // The library's own buffers (a progressive file keeps all coefficients)
    // get a bound too; past it the library fails instead of swapping.
    cinfo.mem->max_memory_to_use = long(MaxImageBytes() * 4);
    jpeg_start_decompress(&cinfo);
    uint8_t* top = job->begin(job, &cinfo);
    if (!top)
        ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[4];
        int n = 0;
        for (; n < 4 && cinfo.output_scanline + unsigned(n) < cinfo.output_height; ++n)
            rows[n] = top - ptrdiff_t(cinfo.output_scanline + unsigned(n)) * job->stride;
        jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

uint8_t* BeginPicture(ReadJob* job, j_decompress_ptr cinfo)
{
    CJpegImage& image = *job->image;
    if (!image.Create(int(cinfo->output_width), int(cinfo->output_height),
                      cinfo->output_components * 8, -1))
        return nullptr;
    if (image.m_bitsPerPixel != 8)
        return nullptr;
    uint8_t r[256], g[256], b[256];
    int count = 256;
    if (cinfo->quantize_colors) {
        count = cinfo->actual_number_of_colors;
        for (int i = 0; i < count; ++i) {
            r[i] = cinfo->colormap[0][i];
            g[i] = cinfo->out_color_components >= 3 ? cinfo->colormap[1][i] : r[i];
            b[i] = cinfo->out_color_components >= 3 ? cinfo->colormap[2][i] : r[i];
        }
    } else {
        for (int i = 0; i < 256; ++i)
            r[i] = g[i] = b[i] = uint8_t(i);
    }
    image.SetPalette(count, r, g, b);
    job->stride = image.m_stride;
    return image.Bits() + size_t(image.m_height - 1) * image.m_stride;
}

struct WriteJob {
    const DibRowReader* rows;
    uint8_t* row;
    int quality;
    int width, height;
};

bool EncodeJpeg(FILE* file, JpegError* err, WriteJob* job)
{
    jpeg_compress_struct cinfo;
    InitError(*err, &cinfo.err);
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(job->width);
    cinfo.image_height = JDIMENSION(job->height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job->quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        job->rows->Rgb(int(cinfo.next_scanline), job->row);
        JSAMPROW row = job->row;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

struct FileCloser { void operator()(FILE* f) const { std::fclose(f); } };
using FilePtr = std::unique_ptr<FILE, FileCloser>;

void ShowJpegError(const char* text)
{
    UserPrompt().Message(text, PromptButtons::Ok, PromptIcon::Error, "JPEG Error");
}

} // namespace

int CJpegImage::Read(const std::string& name)
{
    const std::string& file = UseName(name);
    Clear();
    FilePtr f(std::fopen(file.c_str(), "rb"));
    if (!f)
        return 0;
    auto err = std::make_unique<JpegError>();
    ReadJob job{this, 0, 0, BeginPicture, 0};
    if (!DecodeJpeg(f.get(), err.get(), &job)) {
        Clear();
        ShowJpegError(err->text);
        return 0;
    }
    m_sourceWidth = job.sourceWidth;
    m_sourceHeight = job.sourceHeight;
    return 1;
}

int CJpegImage::Write(const std::string& name)
{
    const std::string& file = UseName(name);
    if (!HasPixels())
        return 0;
    CopyPaletteToTable();
    const DibRowReader rows(ViewOf(*this));
    std::vector<uint8_t> row(size_t(m_width) * 3);
    FilePtr f(std::fopen(file.c_str(), "wb"));
    if (!f)
        return 0;
    auto err = std::make_unique<JpegError>();
    WriteJob job{&rows, row.data(), m_quality, m_width, m_height};
    if (!EncodeJpeg(f.get(), err.get(), &job)) {
        f.reset();
        ShowJpegError(err->text);
        return 0;
    }
    return std::fclose(f.release()) == 0 ? 1 : 0;
}

} // namespace vesper
