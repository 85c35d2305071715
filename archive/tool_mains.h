#pragma once
// The archive tools' main functions. They live in the interpreter's
// executable, which is installed under their names too (see kvcmd/main.cc).

namespace kavrin {

class DosFileSystem;

// fs: the interpreter's, when it runs the tool inside its own process and
// has made its start; nullptr in a process of the tool's own.
int PkzipMain(int argc, char** argv, const DosFileSystem* fs);
int PkunzipMain(int argc, char** argv, const DosFileSystem* fs);

}  // namespace kavrin
