#include "engine/platform/process/PlatSharedLibrary.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>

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

namespace {

struct LoadedLibrarySearch
{
    const char* FileName;
    bool ByPath; // a name with a folder is matched whole, a bare one by the loaded file's own name
    bool Found;
};

int MatchLoadedLibrary(dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<LoadedLibrarySearch*>(data);
    const char* name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    if (!search->ByPath)
        if (const char* slash = std::strrchr(name, '/'))
            name = slash + 1;
    search->Found = std::strcmp(name, search->FileName) == 0;
    return search->Found ? 1 : 0;
}

} // namespace

bool PlatLibraryIsLoaded(const char* fileName)
{
    if (!fileName || !*fileName)
        return false;
    // The loader's own list of what is in the process: asking dlopen instead maps and unmaps the
    // system's library cache on every question, and some are asked every frame.
    LoadedLibrarySearch search{fileName, std::strchr(fileName, '/') != nullptr, false};
    (void)dl_iterate_phdr(MatchLoadedLibrary, &search);
    return search.Found;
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
