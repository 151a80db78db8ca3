#include "common/Paths.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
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

// "/usr/bin/" -> "/usr/"
std::string ParentDir(const std::string& dir)
{
    size_t slash = dir.size() > 1 ? dir.rfind('/', dir.size() - 2) : std::string::npos;
    return slash == std::string::npos ? dir : dir.substr(0, slash + 1);
}

// A folder and its missing parents, each made with mode 0700 as the XDG
// base directory rules ask. True when the folder exists afterwards.
bool MakeDirs(const std::string& dir)
{
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/')
            mkdir(dir.substr(0, i).c_str(), 0700); // an existing one is fine
    }
    return DirExists(dir);
}

// Copies `from` to `to` unless `to` exists. The copy is written under a
// temporary name and linked into place, so a copy cut short never stands in
// for the file and two first starts at once never overwrite each other.
bool CopyIfMissing(const std::string& from, const std::string& to)
{
    struct stat st;
    if (lstat(to.c_str(), &st) == 0)
        return true;
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const std::string part = to + ".part" + std::to_string(getpid());
    int out = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = out >= 0;
    char buf[65536];
    while (ok) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    close(in);
    if (out >= 0 && close(out) != 0)
        ok = false;
    if (ok && link(part.c_str(), to.c_str()) != 0 && errno != EEXIST)
        ok = rename(part.c_str(), to.c_str()) == 0; // a file system without hard links
    if (out >= 0)
        unlink(part.c_str());
    return ok;
}

// Folders below share/vesper/ are few and shallow; the limit only stops a
// link loop.
constexpr int kMaxSeedDepth = 8;

bool CopyMissing(const std::string& from, const std::string& to, int depth)
{
    DIR* dir = opendir(from.c_str());
    if (!dir)
        return false;
    bool ok = true;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string src = from + name;
        struct stat st;
        if (stat(src.c_str(), &st) != 0) {
            ok = false;
        } else if (S_ISDIR(st.st_mode)) {
            const std::string sub = to + name + "/";
            if (depth >= kMaxSeedDepth || (mkdir(sub.c_str(), 0700) != 0 && errno != EEXIST))
                ok = false;
            else
                ok = CopyMissing(src + "/", sub, depth + 1) && ok;
        } else if (S_ISREG(st.st_mode)) {
            ok = CopyIfMissing(src, to + name) && ok;
        }
    }
    closedir(dir);
    return ok;
}

// The program directory found from the executable, decided once per run
// because an installed program copies files on its first call.
const std::string& ExecutableProgramDir()
{
    static const std::string dir = [] {
        const std::string exe = ExecutableDir();
        const bool holdsSettings = FileExists(exe + "Vesper.ini");
        if (holdsSettings && access(exe.c_str(), W_OK) == 0)
            return exe; // a build tree or a portable copy
        std::string seed = ParentDir(exe) + "share/vesper/";
        if (!FileExists(seed + "Vesper.ini"))
            seed = holdsSettings ? exe : std::string();
        const std::string user = UserProgramDir();
        if (seed.empty() || user.empty())
            return exe; // nothing installed to start from: as before
        SeedProgramDir(seed, user); // a file that failed to copy is reported when it is used
        // Without a folder of our own, at least the installed settings and
        // templates can be read; writing them fails with the usual messages.
        return DirExists(user) ? user : seed;
    }();
    return dir;
}

} // namespace

std::string ProgramDir()
{
    if (!g_programDirOverride.empty())
        return g_programDirOverride;
    if (const char* home = std::getenv("VESPER_HOME"); home && *home)
        return WithTrailingSlash(home);
    return ExecutableProgramDir();
}

std::string UserProgramDir()
{
    // The XDG rules say a relative $XDG_DATA_HOME is to be ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return WithTrailingSlash(data) + "vesper/";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    return home.empty() ? std::string() : WithTrailingSlash(home) + ".local/share/vesper/";
}

bool SeedProgramDir(const std::string& seedDir, const std::string& userDir)
{
    if (!MakeDirs(userDir))
        return false;
    return CopyMissing(WithTrailingSlash(seedDir), WithTrailingSlash(userDir), 0);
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
