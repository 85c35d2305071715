#pragma once
// Tones through kavrin-tone, and the pause; the host Sound.

#include <sys/types.h>

#include <string>

#include "kavrin/platform/host_pause.h"
#include "kavrin/platform/sound.h"

namespace kavrin {

// The tone program starts at the first tone (player_path, kavrin-tone in
// the programs' folder) and says whether the device opened; tones then go
// to it without waiting. Without a device or the program, the first tone
// after the start or after a pause rings one bell on bell_path (the
// controlling terminal, never the possibly redirected output). Destruction
// lets what is queued play out, at most about three seconds.
class HostSound : public Sound {
 public:
  explicit HostSound(int input_fd, std::string player_path, std::string bell_path = "/dev/tty")
      : pause_(input_fd), player_path_(std::move(player_path)), bell_path_(std::move(bell_path)) {}
  ~HostSound() override;
  HostSound(const HostSound&) = delete;
  HostSound& operator=(const HostSound&) = delete;

  // 5 for a frequency outside 37-32767 Hz or ticks outside 0-65535, as
  // BASIC's SOUND; 0 ticks play nothing.
  void Tone(int hertz, int ticks) override;
  void Pause(int seconds) override;

 private:
  void StartPlayer();
  void RingBell();

  HostPause pause_;
  std::string player_path_;
  std::string bell_path_;
  bool tried_device_ = false;
  bool rang_since_pause_ = false;
  int tones_fd_ = -1;  // the player's input while it plays
  pid_t player_ = -1;
};

}  // namespace kavrin
