// image_entry_load [-j N] FILE...: loads every picture the way adding a
// project entry does (thumbnail box 100 x 100, shrunk to at most 800
// pixels wide) and prints nothing. -j spreads the files over N threads
// (default: one per core), as a batch of entries may. Exit status 1 when a
// picture fails to load.
#include "image/PixDib.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    int first = 1;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    if (argc > 2 && std::strcmp(argv[1], "-j") == 0) {
        threads = unsigned(std::max(1, std::atoi(argv[2])));
        first = 3;
    }
    std::atomic<int> next{first};
    std::atomic<int> failed{0};
    auto work = [&] {
        for (int i; (i = next++) < argc;) {
            vesper::CPixDib picture;
            picture.SetBoxSize(100, 100);
            picture.SetMaxSize(800, 0);
            if (!picture.Load(argv[i]) || !picture.GetBoxImage()) {
                std::fprintf(stderr, "cannot load %s\n", argv[i]);
                failed = 1;
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    return failed;
}
