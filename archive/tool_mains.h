#pragma once
// The archive tools' main functions. They live in the interpreter's
// executable, which is installed under their names too (see kvcmd/main.cc).

namespace kavrin {

int PkzipMain(int argc, char** argv);
int PkunzipMain(int argc, char** argv);

}  // namespace kavrin
