/*
 * Makes the scratch folder on first use and writes inputs into it. The path string doubles as the
 * flag that the folder exists, both for later calls and for the removal at exit.
 */
#include "tests/fuzz/FuzzScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string& Folder()
{
    // Constructed before the exit handler is registered, so it is destroyed only after that
    // handler has run.
    static std::string folder;
    return folder;
}

void RemoveFolder()
{
    std::error_code ignored;
    if (!Folder().empty())
        std::filesystem::remove_all(Folder(), ignored);
}

} // namespace

const std::string& FuzzScratchFolder()
{
    if (Folder().empty()) {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        std::string pattern = (error ? std::string("/tmp") : base.string()) + "/zef_fuzz_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        Folder() = pattern + "/";
        std::atexit(&RemoveFolder);
    }
    return Folder();
}

std::string FuzzWriteScratchFile(const char* name, const void* data, size_t size)
{
    const std::string path = FuzzScratchFolder() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(static_cast<const char*>(data), std::streamsize(size));
    return path;
}
