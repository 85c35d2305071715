#pragma once
// Tones through ALSA's default device, and the pause; the host Sound.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kavrin/platform/host_pause.h"
#include "kavrin/platform/sound.h"

typedef struct _snd_pcm snd_pcm_t;

namespace kavrin {

struct Alsa;  // libasound's functions, opened at the first tone

constexpr int kToneSampleRate = 44100;

// Pure: how many samples ticks of the PC clock last.
int64_t SamplesForTicks(int ticks, int rate);
// Pure: samples first to first + count - 1 of a square wave that starts
// high, as 16-bit values (a long tone is made piece by piece).
std::vector<int16_t> SquareWave(int hertz, int64_t first, int64_t count, int rate);

// Plays queued tones back to back on a thread of its own. Destruction lets
// what is queued play out, waiting at most about three seconds, then cuts.
class TonePlayer {
 public:
  // nullptr when the default device does not open.
  static std::unique_ptr<TonePlayer> OpenDefault();
  TonePlayer(const Alsa& alsa, snd_pcm_t* pcm);
  ~TonePlayer();
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  void Enqueue(int hertz, int ticks);

 private:
  struct Tone {
    int hertz;
    int ticks;
  };
  void Run();
  bool Play(const Tone& tone);  // false when the device failed or was cut
  bool WriteChunk(const std::vector<int16_t>& chunk);

  const Alsa& alsa_;
  snd_pcm_t* pcm_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Tone> queue_;
  bool closing_ = false;
  bool finished_ = false;
  bool cut_ = false;
  std::thread worker_;
};

// The device opens at the first tone. Without one, the first tone after the
// start or after a pause rings one bell on bell_path (the controlling
// terminal, never the possibly redirected output).
class HostSound : public Sound {
 public:
  explicit HostSound(int input_fd, std::string bell_path = "/dev/tty")
      : pause_(input_fd), bell_path_(std::move(bell_path)) {}

  // 5 for a frequency outside 37-32767 Hz or ticks outside 0-65535, as
  // BASIC's SOUND; 0 ticks play nothing.
  void Tone(int hertz, int ticks) override;
  void Pause(int seconds) override;

 private:
  void RingBell();

  HostPause pause_;
  std::string bell_path_;
  bool tried_device_ = false;
  bool rang_since_pause_ = false;
  std::unique_ptr<TonePlayer> player_;
};

}  // namespace kavrin
