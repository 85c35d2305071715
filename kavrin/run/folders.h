#pragma once
// The Windows and logo folders from DOS paths, as the "/W=" and "/Z="
// words set them: kavrin-logo finds an installation the way a run does.

#include "dos/text.h"
#include "kavrin/run/run_state.h"
#include "kavrin/run/settings.h"

namespace kavrin {

// The folder a DOS path names: a "/" reads as a backslash (a Linux user
// types one; COPY would take it for a switch), and a backslash is appended
// before CollapseBackslashes, so that "C:" names the root of drive C and ""
// that of the current drive. 5 past the text limit.
Text FolderOf(const Text& dos_path, RunState& state);

// text with every run of backslashes reduced to one. A separate routine.
Text CollapseBackslashes(const Text& text, RunState& state);

// The settings whose folders two DOS paths name, upper-cased as the command
// line is; an empty path keeps the default. 5 past the text limit.
Settings SettingsForFolders(const Text& windows, const Text& logos);

}  // namespace kavrin
