/*
 * Puts gathered host facts into one line by testing causes in a fixed order and returning at the
 * first that applies: no folder for drive C:, a missing Windows piece, no logos, a listing that
 * could not be opened. Anything else falls through to the error number with its step and the
 * folders. No disk is read here, so the text is only as good as the facts passed in.
 */
#include "kavrin/failure/failure_reason.h"

#include "dos/dos_error.h"
#include "kavrin/run/run_state.h"

namespace kavrin {
namespace {

std::string DriveC(const HostFacts& facts) {
  return "drive C: is " + facts.drive_c +
         (facts.drive_c_named ? " (DOSDRIVE_C)" : " (the current folder)");
}

std::string MissingPiece(const HostFacts& facts) {
  std::string text = facts.missing_dos + " is " + facts.missing + ", which does not exist; " +
                     DriveC(facts);
  // With windows_above filled the advice names that folder; otherwise it can only describe the
  // folder to look for.
  if (!facts.windows_above.empty()) {
    text += ", but " + facts.windows_above +
            " holds the Windows folder: run kavrin there, or set DOSDRIVE_C to it";
  } else {
    text += ": run kavrin in the folder that holds the Windows folder, or set DOSDRIVE_C to it";
  }
  return text;
}

std::string Folders(const Settings& settings, const HostFacts& facts) {
  return DriveC(facts) + ", " + settings.WindowsDir + " is " + facts.windows_folder + ", " +
         settings.LogoDir + " is " + facts.logo_folder + ", the current folder " +
         facts.current_folder;
}

}  // namespace

std::string FailureReason(const ReportedFailure& failure, const Settings& settings,
                          const HostFacts& facts) {
  // Comes before the missing piece, so an absent folder for C: is what gets reported even when
  // facts.missing is filled too.
  if (!facts.drive_c_exists) {
    return DriveC(facts) + ", which does not exist: set DOSDRIVE_C to the folder that holds " +
           settings.WindowsDir;
  }
  if (!facts.missing.empty()) return MissingPiece(facts);
  if (failure.no_logos) {
    return "no logo was listed from " + settings.LogoDir + "RLE.ZIP (" + facts.logo_folder +
           "/RLE.ZIP): it holds none a run takes, or the listing could not be written (the"
           " messages above say so); kavrin-logo list shows what it holds";
  }
  // Code and step must both match: the same code from another step falls through to the general
  // text below.
  if (failure.code == dos::kFileNotFound && failure.step == step::kOpenListing) {
    if (!facts.current_folder_refusal.empty()) {
      return "the listing TEMP.$$$ cannot be written in " + facts.current_folder + ": " +
             facts.current_folder_refusal + "; run kavrin from a folder you may write";
    }
    return "the listing TEMP.$$$ was not written in " + facts.current_folder +
           ": the interpreter or the archive tools did not run (their messages are above)";
  }
  std::string text = "error " + std::to_string(failure.code) + " (" +
                     DosErrorName(failure.code) + ") at step " + std::to_string(failure.step);
  // An empty refusal adds nothing, so the step number is then followed directly by the folders.
  if (!facts.refusal.empty()) text += ": " + facts.refusal;
  return text + "; " + Folders(settings, facts);
}

}  // namespace kavrin
