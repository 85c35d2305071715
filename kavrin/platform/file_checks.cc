/*
 * Turns the codes that the pure rules compute from Examine's facts into thrown DOS errors; 0
 * throws nothing, so OpenScratch reaches Open only when the check has passed.
 */
#include "kavrin/platform/file_checks.h"

#include "dos/dos_error.h"

namespace kavrin {

void RefuseScratch(Files& files, const Text& dos_path) {
  if (const uint16_t code = ScratchRefusal(files.Examine(dos_path))) ThrowDos(code);
}

void Files::OpenScratch(const Text& dos_path, int number) {
  RefuseScratch(*this, dos_path);
  Open(dos_path, OpenMode::kInput, number);
}

FileFacts RefuseToReplace(Files& files, const Text& dos_path) {
  const FileFacts facts = files.Examine(dos_path);
  if (const uint16_t code = ReplaceRefusal(facts)) ThrowDos(code);
  return facts;
}

}  // namespace kavrin
