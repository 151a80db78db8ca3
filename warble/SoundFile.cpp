// Streaming conversions between sound files. Each one reads the source in
// pieces of whole units (a GSM pair, an AU block, a WAV #49 block or a PCM
// frame), converts them with the same functions CWave uses, and appends the
// product to the target. The target is written in place and cut to size at
// the end, as CWave does; only when it is the source file itself (a link
// under another ending) is the product gathered in memory first.
#include "warble/SoundFile.h"

#include "warble/WaveFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace warble {

namespace {

constexpr std::uint64_t kMaxFileLength = 0x7FFFFFFF;    // as CWave loads
constexpr std::size_t kHeaderPrefix = std::size_t(64) << 10;   // WAV chunks looked at

bool ReadAt(int fd, std::uint64_t offset, std::uint8_t* buffer, std::size_t n)
{
    for (std::size_t done = 0; done < n;) {
        const ssize_t got = ::pread(fd, buffer + done, n - done, off_t(offset + done));
        if (got > 0)
            done += std::size_t(got);
        else if (!(got < 0 && errno == EINTR))
            return false;   // an error, or the file was cut short meanwhile
    }
    return true;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t n)
{
    for (std::size_t done = 0; done < n;) {
        const ssize_t put = ::write(fd, data + done, n - done);
        if (put > 0)
            done += std::size_t(put);
        else if (!(put < 0 && errno == EINTR))
            return false;
    }
    return true;
}

// The open source file.
struct Source {
    int fd = -1;
    std::uint64_t length = 0;
    struct stat st {};
    ~Source() { if (fd >= 0) ::close(fd); }

    // A regular file of a length a RIFF size can hold; a pipe is never
    // waited on.
    bool Open(const std::string& name)
    {
        fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            std::uint64_t(st.st_size) > kMaxFileLength)
            return false;
        length = std::uint64_t(st.st_size);
        return true;
    }

    // Hands `bytes` bytes from `offset` to `use` in pieces of whole `unit`s
    // of at most about `pieceBytes`. False when reading fails.
    bool ForEachPiece(std::uint64_t offset, std::uint64_t bytes, std::size_t unit, std::size_t pieceBytes,
                      const std::function<void(const std::uint8_t*, std::size_t)>& use) const
    {
        const std::size_t piece = std::max<std::size_t>(1, pieceBytes / unit) * unit;
        Bytes buffer(std::size_t(std::min<std::uint64_t>(piece, bytes)));
        for (std::uint64_t done = 0; done < bytes;) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(piece, bytes - done));
            if (!ReadAt(fd, offset + done, buffer.data(), n))
                return false;
            use(buffer.data(), n);
            done += n;
        }
        return true;
    }
};

// Where the product goes.
class Target {
public:
    ~Target() { if (m_fd >= 0) ::close(m_fd); }

    // Into the file itself, or into memory when it is the source's file.
    bool Open(const std::string& name, const struct stat& source)
    {
        m_name = name;
        struct stat st {};
        m_inMemory = ::stat(name.c_str(), &st) == 0 && st.st_dev == source.st_dev &&
                     st.st_ino == source.st_ino;
        if (m_inMemory)
            return true;
        // No truncation yet, and no wait for a reader on a pipe.
        m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
        m_created = m_fd >= 0;
        if (!m_created && errno == EEXIST)
            m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        return m_fd >= 0;
    }
    void Write(const std::uint8_t* data, std::size_t n)
    {
        if (m_inMemory)
            m_held.insert(m_held.end(), data, data + n);
        else
            m_ok = m_ok && WriteAll(m_fd, data, n);
        m_written += n;
    }
    void Write(const Bytes& bytes) { Write(bytes.data(), bytes.size()); }
    // Ends the file at what was written. A file this conversion created is
    // removed again when it failed; `complete` false says the source could
    // not be read to its end (then a product held in memory is dropped).
    bool Close(bool complete)
    {
        if (m_inMemory && complete) {
            m_fd = ::open(m_name.c_str(), O_WRONLY | O_CLOEXEC);
            m_ok = m_fd >= 0 && WriteAll(m_fd, m_held.data(), m_held.size());
        }
        m_ok = m_ok && complete;
        if (m_fd >= 0) {
            m_ok = ::ftruncate(m_fd, off_t(m_written)) == 0 && m_ok;
            m_ok = ::close(m_fd) == 0 && m_ok;
            m_fd = -1;
        }
        if (!m_ok && m_created)
            ::unlink(m_name.c_str());
        return m_ok;
    }

private:
    std::string m_name;
    int m_fd = -1;
    bool m_inMemory = false;
    bool m_created = false;
    bool m_ok = true;
    std::uint64_t m_written = 0;
    Bytes m_held;
};

