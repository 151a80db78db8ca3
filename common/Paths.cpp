#include "common/Paths.h"

#include <cctype>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesper {
namespace {

std::string g_programDirOverride;

std::string ExecutableDir()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string UserName()
{
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
        return pw->pw_name;
    if (const char* u = std::getenv("USER"); u && *u)
        return u;
    return std::to_string(getuid());
}

} // namespace

std::string ProgramDir()
{
    if (!g_programDirOverride.empty())
        return g_programDirOverride;
    if (const char* home = std::getenv("VESPER_HOME"); home && *home)
        return WithTrailingSlash(home);
    return ExecutableDir();
}

void SetProgramDir(const std::string& dir) { g_programDirOverride = WithTrailingSlash(dir); }

// True when `dir` is a real folder (not a link) of ours that nobody else
// can write to; a folder of ours with looser permissions is tightened.
static bool IsPrivateDir(const std::string& dir)
{
    // Without the trailing "/": lstat of "link/" would follow the link.
    std::string path = dir.size() > 1 && dir.back() == '/' ? dir.substr(0, dir.size() - 1) : dir;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    if ((st.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

std::string TempDir()
{
    static std::string fallback; // this run's own folder when the usual one is not ours
    if (!fallback.empty())
        return fallback;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && *tmp) ? WithTrailingSlash(tmp) : std::string("/tmp/");
    std::string dir = base + "vesper-" + UserName() + "/";
    mkdir(dir.c_str(), 0700);
    if (IsPrivateDir(dir))
        return dir;
    // Someone else made the predictable name first (or it is a link): the
    // preview empties and fills this folder, so never use one we don't own.
    std::string pattern = base + "vesper-" + UserName() + "-XXXXXX";
    if (char* made = mkdtemp(pattern.data()))
        fallback = std::string(made) + "/";
    else
        fallback = dir;
    return fallback;
}

std::string WithTrailingSlash(const std::string& dir)
{
    if (dir.empty() || dir.back() == '/')
        return dir;
    return dir + "/";
}

bool HasEndingNoCase(const std::string& name, const std::string& ending)
{
    if (name.size() < ending.size())
        return false;
    size_t off = name.size() - ending.size();
    for (size_t i = 0; i < ending.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[off + i])) !=
            std::tolower(static_cast<unsigned char>(ending[i])))
            return false;
    }
    return true;
}

std::string ToUpperAscii(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string ToLowerAscii(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void SplitPath(const std::string& path, std::string& dir, std::string& file)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir.clear();
        file = path;
    } else {
        dir = path.substr(0, slash + 1);
        file = path.substr(slash + 1);
    }
}

} // namespace vesper
