#include "kavrin/platform/tone_player.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "dos/shared_library.h"

namespace kavrin {

// libasound, opened at the first tone: a run that goes well plays none
// and so never pays for loading it.
#define KAVRIN_ALSA_FUNCTIONS(F) \
  F(snd_lib_error_set_handler) F(snd_pcm_open) F(snd_pcm_nonblock) F(snd_pcm_set_params) \
  F(snd_pcm_close) F(snd_pcm_drop) F(snd_pcm_drain) F(snd_pcm_prepare) F(snd_pcm_writei) \
  F(snd_pcm_recover)
KAVRIN_LIBRARY_TABLE(Alsa, KAVRIN_ALSA_FUNCTIONS);

namespace {

constexpr int16_t kAmplitude = 8000;  // a quarter of full scale: an alert, not a blast
constexpr unsigned kLatencyMicroseconds = 100000;
constexpr int kChunkSamples = kToneSampleRate / 50;  // cut within 20 ms
constexpr auto kDrainLimit = std::chrono::seconds(3);

// libasound prints its own complaints to stderr, e.g. for a missing card;
// a missing device is an expected case here.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

int64_t SamplesForTicks(int ticks, int rate) {
  return std::llround(ticks * static_cast<double>(rate) / kClockTicksPerSecond);
}

// The half-period index is counted in whole numbers so that a long tone
// keeps its frequency exactly instead of drifting.
std::vector<int16_t> SquareWave(int hertz, int64_t first, int64_t count, int rate) {
  std::vector<int16_t> samples(count);
  for (int64_t i = 0; i < count; ++i) {
    const int64_t half_period = (first + i) * 2 * hertz / rate;
    samples[i] = half_period % 2 == 0 ? kAmplitude : -kAmplitude;
  }
  return samples;
}

namespace {

// Without the library there is no device.
const Alsa* LoadAlsa() { return BoundTable<Alsa>(KAVRIN_ALSA_SONAME); }

}  // namespace

std::unique_ptr<TonePlayer> TonePlayer::OpenDefault() {
  const Alsa* loaded = LoadAlsa();
  if (loaded == nullptr) return nullptr;
  const Alsa& alsa = *loaded;
  alsa.snd_lib_error_set_handler(QuietAlsa);
  snd_pcm_t* pcm = nullptr;
  // Non-blocking open: a device held by someone else fails instead of
  // holding up the program; the writes then block on the worker thread.
  if (alsa.snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    return nullptr;
  }
  if (alsa.snd_pcm_nonblock(pcm, 0) < 0 ||
      alsa.snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                         1, kToneSampleRate, 1, kLatencyMicroseconds) < 0) {
    alsa.snd_pcm_close(pcm);
    return nullptr;
  }
  return std::make_unique<TonePlayer>(alsa, pcm);
}

TonePlayer::TonePlayer(const Alsa& alsa, snd_pcm_t* pcm)
    : alsa_(alsa), pcm_(pcm), worker_([this] { Run(); }) {}

TonePlayer::~TonePlayer() {
  {
    std::unique_lock lock(mutex_);
    closing_ = true;
    changed_.notify_all();
    if (!changed_.wait_for(lock, kDrainLimit, [this] { return finished_; })) {
      cut_ = true;
    }
  }
  worker_.join();
  alsa_.snd_pcm_close(pcm_);
}

void TonePlayer::Enqueue(int hertz, int ticks) {
  std::lock_guard lock(mutex_);
  queue_.push_back({hertz, ticks});
  changed_.notify_all();
}

// Tones played back to back form one burst; at its end the device drains,
// so that the next burst does not start with an underrun.
void TonePlayer::Run() {
  std::unique_lock lock(mutex_);
  bool healthy = true;
  while (true) {
    changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
    if (queue_.empty()) break;
    while (!queue_.empty() && healthy && !cut_) {
      const Tone tone = queue_.front();
      queue_.pop_front();
      lock.unlock();
      healthy = Play(tone);
      lock.lock();
    }
    queue_.clear();  // after a device failure or a cut
    lock.unlock();
    if (cut_ || !healthy) {
      alsa_.snd_pcm_drop(pcm_);
    } else {
      alsa_.snd_pcm_drain(pcm_);
    }
    alsa_.snd_pcm_prepare(pcm_);
    lock.lock();
  }
  finished_ = true;
  changed_.notify_all();
}

bool TonePlayer::Play(const Tone& tone) {
  const int64_t total = SamplesForTicks(tone.ticks, kToneSampleRate);
  int64_t done = 0;
  while (done < total) {
    {
      std::lock_guard lock(mutex_);
      if (cut_) return false;
    }
    const std::vector<int16_t> chunk = SquareWave(
        tone.hertz, done, std::min<int64_t>(kChunkSamples, total - done), kToneSampleRate);
    if (!WriteChunk(chunk)) return false;
    done += static_cast<int64_t>(chunk.size());
  }
  return true;
}

// An underrun (the program kept the device waiting) is recovered from; any
// other error ends the burst.
bool TonePlayer::WriteChunk(const std::vector<int16_t>& chunk) {
  size_t done = 0;
  while (done < chunk.size()) {
    snd_pcm_sframes_t written = alsa_.snd_pcm_writei(pcm_, chunk.data() + done, chunk.size() - done);
    if (written < 0) written = alsa_.snd_pcm_recover(pcm_, static_cast<int>(written), 1);
    if (written < 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace kavrin
