// Settings files from outside: load, look keys up, write, save, reload.
#include "document/IniFile.h"

#include "common/TextFile.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The file name carries the process id so parallel fuzzing processes do not share one file.
    // Because it is static, it is built once per process.
    static const std::string path = "/tmp/vesper-fuzz-ini-" + std::to_string(getpid());
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!vesper::WriteFileBytes(path, bytes))
        return 0;
    CIniFile ini;
    ini.Load(path);
    std::string s;
    int n = 0;
    double d = 0;
    ini.GetString("ShowWindow", "ImagePath", s);
    ini.GetInt("ShowWindow", "MaxTimebar", n);
    ini.GetDouble("VesperPanorama", "Distortion", d);
    // Any stored line longer than kMaxLine after loading aborts the run, so the fuzzer reports
    // that input.
    for (const std::string& line : ini.m_lines)
        if (line.size() > CIniFile::kMaxLine)
            std::abort();
    ini.WriteString("ShowWindow", "ImagePath", "/x");
    ini.WriteInt("ShowWindow", "MaxTimebar", 60);
    // A value just written must read back unchanged, whatever the input held.
    if (!ini.GetString("ShowWindow", "ImagePath", s) || s != "/x")
        std::abort();
    // Saving and loading again also runs the writer, and the loader on the written bytes.
    ini.Save(path);
    CIniFile again;
    again.Load(path);
    unlink(path.c_str());
    return 0;
}
