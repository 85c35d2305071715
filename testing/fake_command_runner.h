#pragma once
// A CommandRunner for tests: records each command text and runs the
// handler registered for it, so that a test can make a command leave
// files behind (e.g. the listing in a FakeFiles), fail, or end by a signal.

#include <cstdint>
#include <functional>
#include <vector>

#include "kavrin/platform/command_runner.h"

namespace kavrin {

class FakeCommandRunner : public CommandRunner {
 public:
  using Handler = std::function<void(const Text& command)>;

  CommandEnd Start(const Text& text) override;

  // Runs handler for every command that begins with prefix; the latest
  // registered match wins. A handler may throw DosError to fail the start.
  void On(const Text& prefix, Handler handler);
  // A start of a command beginning with prefix throws DosError(code); the
  // command is still recorded.
  void FailOn(const Text& prefix, uint16_t code);
  // A command beginning with prefix ends by the signal, having done nothing.
  void EndBySignal(const Text& prefix, int signal);

  const std::vector<Text>& commands() const { return commands_; }

 private:
  struct Rule {
    Text prefix;
    Handler handler;
    CommandEnd end;
  };
  std::vector<Rule> rules_;
  std::vector<Text> commands_;
};

}  // namespace kavrin
