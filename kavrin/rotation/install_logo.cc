#include "kavrin/rotation/install_logo.h"

#include "dos/dos_error.h"
#include "kavrin/platform/command_runner.h"
#include "kavrin/platform/file_checks.h"
#include "kavrin/rotation/picture_check.h"
#include "kavrin/rotation/picture_spot.h"
#include "kavrin/rotation/recorded_comment.h"

namespace kavrin {

namespace {

const ListedMember* ListedAs(const RunState& state, const Text& name) {
  const auto found = state.Listed.find(name);
  return found == state.Listed.end() ? nullptr : &found->second;
}

// A leftover may also be a copy the user took out of the archive by hand:
// its bytes are the member's, but the user is told that it goes.
void SayRemoved(const Text& name, Printer& printer) {
  printer.PrintLine(name + " in the current directory holds the archive's own bytes -- removed");
}

// The picture the comment names, when a run was stopped between its
// extraction and its deletion. Only a catalogue entry is looked at: the
// comment is the archive's text, not a name to delete.
void RemoveLeftover(const Text& name, const RunState& state, const FileFacts& archive,
                    Files& files, Printer& printer) {
  const Text remembered = TrimSpaces(state.RememberedLogo);
  if (remembered == name) return;
  const ListedMember* member = ListedAs(state, remembered);
  if (member && LookAtPicture(remembered, member, archive, files) == PictureSpot::kLeftover) {
    SayRemoved(remembered, printer);
    files.Delete(remembered);
  }
}

}  // namespace

// The comment is written first, so that a run that fails from here on
// still moves the rotation on; but all three lines are checked before
// anything is done, as a line too long would fail every run after the
// comment had moved and leave the picture behind. The command results are
// never read, but the comment must be in the archive before the picture is
// extracted (57 otherwise), or WIN.COM would get ahead of the rotation; a
// picture that was not extracted shows up as 53 from its check. What the commands would do to the user's files without a word is
// checked before: the archive's time stamp before the comment makes it new.
void InstallLogo(const Text& name, const Settings& settings, const RunState& state,
                 Services& services, Printer& printer) {
  const Text& w = settings.WindowsDir;
  const Text& z = settings.LogoDir;
  const Text record = "ECHO " + name + " | PKZIP -Z " + z + "RLE > nul";
  const Text extract = "PKUNZIP " + z + "RLE " + name + " > nul";
  const Text rebuild = "COPY /B " + w + "system\\win.cnf+" + w + "system\\vgalogo.lgo+" + name +
                       " " + w + "WIN.COM > nul";
  for (const Text* line : {&record, &extract, &rebuild}) CheckCommandLength(*line);
  Files& files = services.files;
  RefuseToReplace(files, w + "WIN.COM");
  const FileFacts archive = RefuseToReplace(files, z + "RLE.ZIP");
  RemoveLeftover(name, state, archive, files, printer);
  const PictureSpot spot = LookAtPicture(name, ListedAs(state, name), archive, files);
  if (spot == PictureSpot::kLeftover) SayRemoved(name, printer);

  RunCommand(record, services.console, services.runner);
  CheckRecordedComment(z + "RLE.ZIP", name, files);
  if (spot == PictureSpot::kInTheWay) {
    printer.PrintLine(name + " in the current directory is in the way -- left as it is");
    ThrowDos(dos::kPathFileAccessError);
  }
  RunCommand(extract, services.console, services.runner);
  CheckPicture(name, files);
  RunCommand(rebuild, services.console, services.runner);
  files.Delete(name);
}

}  // namespace kavrin
