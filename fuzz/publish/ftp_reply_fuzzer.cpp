// The control-connection reply reader on hostile bytes: the stream is cut
// into chunks at the positions the input's first byte chooses, split into
// lines and assembled into replies, as the client reads them; every line
// also goes through the passive-mode reply parsers.

#include "publish/FtpReply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    size_t left = size - 1;

    vesper::CReplyLineBuffer buffer;
    vesper::CReplyAssembler reply;
    std::string line;
    while (left > 0) {
        size_t n = left < chunk ? left : chunk;
        buffer.Append(bytes, n);
        bytes += n;
        left -= n;
        while (buffer.NextLine(line)) {
            if (line.size() > vesper::kMaxReplyLine || line.find('\n') != std::string::npos)
                std::abort();
            reply.Feed(line);
            long code = 0;
            vesper::OpensMultiLineReply(line, code);
            vesper::ClosesMultiLineReply(line, code);
            int port = 0;
            if (vesper::ParseEpsvPort(line, port) && (port < 1 || port > 65535))
                std::abort();
            if (vesper::ParsePasvPort(line, port) && (port < 1 || port > 65535))
                std::abort();
            (void)vesper::NextLoginStep(static_cast<int>(line.size() % 4), reply.ReplyClass());
        }
    }
    return 0;
}
