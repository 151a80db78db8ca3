// Playing and recording through Qt Multimedia. The sink pulls PCM from a
// small reader that wraps around when looping; with no output device nothing
// plays and the caller gets 0.
#include "warble/SoundDevice.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioSink>
#include <QAudioSource>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace warble {

namespace {

// Serves one PCM buffer to the sink, from the start again when looping.
class PcmReader : public QIODevice {
public:
    // Takes over the PCM buffer; reading starts at offset 0 and only ever moves forward.
    PcmReader(QByteArray data, bool loop) : m_data(std::move(data)), m_loop(loop) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // When looping with data, the whole buffer counts as available, so the sink never sees an
        // end. Otherwise only the rest from m_pos counts: 1000 bytes at position 600 gives 400.
        return (m_loop && !m_data.isEmpty() ? m_data.size() : m_data.size() - m_pos) +
               QIODevice::bytesAvailable();
    }

protected:
    // Fills up to max bytes and wraps to the start when looping. With 1000 bytes at position 900
    // and max 300, it copies 100, wraps, copies 200 and returns 300. Without looping it returns
    // 100, then 0, and the sink goes idle. Empty data returns 0 at once even when looping, so the
    // loop cannot spin.
    qint64 readData(char* out, qint64 max) override
    {
        qint64 done = 0;
        while (done < max && !m_data.isEmpty()) {
            if (m_pos == m_data.size()) {
                if (!m_loop)
                    break;
                m_pos = 0;
            }
            const qint64 n = std::min<qint64>(max - done, m_data.size() - m_pos);
            std::memcpy(out + done, m_data.constData() + m_pos, size_t(n));
            done += n;
            m_pos += n;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
    bool m_loop;
};

// The one output of the library.
class Output : public QObject {
public:
    // Stops the previous sound first, so one sink and one reader exist at a time. A bits value of
    // 8 means unsigned 8-bit samples; any other value is played as signed 16-bit.
    int Start(const PcmSound& pcm, bool loop)
    {
        Stop();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || pcm.rate <= 0 || pcm.channels <= 0)
            return 0;
        QAudioFormat format;
        format.setSampleRate(int(pcm.rate));
        format.setChannelCount(pcm.channels);
        format.setSampleFormat(pcm.bits == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
        // The reader holds its own QByteArray copy of the samples, so the caller's PcmSound may go
        // away while the sound plays.
        m_reader = std::make_unique<PcmReader>(
            QByteArray(reinterpret_cast<const char*>(pcm.data.data()), qsizetype(pcm.data.size())),
            loop);
        m_reader->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(device, format);
        // Stop is queued rather than called here, so the sink is not destroyed inside its own
        // signal. Idle() is checked again because a Start in between may have put in a sink that
        // is now active.
        QObject::connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State s) {
            if (s == QAudio::IdleState)   // played to the end: release the device later
                QMetaObject::invokeMethod(this, [this] { if (Idle()) Stop(); }, Qt::QueuedConnection);
        });
        m_sink->start(m_reader.get());
        // A sink that fails to start is released at once, and the caller gets 0.
        if (m_sink->error() != QAudio::NoError) {
            Stop();
            return 0;
        }
        return 1;
    }
    // The sink goes before the reader it pulls from, so it never reads from a destroyed device.
    // Calling this twice does no harm.
    void Stop()
    {
        if (m_sink)
            m_sink->stop();
        m_sink.reset();
        m_reader.reset();
    }
    // With no sink there is nothing to wait for, so that counts as idle as well.
    bool Idle() const { return !m_sink || m_sink->state() == QAudio::IdleState ||
                               m_sink->state() == QAudio::StoppedState; }
    // The pointer lasts only until the next Start or Stop.
    QAudioSink* Sink() const { return m_sink.get(); }

private:
    std::unique_ptr<PcmReader> m_reader;
    std::unique_ptr<QAudioSink> m_sink;
};

// Created lazily by TheOutput and shared by every CWave, so starting any sound replaces any other.
Output* g_output = nullptr;

// Returns null without a QCoreApplication. The post routine deletes the output when the
// application is destroyed and clears the pointer, so a later application gets a new one.
Output* TheOutput()
{
    if (!QCoreApplication::instance())
        return nullptr;
    if (!g_output) {
        g_output = new Output;
        qAddPostRoutine([] { delete g_output; g_output = nullptr; });
    }
    return g_output;
}

} // namespace

int PlayPcm(const PcmSound& pcm, bool loop)
{
    Output* out = TheOutput();
    return out ? out->Start(pcm, loop) : 0;
}

