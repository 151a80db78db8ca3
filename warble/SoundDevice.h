#pragma once
// Inside libwarble.so only: the sound devices behind CWave, met with Qt
// Multimedia. One library-wide output plays one sound at a time; a
// WaveRecorder is one open input.

#include "warble/WaveFormat.h"

#include <QAudioFormat>
#include <QBuffer>
#include <QByteArray>

#include <memory>

#include <QAudioSource>

namespace warble {

// Starts `pcm` on the default output, replacing whatever plays. 1 when it
// started; 0 without an application, a device or a decodable format.
int PlayPcm(const PcmSound& pcm, bool loop);
// The same, returning only when the sound has ended.
int PlayPcmAndWait(const PcmSound& pcm);
void StopSound();
int OutputDeviceCount();

// The wait cursor, shown while it lives when there is a GUI.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_shown = false;
};

// A message box with the library's caption, or standard error without a GUI.
void ShowLibraryMessage(const char* text);

} // namespace warble

class WaveRecorder {
public:
    WaveRecorder() = default;
    ~WaveRecorder();
    WaveRecorder(const WaveRecorder&) = delete;
    WaveRecorder& operator=(const WaveRecorder&) = delete;

    // Opens the default input and starts recording; false without a device.
    bool Start();
    void Stop();
    // What was recorded so far as 8- or 16-bit PCM.
    warble::PcmSound Recorded() const;

private:
    std::unique_ptr<QAudioSource> m_source;
    QByteArray m_data;
    QBuffer m_buffer;
    QAudioFormat m_format;
};
