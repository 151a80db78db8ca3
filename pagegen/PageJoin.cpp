#include "pagegen/PageJoin.h"

#include "common/Paths.h"
#include "common/TextFile.h"
#include "document/VesperAuthorDoc.h"

#include <cstdio>

namespace vesper {
namespace {

constexpr size_t kCopyBlock = 100; // bytes per read, as the page has always been copied

// Reads `in` to its end in blocks. A read error ends the copy; what was read
// so far is kept. False on a read error.
bool ReadBlocks(FILE* in, std::string& out)
{
    char block[kCopyBlock];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0)
        out.append(block, n);
    if (std::ferror(in)) {
        std::perror("Read error");
        return false;
    }
    return true;
}

// Copies `in` into `out` as a text-mode read and write would: CR LF to LF,
// then every LF to CR LF.
bool CopyText(FILE* in, FILE* out)
{
    std::string bytes;
    bool readOk = ReadBlocks(in, bytes);
    const std::string text = ToCrLf(FromCrLf(bytes));
    bool writeOk = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return readOk && writeOk;
}

} // namespace

const char* TemplateFileOf(int kind)
{
    switch (kind) {
    case SlideShow: return "showwindow.sam";
    case Banner: return "banner.sam";
    case Panorama: return "panorama.sam";
    case Motion: return "motion.sam";
    case Audio: return "audio.sam";
    default: return nullptr;
    }
}

bool JoinPage(const std::string& templateFile, const std::string& fragmentFile,
              const std::string& outputFile)
{
    const std::string dir = ProgramDir();
    FILE* out = std::fopen((dir + outputFile).c_str(), "wb");
    if (!out)
        return false;

    FILE* tmpl = std::fopen((dir + templateFile).c_str(), "rb");
    if (!tmpl) {
        // A missing template is made as an empty one and contributes nothing.
        tmpl = std::fopen((dir + templateFile).c_str(), "w+b");
        if (!tmpl) {
            std::fclose(out);
            return false;
        }
    }
    bool ok = CopyText(tmpl, out);
    std::fclose(tmpl);

    static const char kGap[] = "\r\n\r\n\r\n"; // three line feeds in text mode
    ok = std::fwrite(kGap, 1, sizeof kGap - 1, out) == sizeof kGap - 1 && ok;

    if (FILE* frag = std::fopen((dir + fragmentFile).c_str(), "rb")) {
        ok = CopyText(frag, out) && ok;
        std::fclose(frag);
    }
    return std::fclose(out) == 0 && ok;
}

bool JoinKindPage(const CVesperAuthorDoc& doc)
{
    const KindInfo* info = GetKindInfo(doc.m_kind);
    if (!info || doc.m_htmlName.empty())
        return false;
    return JoinPage(TemplateFileOf(doc.m_kind), info->tempFile, doc.m_htmlName);
}

} // namespace vesper
