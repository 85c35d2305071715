// What a run meets around it and must not be stopped or held up by: a
// console that cannot be written, an interpreter that leaves a detached
// helper behind, a Ctrl-C the moment it starts.

#include <elf.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/installation_fixture.h"
#include "testing/logo_bytes.h"

namespace kavrin::testing {
namespace {

bool Ready() {
  for (const char* name : {"kavrin", "kvcmd", "pkzip", "pkunzip"})
    if (!HaveProgram(Program(name))) return false;
  return HaveProgram("zip") && HaveProgram("unzip") && HaveProgram("python3");
}

class Surroundings : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Ready()) GTEST_SKIP() << "needs build/bin/{kavrin,kvcmd,pkzip,pkunzip}, zip, unzip, python3";
    layout = {.pictures = {{"A.RLE", LogoBytes(3000, 1)},
                           {"B.RLE", LogoBytes(4000, 2)},
                           {"C.RLE", LogoBytes(5000, 3)}},
              .comment = "A.RLE"};
    MakeInstallation(drive, layout);
    drive.Write("WINDOWS/WINCOM.SAV", layout.win_com);
  }
  std::string Zip() const { return drive.Path("WINDOWS/RLE/RLE.ZIP"); }
  // A run in the drive, the drive as its C:.
  RunOptions InDrive() const {
    RunOptions options;
    options.cwd = drive.root();
    options.env["DOSDRIVE_C"] = drive.root();
    return options;
  }

  TempDrive drive;
  InstallationLayout layout;
};

// The banner and the notices have nowhere to go, but the rotation does not
// depend on them: the picture is installed, the comment moves on, and the
// reason is told once on stderr.
TEST_F(Surroundings, AConsoleThatCannotBeWrittenDoesNotStopTheRun) {
  // A pipe whose reader has gone, made without a race: its read end is
  // closed before the program starts.
  const std::string no_reader =
      "import os, subprocess, sys\n"
      "r, w = os.pipe()\n"
      "os.close(r)\n"
      "sys.exit(subprocess.run(sys.argv[1:], stdout=w).returncode)\n";
  const struct {
    const char* what;
    std::vector<std::string> argv;
  } cases[] = {
      {"full disk", {"/bin/sh", "-c", "exec \"$0\" > /dev/full", Program("kavrin")}},
      {"reader gone", {"/usr/bin/python3", "-c", no_reader, Program("kavrin")}},
  };
  std::string comment = layout.comment;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options = InDrive();
    options.unset.push_back("COMSPEC");
    const RunResult run = kavrin::testing::Run(c.argv, options);
    const std::string installed = PictureAfter(layout, comment);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ArchiveComment(Zip()), installed);
    EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == ImageOf(layout, installed)) << "not " << installed;
    EXPECT_EQ(RunLeftovers(drive), std::vector<std::string>{});
    const std::string told = "kavrin: cannot write to standard output";
    const size_t at = run.err.find(told);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(told, at + 1), std::string::npos) << "told more than once: " << run.err;
    comment = installed;
  }
}

// A user's interpreter that starts a helper in a session of its own: the
// helper cannot write on the run's console, so the commands are over
// without it, and the run ends while it still lives.
TEST_F(Surroundings, ARunDoesNotWaitForADetachedHelperOfItsInterpreter) {
  const std::string pids = drive.Path("helpers");
  drive.Write("COMSPEC.SH",
              "#!/bin/sh\n"
              "setsid sleep 120 </dev/null >/dev/null 2>&1 &\n"
              "echo $! >> '" + pids + "'\n"
              "exec '" + Program("kvcmd") + "' \"$@\"\n");
  ASSERT_EQ(chmod(drive.Path("COMSPEC.SH").c_str(), 0755), 0);
  RunOptions options = InDrive();
  options.env["COMSPEC"] = drive.Path("COMSPEC.SH");
  // A run that waited for the helper of each command would take minutes.
  options.kill_after_seconds = 60;
  const RunResult run = kavrin::testing::Run({Program("kavrin"), "{*}"}, options);
  size_t started = 0, alive = 0;
  std::istringstream lines(drive.Read("helpers"));
  for (std::string line; std::getline(lines, line);) {
    const pid_t pid = static_cast<pid_t>(std::stol(line));
    ++started;
    if (kill(pid, 0) == 0) ++alive;
    kill(pid, SIGKILL);
  }
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(ArchiveComment(Zip()), "B.RLE");
  EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == ImageOf(layout, "B.RLE")) << "not B.RLE";
  EXPECT_GT(started, 0u);
  EXPECT_EQ(alive, started) << "helpers had ended by the run's end: the run waited for them";
}