// Runs a local event loop until the sink leaves ActiveState, or until a timer ends it. The timer
// is the sound's length plus 2 s, capped at a day. For example, 8000 Hz mono 16-bit gives 16000
// bytes/s, so 48000 bytes last 3000 ms and the timer is 5000 ms. A zero byte rate gives 2000 ms.
int PlayPcmAndWait(const PcmSound& pcm)
{
    Output* out = TheOutput();
    if (!out || !out->Start(pcm, false))
        return 0;
    QEventLoop loop;
    QObject::connect(out->Sink(), &QAudioSink::stateChanged, &loop, [&loop](QAudio::State s) {
        if (s != QAudio::ActiveState)
            loop.quit();
    });
    // A device that never reports the end still lets the caller go.
    const int bytesPerSecond = int(pcm.rate) * pcm.channels * pcm.bits / 8;
    const qint64 ms = bytesPerSecond > 0 ? qint64(pcm.data.size()) * 1000 / bytesPerSecond : 0;
    QTimer::singleShot(int(std::min<qint64>(ms + 2000, 24 * 3600 * 1000)), &loop, &QEventLoop::quit);
    loop.exec();
    // The device is released and 1 returned however the wait ended.
    out->Stop();
    return 1;
}

// Never creates the output; before any playback this does nothing.
void StopSound()
{
    if (g_output)
        g_output->Stop();
}

int OutputDeviceCount()
{
    if (!QCoreApplication::instance())
        return 0;
    return int(QMediaDevices::audioOutputs().size());
}

// The cursor is set only under a QGuiApplication. m_shown lets the destructor restore only what
// was set here.
WaitCursor::WaitCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_shown = true;
    }
}

WaitCursor::~WaitCursor()
{
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}

void ShowLibraryMessage(const char* text)
{
    // A message box needs a widget application; otherwise the text goes to stderr.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::information(QApplication::activeWindow(), QCoreApplication::applicationName(),
                                 QString::fromUtf8(text));
    else
        std::fprintf(stderr, "%s\n", text);
}

} // namespace warble

WaveRecorder::~WaveRecorder()
{
    Stop();
}

// Asks for 11025 Hz mono 16-bit and falls back to the device's preferred format, which Recorded()
// converts later. m_data is cleared, so an earlier recording is lost.
bool WaveRecorder::Start()
{
    if (!QCoreApplication::instance())
        return false;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return false;
    m_format.setSampleRate(11025);
    m_format.setChannelCount(1);
    m_format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(m_format))
        m_format = device.preferredFormat();
    m_data.clear();
    m_buffer.setBuffer(&m_data);
    if (!m_buffer.open(QIODevice::WriteOnly))
        return false;
    m_source = std::make_unique<QAudioSource>(device, m_format);
    m_source->start(&m_buffer);
    // On a start error the source is dropped and the buffer closed, leaving nothing open.
    if (m_source->error() != QAudio::NoError) {
        m_source.reset();
        m_buffer.close();
        return false;
    }
    return true;
}

// The source stops before the buffer it writes into is closed. Calling this again does nothing.
void WaveRecorder::Stop()
{
    if (m_source)
        m_source->stop();
    m_source.reset();
    if (m_buffer.isOpen())
        m_buffer.close();
}

// count is the number of samples over all channels, and a partial trailing sample is dropped. With
// Float, 8000 bytes at 4 bytes per sample gives 2000 samples, or 4000 bytes of 16-bit output.
warble::PcmSound WaveRecorder::Recorded() const
{
    warble::PcmSound pcm;
    pcm.rate = m_format.sampleRate();
    pcm.channels = m_format.channelCount();
    const qsizetype bytesPerSample = m_format.bytesPerSample();
    const qsizetype count = bytesPerSample > 0 ? m_data.size() / bytesPerSample : 0;
    const char* in = m_data.constData();
    switch (m_format.sampleFormat()) {
    case QAudioFormat::UInt8:
        pcm.bits = 8;
        pcm.data.assign(in, in + count);
        break;
    case QAudioFormat::Int16:
        pcm.bits = 16;
        pcm.data.assign(in, in + count * 2);
        break;
    // Int32 and Float are both 4 bytes wide here. Int32 keeps its top 16 bits. Float is clamped to
    // [-1, 1] and scaled, so 0.5 becomes 16383 after truncation.
    default: {   // Int32 or Float: keep 16 bits
        pcm.bits = 16;
        pcm.data.resize(size_t(count) * 2);
        for (qsizetype i = 0; i < count; ++i) {
            std::int16_t s;
            if (m_format.sampleFormat() == QAudioFormat::Int32) {
                std::int32_t v;
                std::memcpy(&v, in + i * 4, 4);
                s = std::int16_t(v >> 16);
            } else {
                float v;
                std::memcpy(&v, in + i * 4, 4);
                s = std::int16_t(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
            }
            std::memcpy(pcm.data.data() + i * 2, &s, 2);
        }
        break;
    }
    }
    return pcm;
}
