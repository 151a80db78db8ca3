// Project files from outside: parse, and when accepted, write back and
// parse again; the second round must give the same bytes.
#include "document/ProjectFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    CVesperAuthorDoc doc;
    if (!ReadProjectBytes(bytes, doc))
        return 0;
    std::string written = WriteProjectBytes(doc);
    CVesperAuthorDoc again;
    if (!ReadProjectBytes(written, again) || WriteProjectBytes(again) != written)
        std::abort();
    return 0;
}
