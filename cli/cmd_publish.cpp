// vesper-cli publish PROJECT.vsr [--yes] [--browse]: the Publish job with
// the server of the project's settings, as the Publish dialog would start it
// unchanged. Existing files on the server are listed with the question and
// stop the job unless --yes answers it; on a terminal a progress line shows
// the percentage, the step, the file and its size.
#include "cli/CliArgs.h"
#include "cli/CliContext.h"

#include "common/Paths.h"
#include "document/VesperAuthorDoc.h"
#include "publish/JobFiles.h"
#include "publish/PublishJob.h"
#include "publish/ServerConfig.h"
#include "warble/SoundFile.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesper::cli {

bool OpenProjectCheckingPictures(CVesperAuthorDoc& doc, const std::string& path)
{
    // A picture counts when it is a regular file that can be opened for
    // reading (a pipe is not waited on); its pixels are never decoded.
    CVesperAuthorDoc::SetPictureLoader([](const std::string& file, int, int, int) {
        CVesperAuthorDoc::LoadedPicture p;
        const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        p.ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (fd >= 0)
            ::close(fd);
        return p;
    });
    bool opened = doc.OnOpenDocument(path);
    CVesperAuthorDoc::SetPictureLoader({});
    return opened;
}

bool OpenProjectForJob(CVesperAuthorDoc& doc, const std::string& path)
{
    const bool opened = OpenProjectCheckingPictures(doc, path);
    SetSoundConverter([](const std::string& in, const std::string& out) {
        return warble::ConvertSoundFile(in, out) == warble::ConvertStatus::Ok;
    });
    return opened;
}

bool ParseProjectArgs(const std::vector<std::string>& args, const std::vector<CliFlag>& flags,
                      std::string& project)
{
    project.clear();
    for (const std::string& a : args) {
        bool known = false;
        for (const CliFlag& f : flags)
            if (a == f.name)
                known = *f.set = true;
        if (known)
            continue;
        if (!project.empty() || a.empty() || a[0] == '-')
            return false;
        project = a;
    }
    return !project.empty();
}

namespace {

// The log-on messages do not say which server was tried: name the group and
// server the kind publishes to, and the commands that set them up.
void ExplainLogOnFailure(const std::string& message, const CVesperAuthorDoc& doc)
{
    const std::string kind = KindName(doc.m_kind);
    const bool chosen = !doc.m_group.empty() && !doc.m_server.empty();
    const std::string setUp = "  vesper-cli server set " +
                              (chosen ? doc.m_group + " " + doc.m_server : std::string("GROUP SERVER")) +
                              " --url URL --root PATH --user NAME --password-stdin";
    if (!chosen) {
        if (message.rfind("Userid or password", 0) != 0 && message != "Server login failure.")
            return;
        Note(kind + " pages have no server chosen; set one up and choose it with\n" + setUp +
             "\n  vesper-cli server use " + kind + " GROUP SERVER");
        return;
    }
    const std::string which = kind + " pages go to server \"" + doc.m_server + "\" of group \"" +
                              doc.m_group + "\"";
    if (message == "Userid or password does not exist. Server Login Failure.")
        Note(which + ", which has no user or password stored; set them with\n" + setUp);
    else if (message == "Server login failure." &&
             ReadServerValues(doc.m_group, doc.m_server).FtpHost().empty())
        Note(which + ", which has no address stored; set it with\n" + setUp);
}

} // namespace

int CmdPublish(CliContext& ctx)
{
    std::string project;
    bool browse = false;
    if (!ParseProjectArgs(ctx.args, {{"--yes", &ctx.prompt.yes}, {"--browse", &browse}}, project))
        return Usage("publish PROJECT.vsr [--yes] [--browse]");

    CVesperAuthorDoc doc;
    if (!OpenProjectForJob(doc, project))
        return kExitFailed;
    ctx.prompt.progressOnTerminal = isatty(fileno(stderr)) == 1;
    auto keepBrowse = [browse](CVesperAuthorDoc&, PublishDialogValues& v) {
        v.browse = browse;
        return true;
    };
    auto showFile = [&ctx](const FileStep& step) {
        ctx.prompt.detail = step.target + " (" + std::to_string(step.bytes) + " bytes)";
    };
    if (OnPublish(doc, keepBrowse, showFile))
        return kExitOk;
    ExplainLogOnFailure(ctx.prompt.lastMessage, doc);
    return kExitFailed;
}

} // namespace vesper::cli
