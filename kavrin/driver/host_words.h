#pragma once
// Words that begin with two dashes are the host's, not DOS words: "--help"
// and "--version" answer and end the program before anything is touched;
// any other such word is refused. Every other word is left to the run.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kavrin {

// The exit code when the arguments (without the program name) hold a host
// word, after printing its answer on out (a refusal on err); -1 when they
// hold none and the run goes ahead. The first such word decides.
int AnswerHostWords(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same on standard output and standard error. The streams are made
// only when a word begins with two dashes: a run does not pay for their
// start-up (the C++ library's locale and standard streams).
int AnswerHostWordsOnStdio(const std::vector<std::string>& args);

}  // namespace kavrin
