// CWave: loading, converting, saving, and handing PCM to the sound devices.
#include "warble/Wave.h"

#include "warble/AudioDlg.h"
#include "warble/SoundDevice.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using warble::Bytes;

namespace {

// LoadFromDisk and LoadFromRes refuse anything longer, so a length always fits in m_fileLength.
constexpr std::uint64_t kMaxFileLength = 0x7FFFFFFF;   // RIFF sizes are 32-bit

// Creates or overwrites `name` with exactly `data[0..n)`. The file is cut to
// size only after the write, so that a failed open or a full disk does not
// first empty a file that was there.
bool WriteWholeFile(const std::string& name, const unsigned char* data, std::size_t n)
{
    // Mode 0666 is further reduced by the process umask.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = true;
    // Short writes continue where they stopped and EINTR is retried. A write that returns 0 counts
    // as a failure, so the loop cannot spin.
    for (std::size_t done = 0; ok && done < n;) {
        const ssize_t put = ::write(fd, data + done, n - done);
        if (put > 0)
            done += std::size_t(put);
        else if (put < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    // Cuts the tail of a longer old file: an old file of 5000 bytes rewritten with 3000 loses
    // bytes 3000 to 5000. This only happens after a complete write.
    ok = ok && ::ftruncate(fd, off_t(n)) == 0;
    // close runs even after a failure, and its own error also makes the result false.
    return ::close(fd) == 0 && ok;
}

} // namespace

CWave::CWave() = default;
CWave::CWave(const CWave&) = default;
CWave& CWave::operator=(const CWave&) = default;

// Copies share the buffers and recorder through shared_ptr. Destroying any copy runs Close, which
// stops the library-wide sound and the shared recorder.
CWave::~CWave()
{
    Close();
}

// A block with room for n bytes and a little slack; its size sits in front.
unsigned char* CWave::AllocMem(std::size_t n)
{
    // Stores n in front of the block and returns the address just past it. For n = 1000 with an
    // 8-byte size_t, 1018 bytes are allocated and the caller gets offset 8. Only FreeMem may
    // release such a pointer.
    auto* block = static_cast<unsigned char*>(std::malloc(n + 10 + sizeof(std::size_t)));
    if (!block)
        return nullptr;
    std::memcpy(block, &n, sizeof n);
    return block + sizeof(std::size_t);
}

void CWave::FreeMem(unsigned char* p)
{
    // Steps back over the stored size to the address malloc returned; null is ignored.
    if (p)
        std::free(p - sizeof(std::size_t));
}

int CWave::GetDevices()
{
    return warble::OutputDeviceCount();
}

SRCTYPE CWave::GetFileType(const std::string& name)
{
    return warble::FileTypeOf(name);
}

int CWave::Open(const std::string& name)
{
    // An empty name asks AudioFileOpen for a path, and an empty answer returns 0.
    std::string path = name.empty() ? AudioFileOpen(std::string()) : name;
    if (path.empty())
        return 0;
    return LoadFromDisk(path);
}

int CWave::LoadFromDisk(const std::string& name)
{
    // Closing first means any failure below leaves an empty object.
    Close();
    const SRCTYPE type = warble::FileTypeOf(name);
    if (type == SRC_NONE)
        return 0;
    std::FILE* f = warble::OpenForReading(name);
    if (!f)
        return 0;
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) ||
        std::uint64_t(st.st_size) > kMaxFileLength) {
        std::fclose(f);
        return 0;
    }
    // The whole file is read, never mapped: a mapped file that another
    // program cuts short would kill the process at the next access to the
    // lost pages. Batch conversions stream instead (SoundFile.h).
    const std::size_t length = std::size_t(st.st_size);
    // A failed allocation or a short read leaves data null, so loading fails. A zero-length file
    // reads nothing and still loads.
    std::shared_ptr<unsigned char> data(AllocMem(length), FreeMem);
    if (data && std::fread(data.get(), 1, length, f) != length)
        data.reset();
    std::fclose(f);
    if (!data)
        return 0;

    // A WAV file is playable as it is. AU and GSM are kept as source and converted only when Play
    // or SaveAs needs WAV.
    if (type == SRC_WAV) {
        m_wavData = std::move(data);
        m_wavReady = 1;
    } else {
        m_srcData = std::move(data);
        m_wavReady = 0;
    }
    m_fileLength = unsigned(length);
    // Storage 1 marks a disk-loaded sound, the only kind SaveAs accepts; resources use 2.
    m_storage = 1;
    m_loaded = 1;
    m_srcType = type;
    return 1;
}

