// Where a test finds the programs of its build and the files of its
// checkout. CMake hands a test file each path relative to the directory of
// the test program that runs it: the same text in every clone, so the file
// compiles to the same bytes wherever the checkout lies and the compiler
// cache of another clone serves it.
#pragma once

#include <filesystem>

namespace testsupport {

// The directory of the running test program (platform-specific).
std::filesystem::path TestProgramDirectory();

// `relative` joined to TestProgramDirectory(); the text stays valid for the
// whole run, so that it can go where a C string is wanted (argv, spawn).
const char* BesideTests(const char* relative);

}  // namespace testsupport
