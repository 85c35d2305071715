#pragma once
// Tones through ALSA's default device: what kavrin-tone plays.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

}  // namespace kavrin
