// Logs on once and uploads the given files into one server folder, the way
// the publish job does; prints the seconds it took.
//
// usage: ftp_upload_bench HOST PORT USER PASSWORD REMOTE_DIR FILE...
// Connection options as a server's settings give them, from the environment:
// VESPER_BENCH_PASSIVE=1, VESPER_BENCH_TLS=explicit|implicit and
// VESPER_BENCH_PIN=<SHA-256 of the server's certificate>.

#include "publish/FtpClient.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD REMOTE_DIR FILE...\n", argv[0]);
        return 2;
    }
    const std::string remote = argv[5];
    auto start = std::chrono::steady_clock::now();
    vesper::FtpOptions options;
    auto env = [](const char* name) { return std::string(std::getenv(name) ? std::getenv(name) : ""); };
    options.passive = env("VESPER_BENCH_PASSIVE") == "1";
    if (env("VESPER_BENCH_TLS") == "explicit")
        options.tls = vesper::FtpTls::Explicit;
    else if (env("VESPER_BENCH_TLS") == "implicit")
        options.tls = vesper::FtpTls::Implicit;
    options.pinnedSha256 = vesper::NormalizeSha256(env("VESPER_BENCH_PIN"));
    CFtpClient ftp;
    ftp.SetOptions(options);
    if (!ftp.LogOn(argv[1], std::atoi(argv[2]), argv[3], argv[4], "")) {
        std::fprintf(stderr, "log on: %s %s\n", ftp.m_status.c_str(), ftp.m_securityFailure.c_str());
        return 1;
    }
    CFtpClient::EnsureRemotePath(ftp, "", remote);
    if (!ftp.Execute("CWD /" + remote)) {
        std::fprintf(stderr, "CWD: %s\n", ftp.m_status.c_str());
        return 1;
    }
    for (int i = 6; i < argc; ++i) {
        std::string path = argv[i];
        std::string name = path.substr(path.rfind('/') + 1);
        if (!ftp.PutFile(name, path)) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), ftp.m_status.c_str());
            return 1;
        }
    }
    ftp.LogOff();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    return 0;
}
