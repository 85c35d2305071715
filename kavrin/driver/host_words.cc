/*
 * Answers the words that begin with two dashes, apart from the DOS command line. AnswerHostWords
 * finds the first such word, looks it up in a table and turns the outcome into an exit code, or
 * returns -1 to let the run go ahead. AnswerHostWordsOnStdio asks first whether there is such a
 * word and only then builds streams on the process's own descriptors.
 */
#include "kavrin/driver/host_words.h"

#include <ext/stdio_filebuf.h>
#include <unistd.h>

#include <algorithm>

#include "kavrin/version.h"

namespace kavrin {

namespace {

constexpr int kExitAnswered = 0;
constexpr int kExitUnwritten = 1;
constexpr int kExitUnknownWord = 2;

constexpr std::string_view kUsage =
    "Usage: kavrin [/W=dir] [/Z=dir] [{*}]\n"
    "       kavrin --help | --version\n"
    "\n"
    "Gives Windows 3.1 a different start-up logo on every run: takes the picture\n"
    "after the one recorded in RLE.ZIP's comment, records it and rebuilds WIN.COM\n"
    "from SYSTEM\\WIN.CNF, SYSTEM\\VGALOGO.LGO and that picture.\n"
    "\n"
    "  /W=dir  the Windows folder (default \\WINDOWS\\)\n"
    "  /Z=dir  the folder of RLE.ZIP (default \\WINDOWS\\RLE\\)\n"
    "  {*}     quiet: no banner, no notices about oversize pictures\n"
    "Folders are DOS paths; a forward slash reads as a backslash.\n"
    "\n"
    "Drives: C: is the current folder, or the host folder that DOSDRIVE_C names;\n"
    "DOSDRIVE_D=/mnt/d maps D:, and so on for any letter.\n"
    "\n"
    "More: man kavrin, and the README.\n";

void PrintUsage(std::ostream& out) { out << kUsage; }
void PrintVersion(std::ostream& out) { out << "kavrin " << kVersion << "\n"; }

struct HostWord {
  std::string_view word;
  void (*answer)(std::ostream& out);
};
// Answers just write to the stream; whether the text got out is judged in one place,
// AnswerHostWords. A word added here also needs its line in kUsage.
constexpr HostWord kHostWords[] = {
    {"--help", &PrintUsage},
    {"--version", &PrintVersion},
};

}  // namespace

int AnswerHostWords(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const std::string& arg : args) {
    // Searching back from position 0 matches at the very start only, so "/W=A--B" remains a DOS
    // word.
    if (arg.rfind("--", 0) != 0) continue;
    for (const HostWord& host_word : kHostWords) {
      if (arg != host_word.word) continue;
      host_word.answer(out);
      // Text may still sit in the buffer, and a full disk shows up only when it is written out, so
      // the flush must precede the test of the stream.
      out.flush();
      return out ? kExitAnswered : kExitUnwritten;
    }
    err << "kavrin: unknown option " << arg << "; kavrin --help shows the words\n";
    return kExitUnknownWord;
  }
  return -1;
}

int AnswerHostWordsOnStdio(const std::vector<std::string>& args) {
  const auto is_host_word = [](const std::string& arg) { return arg.starts_with("--"); };
  // This test must agree with the one in AnswerHostWords, which decides again.
  if (std::none_of(args.begin(), args.end(), is_host_word)) return -1;
  // The buffers take over the descriptors and close them when destroyed, so the caller cannot
  // print on either after an answer.
  __gnu_cxx::stdio_filebuf<char> out_buffer(STDOUT_FILENO, std::ios::out);
  __gnu_cxx::stdio_filebuf<char> err_buffer(STDERR_FILENO, std::ios::out);
  std::ostream out(&out_buffer);
  std::ostream err(&err_buffer);
  return AnswerHostWords(args, out, err);
}

}  // namespace kavrin
