// kavrin-tone: kavrin's tones on ALSA's default device. Says on stdout
// whether the device opened ('1' or '0'), then plays the tones that come on
// stdin (two 32-bit numbers each, hertz and clock ticks) back to back until
// stdin ends, and what is still queued then for at most about 3 seconds.
#include <unistd.h>

#include <cstdint>

#include "kavrin/platform/tone_player.h"

int main() {
  const std::unique_ptr<kavrin::TonePlayer> player = kavrin::TonePlayer::OpenDefault();
  const char opened = player ? '1' : '0';
  if (write(STDOUT_FILENO, &opened, 1) != 1 || !player) return 1;
  close(STDOUT_FILENO);
  int32_t tone[2];
  size_t have = 0;
  for (ssize_t n; (n = read(STDIN_FILENO, reinterpret_cast<char*>(tone) + have,
                            sizeof tone - have)) > 0;) {
    have += static_cast<size_t>(n);
    if (have < sizeof tone) continue;
    player->Enqueue(tone[0], tone[1]);
    have = 0;
  }
  return 0;
}
