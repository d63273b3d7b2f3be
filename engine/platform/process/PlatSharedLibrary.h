#pragma once
// Shared libraries opened at run time: a library the program can do without (the system's OpenAL
// library, say) is looked for when it is wanted instead of being linked.
#include <string>

// The library of that file name (looked up the system's usual way), or none; error, when given,
// says why not.
void* PlatLibraryOpen(const char* fileName, std::string* error);
// Whether the library of that file name is in the process already (linked or opened); never
// opens it.
bool PlatLibraryIsLoaded(const char* fileName);
// The exported symbol of that name, or none.
void* PlatLibrarySymbol(void* library, const char* name);
// Lets the library go; none does nothing.
void PlatLibraryClose(void* library);