// Whether the "SigIgn:" line of a process's status has SIGINT ignored.
bool SigintIgnoredIn(const std::string& sigign_line) {
  return (std::stoull(sigign_line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
}

// Whether a process ignores SIGINT now, as the kernel shows it.
bool IgnoresSigint(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigIgn:", 0) == 0) return SigintIgnoredIn(line);
  }
  ADD_FAILURE() << "no SigIgn line";
  return false;
}

// The first initializer of a fully static, position-dependent program:
// the first entry of its .init_array, or 0 when the file has a dynamic
// loader (PT_INTERP) or no such section.
uint64_t FirstStaticInitializer(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string elf((std::istreambuf_iterator<char>(file)), {});
  if (elf.size() < sizeof(Elf64_Ehdr)) return 0;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(elf.data());
  if (header->e_type != ET_EXEC) return 0;
  const auto* programs = reinterpret_cast<const Elf64_Phdr*>(elf.data() + header->e_phoff);
  for (int i = 0; i < header->e_phnum; ++i)
    if (programs[i].p_type == PT_INTERP) return 0;
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(elf.data() + header->e_shoff);
  const char* names = elf.data() + sections[header->e_shstrndx].sh_offset;
  for (int i = 0; i < header->e_shnum; ++i) {
    if (std::string(names + sections[i].sh_name) != ".init_array") continue;
    uint64_t first = 0;
    std::memcpy(&first, elf.data() + sections[i].sh_offset, sizeof first);
    return first;
  }
  return 0;
}

// Where the program begins once the dynamic loader has done: its entry
// point, as the kernel hands it over.
uint64_t EntryPoint(pid_t pid) {
  std::ifstream auxv("/proc/" + std::to_string(pid) + "/auxv", std::ios::binary);
  uint64_t pair[2];
  while (auxv.read(reinterpret_cast<char*>(pair), sizeof pair)) {
    if (pair[0] == AT_ENTRY) return pair[1];
  }
  return 0;
}

// Ctrl-C at the prompt as the program starts: stopped where its own code
// begins, before any initializer, the C++ library's included, and before
// main, kavrin already ignores SIGINT. Linked dynamically, that is its
// entry point (only the dynamic loader's work comes before); fully static,
// its first initializer (only the C library's own start comes before).
TEST(BreakKey, IsIgnoredWhereTheProgramsOwnCodeBegins) {
#if defined(__x86_64__)
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGINT, SIG_DFL);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    const std::string kavrin = Program("kavrin");
    execl(kavrin.c_str(), kavrin.c_str(), "--version", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << "not stopped at its start";
  const uint64_t initializer = FirstStaticInitializer(Program("kavrin"));
  const uint64_t entry = initializer != 0 ? initializer : EntryPoint(child);
  ASSERT_NE(entry, 0u);
  EXPECT_FALSE(IgnoresSigint(child)) << "started with SIGINT ignored";
  void* at = reinterpret_cast<void*>(entry);
  errno = 0;
  const long word = ptrace(PTRACE_PEEKTEXT, child, at, nullptr);
  ASSERT_EQ(errno, 0);
  const long trap = (word & ~0xFFL) | 0xCC;  // int3
  ASSERT_EQ(ptrace(PTRACE_POKETEXT, child, at, reinterpret_cast<void*>(trap)), 0);
  ASSERT_EQ(ptrace(PTRACE_CONT, child, nullptr, nullptr), 0);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP) << "never reached its entry";
  EXPECT_TRUE(IgnoresSigint(child)) << "SIGINT not yet ignored where the program begins";
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
#else
  GTEST_SKIP() << "the breakpoint is an x86-64 instruction";
#endif
}

// The commands get the break key as the run found it, however early it
// was ignored: at its default for a run started with it at its default.
TEST_F(Surroundings, CommandsGetTheBreakKeyAsTheRunFoundIt) {
  const std::string record = drive.Path("sigint");
  drive.Write("COMSPEC.SH",
              "#!/bin/sh\n"
              "grep '^SigIgn:' /proc/$$/status >> '" + record + "'\n"
              "exec '" + Program("kvcmd") + "' \"$@\"\n");
  ASSERT_EQ(chmod(drive.Path("COMSPEC.SH").c_str(), 0755), 0);
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "started with SIGINT ignored" : "started with SIGINT at its default");
    unlink(record.c_str());
    RunOptions options = InDrive();
    options.env["COMSPEC"] = drive.Path("COMSPEC.SH");
    const std::string start = ignored ? "trap '' INT; " : "trap - INT; ";
    const RunResult run = kavrin::testing::Run(
        {"/bin/sh", "-c", start + "exec \"$0\" '{*}'", Program("kavrin")}, options);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    std::istringstream lines(drive.Read("sigint"));
    int commands = 0;
    for (std::string line; std::getline(lines, line); ++commands) {
      EXPECT_EQ(SigintIgnoredIn(line), ignored) << line;
    }
    EXPECT_EQ(commands, 4);  // list, record, extract, rebuild
  }
}

}  // namespace
}  // namespace kavrin::testing