// One conversion: `expected` product bytes (0: nothing to write, which fails)
// made by feeding `bytes` source bytes from `offset`, in `unit`s, to `convert`.
struct Plan {
    std::uint64_t expected = 0;
    Bytes header;
    std::uint64_t offset = 0, bytes = 0;
    std::size_t unit = 1;
    std::function<void(const std::uint8_t*, std::size_t, Bytes&)> convert;
    std::function<void(Bytes&)> finish;
};

// A convert step that repacks each `from`-byte unit into `to` bytes.
auto PerUnit(std::size_t from, std::size_t to, void (*repack)(const std::uint8_t*, std::uint8_t*))
{
    return [=](const std::uint8_t* in, std::size_t n, Bytes& out) {
        out.resize(n / from * to);
        for (std::size_t i = 0; i * from < n; ++i)
            repack(in + i * from, out.data() + i * to);
    };
}

Plan GsmToWavPlan(const Source& src)
{
    Plan p;
    const std::uint64_t pairs = src.length / kGsmPairSize;
    p.header.resize(kWav49HeaderSize);
    WriteWav49Header(p.header.data(), std::uint32_t(pairs * kWav49BlockSize));
    p.expected = pairs ? kWav49HeaderSize + pairs * kWav49BlockSize : 0;
    p.bytes = pairs * kGsmPairSize;
    p.unit = kGsmPairSize;
    p.convert = PerUnit(kGsmPairSize, kWav49BlockSize, PackWav49Block);
    return p;
}

// Sun AU to WAV #49 blocks, kept as blocks (`toWav`) or unpacked to pairs.
Plan AuPlan(const Source& src, bool toWav, std::shared_ptr<AuWav49Encoder> encoder)
{
    Plan p;
    if (src.length < kAuHeaderSize || !encoder->Ok())
        return p;
    const std::uint64_t blocks = (src.length - kAuHeaderSize) / kAuBlockSize;
    if (toWav) {
        p.header.resize(kWav49HeaderSize);
        WriteWav49Header(p.header.data(), std::uint32_t(blocks * kWav49BlockSize));
    }
    p.expected = blocks ? p.header.size() + blocks * (toWav ? kWav49BlockSize : kGsmPairSize) : 0;
    p.offset = kAuHeaderSize;
    p.bytes = blocks * kAuBlockSize;
    p.unit = kAuBlockSize;
    p.convert = [encoder, toWav](const std::uint8_t* in, std::size_t n, Bytes& out) {
        const std::size_t blocks = n / kAuBlockSize;
        out.resize(blocks * (toWav ? kWav49BlockSize : kGsmPairSize));
        std::uint8_t block[kWav49BlockSize];
        for (std::size_t b = 0; b < blocks; ++b) {
            if (toWav) {
                encoder->Encode(in + b * kAuBlockSize, out.data() + b * kWav49BlockSize);
            } else {
                encoder->Encode(in + b * kAuBlockSize, block);
                UnpackWav49Block(block, out.data() + b * kGsmPairSize);
            }
        }
    };
    return p;
}

Plan Wav49ToGsmPlan(const Source& src, std::uint64_t dataOffset)
{
    Plan p;
    const std::uint64_t blocks = dataOffset < src.length ? (src.length - dataOffset) / kWav49BlockSize : 0;
    p.expected = blocks * kGsmPairSize;
    p.offset = dataOffset;
    p.bytes = blocks * kWav49BlockSize;
    p.unit = kWav49BlockSize;
    p.convert = PerUnit(kWav49BlockSize, kGsmPairSize, UnpackWav49Block);
    return p;
}

