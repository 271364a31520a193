// The command interpreter: as much of DOS's as starting the product needs. It runs a program or
// a batch file with its parameters; a batch file's lines name programs or further batch files,
// with %0 to %9 replaced by the batch file's name and parameters (%% by one %), and run one
// after another on the same machine, the way DOS would run them:
//
// - A name with no extension is looked for as NAME.COM, NAME.EXE (programs), then NAME.BAT in
//   the current directory. A name that is neither says "Bad command or file name" and the batch
//   goes on with its next line.
// - Naming a batch file inside a batch file hands control to it for good: the rest of the first
//   file is not run (there is no CALL).
// - The batch file is opened anew for each line and read from where the last line ended, so a
//   file that a program rewrites is read as it is then.
// - Internal commands: ECHO (ON, OFF, or a text to show), REM, GOTO label (on after the line
//   ":label", or "Label not found" and the batch ends), IF [NOT] ERRORLEVEL n command (runs the
//   command when the last program's exit status is n or more; any other IF is a "Syntax
//   error"); lines starting with ':' are labels and are skipped; '@' in front of a line keeps
//   it from being echoed. Echo starts on: each line is shown after the prompt "C:\>" before it
//   runs.
// - Output goes to the screen through the BIOS (interrupt 10h, function 0Eh).
// - Ctrl-Break, pressed at any time before a batch line is read (while a program runs, too),
//   shows "^C" and asks "Terminate batch job (Y/N)? "; Y ends the batch files, N goes on.
//
// When a program ends, what it left is given back, as DOS does at a program's end: its open
// files are closed and its memory blocks freed. Its interrupt vectors are put back as well:
// nothing here stays resident, and a program's handlers go with it.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/program.h"

namespace pc {

// A program ready to run: its entry point, and whatever keeps its code loaded while it runs.
struct LoadedProgram {
  ProgramMain main = nullptr;
  std::shared_ptr<void> keep;
};

// Finds a program by its DOS file name, in upper case with its extension ("LAUNCHER.EXE");
// nullopt when there is none.
using ProgramLoader = std::function<std::optional<LoadedProgram>(const std::string& name)>;

inline constexpr std::string_view kBadCommand = "Bad command or file name\r\n";
inline constexpr std::string_view kTerminateBatch = "Terminate batch job (Y/N)? ";

// Runs the command words[0] with the parameters words[1..] as COMMAND /C does, and returns the
// exit status of the last program run (0 when none ran), or 1 when words[0] itself names no
// program and no batch file.
int command(const ProgramLoader& programs, const std::vector<std::string>& words);

}  // namespace pc
