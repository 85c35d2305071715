#include "kavrin/platform/host_sound.h"
#include "kavrin/platform/tone_player.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dos/dos_error.h"
#include "testing/temp_folder.h"

namespace kavrin {
namespace {

namespace fs = std::filesystem;

// libasound reads ALSA_CONFIG_PATH once per process: each case runs in a
// child of its own, with stderr in a file so that any print shows.
class HostSoundTest : public ::testing::Test {
 protected:
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Runs body with the given ALSA configuration; the child's exit code.
  int InChild(const std::string& alsa_config, const std::function<void(HostSound&)>& body,
              const std::string& player = KAVRIN_TONE_PROGRAM) {
    std::ofstream(dir_ / "asound.conf") << alsa_config;
    std::ofstream(dir_ / "bell.txt");  // stands in for the terminal
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("ALSA_CONFIG_PATH", (dir_ / "asound.conf").c_str(), 1);
      const int err = open((dir_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, STDERR_FILENO);
      const int no_terminal = open("/dev/null", O_RDONLY);
      {
        HostSound sound(no_terminal, player, (dir_ / "bell.txt").string());
        body(sound);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TempFolder temp_;
  fs::path dir_{temp_.path()};
};

// Stretches of equal sign in the captured samples.
std::vector<int> RunLengths(const std::vector<int16_t>& samples) {
  std::vector<int> runs;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (i == 0 || (samples[i] < 0) != (samples[i - 1] < 0)) {
      runs.push_back(0);
    }
    ++runs.back();
  }
  return runs;
}

struct Measured {
  double hertz;
  int samples;
};

// Half periods of 250 Hz last about 88 samples, of 100 Hz about 220: the
// tone changes where the runs get long.
std::vector<Measured> SplitTones(const std::vector<int16_t>& samples) {
  std::vector<Measured> tones;
  int count = 0;
  int halves = 0;
  bool long_runs = false;
  for (int run : RunLengths(samples)) {
    const bool is_long = run > 150;
    if (halves > 0 && is_long != long_runs) {
      tones.push_back({halves / 2.0 * kToneSampleRate / count, count});
      count = halves = 0;
    }
    long_runs = is_long;
    count += run;
    ++halves;
  }
  if (halves > 0) tones.push_back({halves / 2.0 * kToneSampleRate / count, count});
  return tones;
}

TEST_F(HostSoundTest, TonesReachTheDeviceWithTheirFrequencyAndLength) {
  const std::string capture = (dir_ / "tones.raw").string();
  const std::string config =
      "pcm.!default {\n"
      "  type file\n"
      "  slave.pcm { type null }\n"
      "  file \"" + capture + "\"\n"
      "  format \"raw\"\n"
      "}\n";
  ASSERT_EQ(InChild(config, [](HostSound& sound) {
              sound.Tone(250, 2);
              sound.Tone(100, 4);
            }),
            0);
  const std::string raw = Read("tones.raw");
  std::vector<int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);

  // 2 and 4 ticks of 1/18.2 s: about 4846 and 9692 samples at 44.1 kHz.
  const std::vector<Measured> tones = SplitTones(samples);
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_NEAR(tones[0].hertz, 250, 250 * 0.03);
  EXPECT_NEAR(tones[0].samples, 4846, 4846 * 0.03);
  EXPECT_NEAR(tones[1].hertz, 100, 100 * 0.03);
  EXPECT_NEAR(tones[1].samples, 9692, 9692 * 0.03);
  EXPECT_EQ(Read("bell.txt"), "");
  EXPECT_EQ(Read("stderr.txt"), "");
}

// The alert's shape: tones, pause, tones. Without a device, or without the
// program that plays them, each group of tones rings one bell, and
// libasound says nothing.
TEST_F(HostSoundTest, WithoutADeviceEachGroupOfTonesRingsOneBell) {
  const std::string players[] = {KAVRIN_TONE_PROGRAM, (dir_ / "missing").string(), ""};
  for (const std::string& player : players) {
    SCOPED_TRACE(player);
    ASSERT_EQ(InChild("", [](HostSound& sound) {
                sound.Tone(250, 2);
                sound.Tone(100, 4);
                sound.Pause(0);
                sound.Tone(250, 2);
                sound.Tone(100, 4);
              }, player),
              0);
    EXPECT_EQ(Read("bell.txt"), "\a\a");
    EXPECT_EQ(Read("stderr.txt"), "");
  }
}

TEST(HostSoundSamplesTest, TicksBecomeTheNearestWholeNumberOfSamples) {
  for (auto [ticks, samples] : {std::pair{0, 0}, std::pair{1, 2423}, std::pair{2, 4846},
                                std::pair{4, 9692}, std::pair{18, 43615}}) {
    EXPECT_EQ(SamplesForTicks(ticks, 44100), samples) << ticks << " ticks";
  }
}

// A tone longer than one chunk is made piece by piece; the pieces must join
// without a glitch and a second of it must hold exactly 2 x hertz half periods.
TEST(HostSoundSamplesTest, ASquareWaveMadeInPiecesIsTheWholeWaveWithoutDrift) {
  for (int hertz : {37, 100, 250, 440, 1000, 32767}) {
    const std::vector<int16_t> whole = SquareWave(hertz, 0, 44100, 44100);
    std::vector<int16_t> pieces;
    for (int64_t first = 0; first < 44100; first += 1000) {
      const std::vector<int16_t> piece =
          SquareWave(hertz, first, std::min<int64_t>(1000, 44100 - first), 44100);
      pieces.insert(pieces.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(pieces, whole) << hertz << " Hz";
    ASSERT_FALSE(whole.empty());
    EXPECT_GT(whole.front(), 0) << hertz << " Hz starts high";
    if (hertz * 2 <= 44100) {
      EXPECT_EQ(RunLengths(whole).size(), static_cast<size_t>(2 * hertz)) << hertz << " Hz";
    }
  }
}

TEST(HostSoundRangeTest, ToneOutsideBasicsRangeFailsWithFive) {
  HostSound sound(-1, "", "/nonexistent/bell");
  for (auto [hertz, ticks] : {std::pair{36, 1}, std::pair{32768, 1},
                              std::pair{440, -1}, std::pair{440, 65536}}) {
    try {
      sound.Tone(hertz, ticks);
      ADD_FAILURE() << hertz << " Hz " << ticks << " ticks";
    } catch (const DosError& e) {
      EXPECT_EQ(e.code(), 5);
    }
  }
}

}  // namespace
}  // namespace kavrin