Plan PcmToGsmPlan(const WaveInfo& info, std::shared_ptr<PcmGsmEncoder> encoder)
{
    Plan p;
    if (!encoder->Begin(info))
        return p;
    p.expected = encoder->OutputSize();
    p.offset = info.dataOffset;
    p.bytes = std::uint64_t(info.frames) * std::uint64_t(info.blockAlign);
    p.unit = std::size_t(info.blockAlign);
    p.convert = [encoder](const std::uint8_t* in, std::size_t n, Bytes& out) {
        out.clear();
        encoder->Feed(in, n, out);
    };
    p.finish = [encoder](Bytes& out) {
        out.clear();
        encoder->Finish(out);
    };
    return p;
}

// A WAV whose chunks before the sound data run past the prefix looked at is
// converted whole in memory, as CWave would.
bool WholeWavToGsm(const Source& src, Plan& p)
{
    Bytes whole(std::size_t(src.length));
    Bytes gsm;
    if (!ReadAt(src.fd, 0, whole.data(), whole.size()) || !WavToGsm(whole.data(), whole.size(), gsm))
        return false;
    p.expected = gsm.size();
    p.header = std::move(gsm);
    return true;
}

} // namespace

ConvertStatus ConvertSoundFile(const std::string& in, const std::string& out, std::size_t pieceBytes)
{
    const SRCTYPE from = FileTypeOf(in);
    Source src;
    if (from == SRC_NONE || !src.Open(in))
        return ConvertStatus::LoadFailed;
    const SRCTYPE to = FileTypeOf(out);

    Plan plan;
    if (to == from) {
        // The bytes as they are; onto the same file that is nothing to do.
        struct stat st {};
        if (src.length && ::stat(out.c_str(), &st) == 0 && st.st_dev == src.st.st_dev &&
            st.st_ino == src.st.st_ino)
            return ConvertStatus::Ok;
        plan.expected = plan.bytes = src.length;
        plan.convert = [](const std::uint8_t* in, std::size_t n, Bytes& out) { out.assign(in, in + n); };
    } else if (to == SRC_WAV && from == SRC_GSM) {
        plan = GsmToWavPlan(src);
    } else if (from == SRC_AU && (to == SRC_WAV || to == SRC_GSM)) {
        plan = AuPlan(src, to == SRC_WAV, std::make_shared<AuWav49Encoder>());
    } else if (to == SRC_GSM && from == SRC_WAV) {
        Bytes head(std::size_t(std::min<std::uint64_t>(src.length, kHeaderPrefix)));
        if (!ReadAt(src.fd, 0, head.data(), head.size()))
            return ConvertStatus::SaveFailed;
        const WaveInfo info = ReadWaveHeader(head.data(), head.size(), src.length);
        if (!info.valid) {
            if (head.size() == src.length || !WholeWavToGsm(src, plan))
                return ConvertStatus::SaveFailed;
        } else if (info.formatTag == 49) {
            plan = Wav49ToGsmPlan(src, info.dataOffset);
        } else {
            plan = PcmToGsmPlan(info, std::make_shared<PcmGsmEncoder>());
        }
    }
    if (plan.expected == 0)
        return ConvertStatus::SaveFailed;

    Target target;
    if (!target.Open(out, src.st))
        return ConvertStatus::SaveFailed;
    target.Write(plan.header);
    Bytes product;
    const bool read = !plan.convert ||
        src.ForEachPiece(plan.offset, plan.bytes, plan.unit, pieceBytes,
                         [&](const std::uint8_t* p, std::size_t n) {
                             plan.convert(p, n, product);
                             target.Write(product);
                         });
    if (read && plan.finish) {
        plan.finish(product);
        target.Write(product);
    }
    return target.Close(read) ? ConvertStatus::Ok : ConvertStatus::SaveFailed;
}

} // namespace warble
