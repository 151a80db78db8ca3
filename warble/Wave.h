#pragma once
// CWave: one sound file in memory (WAV, Sun AU or raw GSM 06.10) that plays,
// records and saves itself as WAV or GSM. The interface of libwarble.so; it
// names no toolkit type, so toolkit-free code may hold a CWave.
//
// Names cross the library boundary as std::string holding UTF-8 bytes.
// Operations report success as 1 and failure as 0.
//
// Sound memory is shared, not copied, by copies of a CWave and freed when the
// last of them lets go of it. Playing is asynchronous and library-wide, as
// one sound at a time: a new Play replaces the sound playing, Stop and Close
// end it, whichever CWave started it.

#include "warble/WarbleExport.h"
#include "warble/WaveFormat.h"

#include <cstddef>
#include <memory>
#include <string>

class WaveRecorder;

class WARBLE_API CWave {
public:
    CWave();
    CWave(const CWave&);
    CWave& operator=(const CWave&);
    virtual ~CWave();   // Close

    // Number of sound output devices (0 without a running application).
    static int GetDevices();
    // ".wav" 0, ".au" 1, ".gsm" 2, else 3; the ending in any case.
    static SRCTYPE GetFileType(const std::string& name);

    // An empty name asks the user with AudioFileOpen first.
    int Open(const std::string& name);
    int LoadFromDisk(const std::string& name);
    // A WAV image from the Qt resource `name` (":/..."); `instance` is unused.
    int LoadFromRes(const std::string& name, void* instance = nullptr);
    void Close();

    // Plays asynchronously, looping when `loop` is non-zero. 0 when nothing is
    // loaded, the sound cannot be decoded or there is no output device.
    int Play(int loop);
    void Stop();

    // Records from the default input until Save (or Stop, Play, Close).
    int Record();
    int Save(const std::string& name);

    // Writes the sound as WAV or GSM, chosen by the ending of `name`; an
    // empty name asks with a save dialog.
    int SaveAs(const std::string& name);

    // Synchronous playing of a file or a Qt resource; 1 when it was played.
    static int PlayFromDisk(const std::string& name);
    static int PlayFromRes(const std::string& name, void* instance = nullptr);

    // Read-only views of the state.
    SRCTYPE SourceType() const { return m_srcType; }
    int IsLoaded() const { return m_loaded; }
    int IsWavReady() const { return m_wavReady; }
    int IsRecording() const { return m_recording; }
    unsigned FileLength() const { return m_fileLength; }
    int ConvertedSize() const { return m_convertedSize; }

private:
    static unsigned char* AllocMem(std::size_t n);
    static void FreeMem(unsigned char* p);
    int GSM2WAV();
    int WAV2GSM();
    int WAV49GSM();
    int AU2WAV();
    static std::size_t SetSamplingRate8000(long rate, std::size_t frames, int blockAlign,
                                           const unsigned char* src, unsigned char* dst);
    static std::size_t SetMono(std::size_t frames, int blockAlign, unsigned char* buffer);

    // Bytes of the RIFF image in m_wavData: the file for a WAV source, the
    // converted image otherwise.
    WARBLE_LOCAL std::size_t WavSize() const;
    WARBLE_LOCAL warble::WaveInfo WavHeader() const;
    WARBLE_LOCAL void Adopt(std::shared_ptr<unsigned char>& slot, warble::Bytes&& bytes);
    WARBLE_LOCAL int PlayRecording();

    SRCTYPE m_srcType = SRC_NONE;
    unsigned m_fileLength = 0;
    int m_wavReady = 0;
    int m_convertedSize = 0;
    int m_storage = 0;       // 0 none, 1 loaded from disk (ours), 2 a resource
    int m_recording = 0;
    int m_loaded = 0;
    std::shared_ptr<unsigned char> m_wavData;   // RIFF WAVE image
    std::shared_ptr<unsigned char> m_srcData;   // raw GSM or AU bytes, or a GSM product
    std::shared_ptr<WaveRecorder> m_device;     // the open recording device
};

// The library-wide GSM 06.10 codec state: GSMcreate once, any number of
// GSMencode / GSMdecode, then GSMdestroy. Not for two threads at once.
struct gsm_state;
extern "C" {
WARBLE_API gsm_state* GSMcreate();
// 160 samples -> one 33-byte frame. Does nothing without a state.
WARBLE_API void GSMencode(short* samples, unsigned char* frame);
// One 33-byte frame -> 160 samples; 0, or -1 for a bad frame or no state.
WARBLE_API int GSMdecode(unsigned char* frame, short* samples);
WARBLE_API void GSMdestroy();
// Two standard frames (66 bytes) <-> one WAV #49 block (65 bytes), repacking
// only; frames written by WAV2GSM carry the signature 0xD.
WARBLE_API void GSM2WAV(const unsigned char* pair, unsigned char* block);
WARBLE_API void WAV2GSM(const unsigned char* block, unsigned char* pair);
}
