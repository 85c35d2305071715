#include "testing/fake_record.h"

namespace kavrin {

void RecordCommentsIn(FakeCommandRunner& runner, FakeFiles& files) {
  runner.On("ECHO ", [&files](const Text& command) {
    const Text pipe = " | PKZIP -Z ";
    const size_t bar = command.find(pipe);
    const Text name = command.substr(5, bar - 5);
    const Text archive = command.substr(bar + pipe.size(), command.rfind(" > nul") - bar -
                                                              pipe.size()) + ".ZIP";
    std::string end("PK\x05\x06", 4);
    end += std::string(16, '\0');
    end += static_cast<char>(name.size() & 0xFF);
    end += static_cast<char>(name.size() >> 8);
    files.AddFile(archive, files.Contents(archive) + end + std::string(name));
  });
}

}  // namespace kavrin
