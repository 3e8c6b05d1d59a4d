// The process's arguments and standard streams as the rest of the program
// expects them: UTF-8 text in, UTF-8 text out, whatever the system's own
// encoding of either is.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The arguments, the program name first, as UTF-8. On Windows they are read
// from the wide command line, so that no character is lost to the ANSI code
// page; elsewhere they are argv as given.
std::vector<std::string> ProcessArguments(int argc, char** argv);

// Makes the standard streams carry the program's bytes unchanged: no line
// end translation, and on a Windows console UTF-8 text shown as such
// (written as wide characters) rather than read in the console's code page,
// and colour escapes shown as the console's colours.
// Called once at the start, before anything is written.
void PrepareStandardStreams();

}  // namespace platform
