// vesper-cli preview PROJECT.vsr [--no-browser] [--serve]: the Preview job;
// prints the preview page's path and opens it in the browser unless told
// not to. With --serve the preview folder is served over HTTP on 127.0.0.1,
// the browser gets the http address, which is printed on a line of its own,
// and the command runs until SIGINT or SIGTERM.
#include "cli/CliContext.h"

#include "common/UserPrompt.h"
#include "document/VesperAuthorDoc.h"
#include "publish/PreviewJob.h"
#include "publish/PreviewServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace vesper::cli {
namespace {

int g_stopPipe[2] = {-1, -1};

// Whichever thread the signal lands on, the waiting main thread wakes.
void OnStopSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    (void)!::write(g_stopPipe[1], &byte, 1);
    errno = saved;
}

// SIGINT and SIGTERM end the serving from here on. False without a pipe.
bool CatchStopSignals()
{
    if (::pipe(g_stopPipe) != 0)
        return false;
    struct sigaction action{};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return true;
}

void WaitForStopSignal()
{
    char byte = 0;
    while (::read(g_stopPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
}

} // namespace

int CmdPreview(CliContext& ctx)
{
    std::string project;
    bool noBrowser = false;
    bool serve = false;
    if (!ParseProjectArgs(ctx.args, {{"--no-browser", &noBrowser}, {"--serve", &serve}}, project))
        return Usage("preview PROJECT.vsr [--no-browser] [--serve]");

    CVesperAuthorDoc doc;
    if (!OpenProjectForJob(doc, project))
        return kExitFailed;
    CPreviewJob job(doc);
    CPreviewServer server;
    if (serve) {
        if (!CatchStopSignals() || !server.Start(CPreviewJob::PreviewFolder())) {
            ShowMessage("Can not serve the preview: no local port could be opened.");
            return kExitFailed;
        }
        job.ServeWith(&server);
    }
    if (!job.OnPreview(!noBrowser))
        return kExitFailed;
    std::printf("%s\n", job.PreviewPagePath().c_str());
    if (!serve)
        return kExitOk;
    std::printf("%s\n", job.PageAddress().c_str());
    std::fflush(stdout);
    WaitForStopSignal();
    return kExitOk;
}

} // namespace vesper::cli