// The name is opened as a Qt file path, and the second argument is ignored. The contents are taken
// as a WAV image without conversion.
int CWave::LoadFromRes(const std::string& name, void*)
{
    Close();
    QFile res(QString::fromUtf8(name.c_str()));
    if (!res.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = res.readAll();
    if (std::uint64_t(bytes.size()) > kMaxFileLength)
        return 0;
    Adopt(m_wavData, Bytes(bytes.begin(), bytes.end()));
    // A "WAVE" resource holds a playable RIFF image.
    m_fileLength = unsigned(bytes.size());
    m_srcType = SRC_WAV;
    m_wavReady = 1;
    m_storage = 2;
    m_loaded = 1;
    return 1;
}

// Stops the library-wide sound even if another CWave started it.
void CWave::Close()
{
    warble::StopSound();
    if (m_device)
        m_device->Stop();
    m_device.reset();
    m_wavData.reset();
    m_srcData.reset();
    m_srcType = SRC_NONE;
    m_fileLength = 0;
    m_wavReady = 0;
    m_convertedSize = 0;
    m_storage = 0;
    m_recording = 0;
    m_loaded = 0;
}

std::size_t CWave::WavSize() const
{
    // A WAV source is its own WAV, so its file length is used. AU and GSM sources use the size of
    // the last converted product.
    return m_srcType == SRC_WAV ? m_fileLength : std::size_t(m_convertedSize);
}

// The aliasing shared_ptr points at the vector's bytes and keeps the vector alive. m_convertedSize
// records the last adopted size, whichever slot received it.
void CWave::Adopt(std::shared_ptr<unsigned char>& slot, Bytes&& bytes)
{
    auto owner = std::make_shared<Bytes>(std::move(bytes));
    slot = std::shared_ptr<unsigned char>(owner, owner->data());
    m_convertedSize = int(owner->size());
}

int CWave::GSM2WAV()
{
    if (!m_srcData)
        return 0;
    Adopt(m_wavData, warble::GsmToWav49(m_srcData.get(), m_fileLength));
    m_wavReady = 1;
    return 1;
}

int CWave::AU2WAV()
{
    Bytes image;
    if (!m_srcData || !warble::AuToWav49(m_srcData.get(), m_fileLength, image))
        return 0;
    Adopt(m_wavData, std::move(image));
    m_wavReady = 1;
    return 1;
}

warble::WaveInfo CWave::WavHeader() const
{
    if (!m_wavData)
        return {};
    return warble::ReadWaveHeader(m_wavData.get(), WavSize(), WavSize());
}

// WAV #49 is repacked block by block; other WAV data is encoded to GSM through WavToGsm.
int CWave::WAV2GSM()
{
    const warble::WaveInfo info = WavHeader();
    if (!info.valid)
        return 0;
    if (info.formatTag == 49)
        return WAV49GSM();
    Bytes gsm;
    if (!warble::WavToGsm(m_wavData.get(), WavSize(), gsm))
        return 0;
    Adopt(m_srcData, std::move(gsm));
    m_wavReady = 1;
    return 1;
}

int CWave::WAV49GSM()
{
    const warble::WaveInfo info = WavHeader();
    if (!info.valid)
        return 0;
    Adopt(m_srcData, warble::Wav49ToGsm(m_wavData.get(), WavSize(), info.dataOffset));
    m_wavReady = 1;
    return 1;
}

std::size_t CWave::SetSamplingRate8000(long rate, std::size_t frames, int blockAlign,
                                       const unsigned char* src, unsigned char* dst)
{
    return warble::SetSamplingRate8000(rate, frames, blockAlign, src, dst);
}

std::size_t CWave::SetMono(std::size_t frames, int blockAlign, unsigned char* buffer)
{
    return warble::SetMono(frames, blockAlign, buffer);
}

int CWave::PlayRecording()
{
    // The recorder is stopped first so that Recorded() sees all the data.
    m_device->Stop();
    return warble::PlayPcm(m_device->Recorded(), false);
}

int CWave::Play(int loop)
{
    if (!m_loaded)
        return 0;
    if (m_recording && m_device)
        return PlayRecording();
    // For a type other than AU or GSM, m_wavReady is set so the message appears once. Later calls
    // fail at the null m_wavData instead.
    if (!m_wavReady) {
        int made = 0;
        if (m_srcType == SRC_AU)
            made = AU2WAV();
        else if (m_srcType == SRC_GSM)
            made = GSM2WAV();
        else {
            warble::ShowLibraryMessage("Unknown Type");
            m_wavReady = 1;
            return 0;
        }
        if (!made)
            return 0;
    }
    warble::PcmSound pcm;
    if (!m_wavData || !warble::DecodeToPcm(m_wavData.get(), WavSize(), pcm))
        return 0;
    return warble::PlayPcm(pcm, loop != 0);
}

// Stopping the recorder keeps what it recorded for Save or Play.
void CWave::Stop()
{
    if (m_device)
        m_device->Stop();
    warble::StopSound();
}

int CWave::Record()
{
    // Close discards any loaded sound, and the recorder is kept only if it started. m_loaded lets
    // Play play the recording.
    Close();
    auto device = std::make_shared<WaveRecorder>();
    if (!device->Start())
        return 0;
    m_device = std::move(device);
    m_recording = 1;
    m_loaded = 1;
    return 1;
}

int CWave::Save(const std::string& name)
{
    if (!m_recording || !m_device)
        return 0;
    // After writing, the file is loaded from disk, so the object becomes a disk sound that SaveAs
    // accepts. If that load fails, the written file stays but the object is empty.
    m_device->Stop();
    const Bytes file = warble::MakePcmWav(m_device->Recorded());
    if (!WriteWholeFile(name, file.data(), file.size()))
        return 0;
    m_recording = 0;
    return LoadFromDisk(name);
}

int CWave::SaveAs(const std::string& name)
{
    // Only disk-loaded sounds can be saved; resources and unsaved recordings return 0.
    if (m_storage != 1 || m_srcType == SRC_NONE)
        return 0;
    std::string target = name;
    if (target.empty()) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return 0;
        QFileDialog dlg(QApplication::activeWindow());
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("gsm"));
        dlg.setNameFilters(AudioFilterList(
            "Windows wave (*.wav)|*.wav|gsm sounds (*.gsm)|*.gsm||"));
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return 0;
        target = dlg.selectedFiles().first().toStdString();
    }
    warble::WaitCursor wait;

    const SRCTYPE type = warble::FileTypeOf(target);
    const unsigned char* bytes = nullptr;
    std::size_t n = 0;
    Bytes product;   // a product that is not kept (AU to GSM)
    if (type == SRC_NONE) {
        return 0;
    } else if (type == m_srcType) {
        bytes = m_srcType == SRC_WAV ? m_wavData.get() : m_srcData.get();
        n = m_fileLength;
    } else if (type == SRC_WAV) {
        if (!m_wavReady && !(m_srcType == SRC_GSM ? GSM2WAV() : AU2WAV()))
            return 0;
        bytes = m_wavData.get();
        // Here the source is GSM or AU, and m_convertedSize holds the WAV product's size. A
        // product no larger than the header writes nothing and fails.
        n = m_convertedSize > int(warble::kWav49HeaderSize) ? std::size_t(m_convertedSize) : 0;
    } else if (type == SRC_GSM && m_srcType == SRC_WAV) {
        // The GSM is made again on each call and replaces m_srcData.
        if (!WAV2GSM())
            return 0;
        bytes = m_srcData.get();
        n = std::size_t(m_convertedSize);
    } else if (type == SRC_GSM && m_srcType == SRC_AU) {
        if (!m_wavReady && !AU2WAV())
            return 0;
        // The AU is first converted to WAV #49, then its blocks after the header are unpacked to
        // GSM pairs. Those pairs are written but not kept.
        product = warble::Wav49ToGsm(m_wavData.get(), WavSize(), warble::kWav49HeaderSize);
        bytes = product.data();
        n = product.size();
    }
    if (!bytes || n == 0)
        return 0;
    return WriteWholeFile(target, bytes, n) ? 1 : 0;
}

int CWave::PlayFromDisk(const std::string& name)
{
    // A temporary CWave plays without disturbing this object's buffers, and the call blocks until
    // the sound ends. Any type other than GSM that is not yet ready goes through AU2WAV.
    CWave wave;
    if (!wave.LoadFromDisk(name))
        return 0;
    if (!wave.m_wavReady && !(wave.m_srcType == SRC_GSM ? wave.GSM2WAV() : wave.AU2WAV()))
        return 0;
    warble::PcmSound pcm;
    if (!warble::DecodeToPcm(wave.m_wavData.get(), wave.WavSize(), pcm))
        return 0;
    return warble::PlayPcmAndWait(pcm);
}

int CWave::PlayFromRes(const std::string& name, void* instance)
{
    CWave wave;
    warble::PcmSound pcm;
    // A resource is always taken as WAV, so it is decoded without conversion.
    if (!wave.LoadFromRes(name, instance) ||
        !warble::DecodeToPcm(wave.m_wavData.get(), wave.WavSize(), pcm))
        return 0;
    return warble::PlayPcmAndWait(pcm);
}
