// The folder a run works in, by its name in UTF-8 on every platform (on
// Windows the wide-character calls are used, so that any name works).
#ifndef LUMBRAK_DRIVER_WORKING_FOLDER_H_
#define LUMBRAK_DRIVER_WORKING_FOLDER_H_

#include <string>
#include <vector>

namespace lumbrak {

// Makes `folder` the working folder; 0, or an errno-style number.
int ChangeWorkingFolder(const std::string& folder);

// The working folder's full name as the platform's narrow calls give it
// (for the closing line); "." when it cannot be told.
std::string WorkingFolder();

// `name` as a full path, so that it still names the same file after the
// working folder changes.
std::string AbsolutePath(const std::string& name);

// Whether the program itself expands "*" and "?" in the names of exports:
// on Windows, where cmd and PowerShell hand a pattern over as it is.
bool ProgramExpandsPatterns();

// The program's arguments, argv[0] first, in UTF-8: on POSIX as given, on
// Windows from the wide command line rather than the ANSI code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_WORKING_FOLDER_H_
