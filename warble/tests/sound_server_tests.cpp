// Playing and recording through a real sound server: the test starts its own
// PulseAudio (no default configuration, one null sink, a socket in a private
// folder) before the application connects. What the library plays is read
// back from the null sink's monitor with parec; what pacat plays into the
// sink is what recording must capture.
#include "warble/Wave.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using fixtures::Bytes;
using fixtures::ReadFile;
using fixtures::WriteFile;

namespace {

constexpr const char* kSink = "vesper";

// A child process, ended with SIGTERM and reaped when it goes.
class Child {
public:
    // `in` and `out` redirect standard input and output ("" keeps them).
    bool Start(std::vector<std::string> argv, const std::string& in = "", const std::string& out = "")
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!in.empty())
            posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        if (!out.empty())
            posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        const bool ok = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!ok)
            m_pid = -1;
        return ok;
    }
    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    ~Child() { Stop(); }

private:
    pid_t m_pid = -1;
};

int Run(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The server of this test run, and parec writing everything the sink plays
// to one file from the start: a client asking for a short latency keeps the
// null sink from rendering seconds ahead.
struct Server {
    std::string dir;
    Child daemon;
    Child monitor;
    bool up = false;
    std::string Heard() const { return dir + "/heard.raw"; }
};
Server* g_server = nullptr;

bool StartServer(Server& s)
{
    // The temporary folder of the run, unless its path is too long for the
    // server's socket name (108 bytes in all).
    std::string base = std::filesystem::temp_directory_path().string();
    if (base.size() > 60)
        base = "/tmp";
    std::string pattern = base + "/vesper-pulse-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return false;
    s.dir = pattern;
    std::filesystem::create_directories(s.dir + "/home");
    // Everything the daemon and its clients keep goes into the folder.
    setenv("HOME", (s.dir + "/home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", s.dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (s.dir + "/home").c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", s.dir.c_str(), 1);
    setenv("PULSE_STATE_PATH", (s.dir + "/home").c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + s.dir + "/native").c_str(), 1);
    if (!s.daemon.Start({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                         "--disable-shm=yes", "--log-target=file:" + s.dir + "/log",
                         std::string("--load=module-null-sink sink_name=") + kSink,
                         // Qt lists no monitor as an input: the monitor is
                         // offered again as a source of its own.
                         std::string("--load=module-remap-source source_name=vesper_input master=") + kSink +
                             ".monitor",
                         "--load=module-native-protocol-unix auth-anonymous=1 socket=" + s.dir + "/native"}))
        return false;
    bool ready = false;
    for (int i = 0; i < 100 && !ready; ++i) {
        ready = Run("pactl set-default-source vesper_input >/dev/null 2>&1") == 0;
        if (!ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ready || !s.monitor.Start({"parec", "--raw", std::string("--device=") + kSink + ".monitor",
                                    "--format=s16le", "--rate=8000", "--channels=1", "--latency-msec=20"},
                                   "", s.Heard()))
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));   // what was rendered ahead drains
    return s.up = true;
}

// Runs the event loop for `ms` milliseconds.
void Wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<std::int16_t> Tone(double hz, long rate, double seconds)
{
    std::vector<std::int16_t> s(std::size_t(rate * seconds));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::int16_t(10000 * std::sin(2 * M_PI * hz * double(i) / double(rate)));
    return s;
}

// How much of the energy of `s` lies at `hz` (1 for a pure tone there, near
// 0 for another tone), by the Goertzel filter.
double ShareAt(const std::int16_t* s, std::size_t n, double hz, long rate)
{
    const double w = 2 * M_PI * hz / double(rate), c = 2 * std::cos(w);
    double s1 = 0, s2 = 0, energy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s0 = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += double(s[i]) * s[i];
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return energy > 0 ? power / (energy * double(n) / 2) : 0;
}

// The sound in 100 ms pieces: how long it was loud (RMS over 1000), and the
// mean share at `hz` over the loud pieces.
struct Heard {
    double loudSeconds = 0;
    double share = 0;
    double quietAtEnd = 0;   // seconds since the last loud piece
};
Heard Listen(const std::vector<std::int16_t>& s, double hz, long rate)
{
    const std::size_t piece = std::size_t(rate / 10);
    Heard h;
    int loud = 0;
    for (std::size_t at = 0; at + piece <= s.size(); at += piece) {
        double e = 0;
        for (std::size_t i = at; i < at + piece; ++i)
            e += double(s[i]) * s[i];
        if (std::sqrt(e / double(piece)) < 1000) {
            h.quietAtEnd += 0.1;
            continue;
        }
        h.quietAtEnd = 0;
        ++loud;
        h.share += ShareAt(s.data() + at, piece, hz, rate);
    }
    h.loudSeconds = loud / 10.0;
    h.share = loud ? h.share / loud : 0;
    return h;
}

std::vector<std::int16_t> Samples(const Bytes& raw, std::size_t from = 0)
{
    std::vector<std::int16_t> s(raw.size() > from ? (raw.size() - from) / 2 : 0);
    if (!s.empty())
        std::memcpy(s.data(), raw.data() + from, s.size() * 2);
    return s;
}

// Mu-law bytes for linear samples: the nearest entry of the library's table.
Bytes MuLaw(const std::vector<std::int16_t>& linear)
{
    Bytes out;
    for (std::int16_t x : linear) {
        int best = 0;
        for (int i = 1; i < 256; ++i)
            if (std::abs(warble::kMuLaw[std::size_t(i)] - x) < std::abs(warble::kMuLaw[std::size_t(best)] - x))
                best = i;
        out.push_back(std::uint8_t(best));
    }
    return out;
}

Bytes Gsm(const std::vector<std::int16_t>& linear)
{
    Bytes out;
    GSMcreate();
    for (std::size_t f = 0; f + 160 <= linear.size(); f += 160) {
        std::vector<short> block(linear.begin() + long(f), linear.begin() + long(f) + 160);
        unsigned char frame[33];
        GSMencode(block.data(), frame);
        out.insert(out.end(), frame, frame + 33);
    }
    GSMdestroy();
    return out;
}

// Runs the event loop until what the sink played since byte `from` of the
// monitor's file satisfies `enough`, for at most ten seconds (a busy machine
// may start a sound late).
template <typename Enough>
void WaitUntilHeard(std::size_t from, Enough enough)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && !enough(Listen(Samples(ReadFile(g_server->Heard()), from), 0, 8000)))
        Wait(100);
}

class SoundServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!g_server || !g_server->up)
            GTEST_SKIP() << "no PulseAudio to start (pulseaudio and pulseaudio-utils)";
        ASSERT_GT(CWave::GetDevices(), 0);
    }
    std::string Path(const std::string& name) const { return g_server->dir + "/" + name; }
};

} // namespace

TEST_F(SoundServerTest, PlayingDeliversTheSamplesToTheSink)
{
    const struct { const char* name; Bytes bytes; double hz; bool wait; } cases[] = {
        {"tone.wav", fixtures::Pcm16Wav(Tone(440, 8000, 1.0), 1, 8000), 440, false},
        {"tone.au", fixtures::Au(MuLaw(Tone(660, 8000, 1.0))), 660, false},
        {"tone.gsm", Gsm(Tone(880, 8000, 1.0)), 880, true},
    };
    for (const auto& c : cases) {
        const std::string file = Path(c.name);
        WriteFile(file, c.bytes);
        const std::size_t from = ReadFile(g_server->Heard()).size() & ~std::size_t(1);
        CWave w;
        if (c.wait) {
            EXPECT_EQ(CWave::PlayFromDisk(file), 1) << c.name;
        } else {
            ASSERT_EQ(w.Open(file), 1) << c.name;
            EXPECT_EQ(w.Play(0), 1) << c.name;
        }
        WaitUntilHeard(from, [](const Heard& h) { return h.loudSeconds >= 0.8 && h.quietAtEnd >= 0.3; });
        const std::vector<std::int16_t> heard = Samples(ReadFile(g_server->Heard()), from);
        const Heard tone = Listen(heard, c.hz, 8000);
        EXPECT_GE(tone.loudSeconds, 0.8) << c.name << ": the second of tone reached the sink";
        EXPECT_LE(tone.loudSeconds, 1.1) << c.name;
        EXPECT_GT(tone.share, 0.8) << c.name << " at " << c.hz << " Hz";
        for (const auto& other : cases) {
            if (other.hz == c.hz)
                continue;
            EXPECT_LT(Listen(heard, other.hz, 8000).share, 0.05) << c.name << " at " << other.hz << " Hz";
        }
    }
}

TEST_F(SoundServerTest, RecordingTwoSecondsKeepsWhatWasPlayed)
{
    const std::vector<std::int16_t> tone = Tone(500, 8000, 5.0);
    const std::string raw = Path("played.raw");
    WriteFile(raw, Bytes(reinterpret_cast<const std::uint8_t*>(tone.data()),
                         reinterpret_cast<const std::uint8_t*>(tone.data() + tone.size())));
    Child player;
    ASSERT_TRUE(player.Start({"pacat", "--raw", std::string("--device=") + kSink, "--format=s16le",
                              "--rate=8000", "--channels=1"}, raw));
    // Recording starts once the tone is playing.
    WaitUntilHeard(ReadFile(g_server->Heard()).size() & ~std::size_t(1),
                   [](const Heard& h) { return h.loudSeconds >= 0.2; });
    CWave rec;
    QElapsedTimer recording;
    recording.start();
    ASSERT_EQ(rec.Record(), 1);
    EXPECT_EQ(rec.IsRecording(), 1);
    Wait(2000);
    const std::string saved = Path("recorded.wav");
    ASSERT_EQ(rec.Save(saved), 1);
    const double elapsed = double(recording.elapsed()) / 1000;
    player.Stop();

    EXPECT_EQ(rec.IsRecording(), 0);
    EXPECT_EQ(rec.SourceType(), SRC_WAV) << "loaded from the saved file";
    const Bytes wav = ReadFile(saved);
    ASSERT_GE(wav.size(), 44u);
    auto le16 = [&](std::size_t at) { return wav[at] | wav[at + 1] << 8; };
    auto le32 = [&](std::size_t at) { return std::uint32_t(le16(at)) | std::uint32_t(le16(at + 2)) << 16; };
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(le16(20), 1) << "PCM";
    EXPECT_EQ(le16(22), 1) << "mono";
    EXPECT_EQ(le32(24), 11025u);
    EXPECT_EQ(le16(34), 16) << "bits";
    const double seconds = double(le32(40)) / (11025 * 2);
    EXPECT_GT(seconds, 1.5) << "recorded for " << elapsed << " s";
    EXPECT_LT(seconds, elapsed + 0.2);
    const Heard heard = Listen(Samples(wav, 44), 500, 11025);
    EXPECT_GT(heard.loudSeconds, seconds - 0.3) << "the tone all through";
    EXPECT_GT(heard.share, 0.8);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The server comes first: the application's sound backend connects once.
    Server server;
    g_server = &server;
    StartServer(server);
    int status = 0;
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    server.monitor.Stop();
    server.daemon.Stop();
    if (!server.dir.empty())
        std::filesystem::remove_all(server.dir);
    return status;
}
