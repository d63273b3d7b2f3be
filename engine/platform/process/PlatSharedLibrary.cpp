#include "engine/platform/process/PlatSharedLibrary.h"

#include <dlfcn.h>

void* PlatLibraryOpen(const char* fileName, std::string* error)
{
    if (!fileName || !*fileName) {
        if (error)
            *error = "no file name";
        return nullptr;
    }
    // Symbols stay local: the library's names never stand in for anyone else's.
    void* library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library && error) {
        const char* why = dlerror();
        *error = why ? why : "not found";
    }
    return library;
}

bool PlatLibraryIsLoaded(const char* fileName)
{
    if (!fileName || !*fileName)
        return false;
    void* library = dlopen(fileName, RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return false;
    dlclose(library); // drops the reference the question took
    return true;
}

void* PlatLibrarySymbol(void* library, const char* name)
{
    if (!library || !name)
        return nullptr;
    return dlsym(library, name);
}

void PlatLibraryClose(void* library)
{
    if (library)
        dlclose(library);
}
