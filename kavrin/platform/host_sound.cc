#include "kavrin/platform/host_sound.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "dos/dos_error.h"
#include "dos/spawn.h"

extern char** environ;

namespace kavrin {

namespace {

}  // namespace

HostSound::~HostSound() {
  if (tones_fd_ < 0) return;
  close(tones_fd_);
  (void)WaitForChild(player_);
}

// libasound stays out of kavrin, which a run that goes well then starts
// without any loading: the player is a program of its own. Its own process
// group keeps it out of the wait for what a command left behind.
void HostSound::StartPlayer() {
  if (player_path_.empty()) return;
  int tones[2], answer[2];
  if (pipe2(tones, O_CLOEXEC) != 0) return;
  if (pipe2(answer, O_CLOEXEC) != 0) {
    close(tones[0]);
    close(tones[1]);
    return;
  }
  SpawnOptions options;
  options.own_process_group = true;
  options.fds[0] = tones[0];
  options.fds[1] = answer[1];
  char* argv[] = {const_cast<char*>(player_path_.c_str()), nullptr};
  pid_t pid;
  const bool started = SpawnProgram(&pid, player_path_.c_str(), argv, environ, options) == 0;
  close(tones[0]);
  close(answer[1]);
  char opened = 0;
  const bool playing =
      started && TEMP_FAILURE_RETRY(read(answer[0], &opened, 1)) == 1 && opened == '1';
  close(answer[0]);
  if (!playing) {
    close(tones[1]);
    if (started) (void)WaitForChild(pid);
    return;
  }
  // A full pipe drops the tone rather than hold up the run.
  fcntl(tones[1], F_SETFL, O_NONBLOCK);
  tones_fd_ = tones[1];
  player_ = pid;
}

void HostSound::Tone(int hertz, int ticks) {
  if (hertz < 37 || hertz > 32767 || ticks < 0 || ticks > 65535) {
    ThrowDos(dos::kIllegalFunctionCall);
  }
  if (ticks == 0) return;
  if (!tried_device_) {
    tried_device_ = true;
    StartPlayer();
  }
  if (tones_fd_ >= 0) {
    const int32_t tone[2] = {hertz, ticks};
    ssize_t ignored = write(tones_fd_, tone, sizeof tone);
    (void)ignored;
  } else if (!rang_since_pause_) {
    RingBell();
    rang_since_pause_ = true;
  }
}

void HostSound::Pause(int seconds) {
  rang_since_pause_ = false;
  pause_.Pause(seconds);
}

// No controlling terminal, no bell: nothing else may carry it.
void HostSound::RingBell() {
  const int fd = open(bell_path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_APPEND);
  if (fd < 0) return;
  ssize_t ignored = write(fd, "\a", 1);
  (void)ignored;
  close(fd);
}

}  // namespace kavrin
