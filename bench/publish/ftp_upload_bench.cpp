// Logs on once and uploads the given files into one server folder, the way
// the publish job does; prints the seconds it took.
//
// usage: ftp_upload_bench HOST PORT USER PASSWORD REMOTE_DIR FILE...
// Connection options as a server's settings give them, from the environment:
// VESPER_BENCH_PASSIVE=1, VESPER_BENCH_TLS=explicit|implicit and
// VESPER_BENCH_PIN=<SHA-256 of the server's certificate>; or SFTP with
// VESPER_BENCH_SSH_KEY=<private key file> and VESPER_BENCH_SSH_PIN=<host key
// fingerprint> (REMOTE_DIR is then a full path).

#include "publish/FtpClient.h"
#include "publish/SftpClient.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string Env(const char* name) { return std::getenv(name) ? std::getenv(name) : ""; }

std::unique_ptr<vesper::IPublishTransport> MakeLink()
{
    if (!Env("VESPER_BENCH_SSH_KEY").empty()) {
        vesper::SftpOptions options;
        options.keyFile = Env("VESPER_BENCH_SSH_KEY");
        options.pinnedSha256 = vesper::ParseSshFingerprint(Env("VESPER_BENCH_SSH_PIN"));
        return std::make_unique<vesper::CSftpClient>(options);
    }
    vesper::FtpOptions options;
    options.passive = Env("VESPER_BENCH_PASSIVE") == "1";
    if (Env("VESPER_BENCH_TLS") == "explicit")
        options.tls = vesper::FtpTls::Explicit;
    else if (Env("VESPER_BENCH_TLS") == "implicit")
        options.tls = vesper::FtpTls::Implicit;
    options.pinnedSha256 = vesper::NormalizeSha256(Env("VESPER_BENCH_PIN"));
    auto ftp = std::make_unique<CFtpClient>();
    ftp->SetOptions(options);
    return ftp;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD REMOTE_DIR FILE...\n", argv[0]);
        return 2;
    }
    const std::string remote = argv[5];
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<vesper::IPublishTransport> link = MakeLink();
    if (!link->LogOn(argv[1], std::atoi(argv[2]), argv[3], argv[4])) {
        std::fprintf(stderr, "log on failed %s\n", link->LogOnFailure().c_str());
        return 1;
    }
    vesper::EnsureRemotePath(*link, "", remote);
    const std::string dir = remote.front() == '/' ? remote : "/" + remote;
    if (!link->ChangeDir(dir)) {
        std::fprintf(stderr, "cannot enter %s\n", dir.c_str());
        return 1;
    }
    for (int i = 6; i < argc; ++i) {
        std::string path = argv[i];
        std::string name = path.substr(path.rfind('/') + 1);
        if (!link->PutFile(name, path)) {
            std::fprintf(stderr, "%s: not sent\n", name.c_str());
            return 1;
        }
    }
    link->LogOff();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    return 0;
}
