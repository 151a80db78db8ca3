// Loads a file into a CTextBuffer and exits: timed whole-process against
// `wc -l` by run.sh. Prints the line count (as wc does), and with -v the
// load time and the peak resident size.
#include "editor/TextBuffer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    const bool verbose = argc > 2 && std::strcmp(argv[1], "-v") == 0;
    const char* path = argv[argc - 1];
    if (argc < 2) {
        std::fprintf(stderr, "usage: text_buffer_load [-v] FILE\n");
        return 2;
    }
    const auto t0 = std::chrono::steady_clock::now();
    CTextBuffer buffer;
    if (!buffer.LoadFile(path)) {
        std::fprintf(stderr, "cannot load %s\n", path);
        return 1;
    }
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("%d %s\n", buffer.LineCount(), path);
    if (verbose) {
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        std::printf("load %.1f ms, peak RSS %.1f MB\n",
                    std::chrono::duration<double, std::milli>(t1 - t0).count(), use.ru_maxrss / 1024.0);
    }
    return 0;
}
