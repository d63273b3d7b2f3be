#pragma once
// A folder of the fuzz program's own for the files a target must write (readers that take a
// path): made once under the temporary folder, and removed with what it holds when the program
// exits, so no run leaves files behind.
#include <string>

// The folder's path with a trailing '/'; the program ends (abort) when it cannot be made.
const std::string& FuzzScratchFolder();
// Writes the bytes to the named file of the folder (replacing it) and answers its path.
std::string FuzzWriteScratchFile(const char* name, const void* data, size_t size);
