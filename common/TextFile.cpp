/*
 * Whole-file reads and writes over stdio and POSIX calls, plus the CR LF conversion that makes
 * text files match what a text-mode writer produces. WriteTextFile and WriteTextFileAtomic convert
 * with ToCrLf and then hand the bytes to WriteFileBytes or WriteFileAtomic. Readers pair
 * ReadFileBytes with FromCrLf. No state is shared between calls.
 */
#include "common/TextFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesper {

bool ReadFileBytes(const std::string& path, std::string& out)
{
    // Cleared first, so a failed open leaves the caller with an empty string rather than stale
    // data.
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    // fread returns 0 both at end of file and on error; ferror tells the two apart, so a read
    // error after some data still returns false.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes, unsigned mode)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                    mode ? static_cast<mode_t>(mode) : 0666);
    if (fd < 0)
        return false;
    // O_CREAT's mode applies only to a new file and is reduced by the umask, whereas fchmod sets
    // the exact mode on an existing file too.
    if (mode)
        ::fchmod(fd, static_cast<mode_t>(mode));
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    return ::close(fd) == 0;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, unsigned mode)
{
    // Replace the file a link points to, not the link.
    std::string target = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    struct stat st;
    const bool existed = ::stat(target.c_str(), &st) == 0;
    if (!mode && existed)
        mode = st.st_mode & 07777;

    // A unique name in the same folder: rename() stays within one file system.
    std::string temp = target + ".XXXXXX";
    // mkstemp creates the file with mode 0600, so it is always chmod-ed afterwards: to the given
    // mode, to the inherited mode, or to 0666 less the umask, which is read by setting the umask
    // and then restoring it.
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    if (mode)
        ::fchmod(fd, static_cast<mode_t>(mode));
    else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    bool ok = true;
    // A zero-byte write ends the loop as a failure instead of spinning, while EINTR retries the
    // write.
    for (size_t done = 0; ok && done < bytes.size();) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        ok = w > 0;
        if (ok)
            done += static_cast<size_t>(w);
    }
    ok = ok && ::fsync(fd) == 0;
    // close runs even when an earlier step failed, so the descriptor never leaks. fsync comes
    // before rename so the data is on disk before the name switches.
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), target.c_str()) == 0;
    // Removes the temporary file on any failure, including a failed rename.
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

std::string ToCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string FromCrLf(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        out += bytes[i];
    }
    return out;
}

bool WriteTextFile(const std::string& path, const std::string& text, unsigned mode)
{
    return WriteFileBytes(path, ToCrLf(text), mode);
}

bool WriteTextFileAtomic(const std::string& path, const std::string& text, unsigned mode)
{
    return WriteFileAtomic(path, ToCrLf(text), mode);
}

} // namespace vesper
