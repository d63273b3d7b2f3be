/*
 * Works out where Mesa would put its shader cache, tries that folder with a real write, and
 * switches the cache off through environment variables when the write fails.
 * PlatDisableUnwritableShaderCache ties the steps together and must run before the OpenGL driver
 * reads its environment, since a later change goes unnoticed. The trial file is removed again, but
 * folders made for it stay.
 */
#include "engine/platform/window/PlatShaderCache.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* Environment(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to an empty text counts as unset, so the search moves on to the next one.
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

bool IsTrue(const char* value)
{
    return value != nullptr && (std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0 ||
                                std::strcmp(value, "yes") == 0 || std::strcmp(value, "TRUE") == 0);
}

// Makes the folder and its parents; false with errno set when one cannot be made.
bool MakeFolders(const std::string& folder)
{
    // "/home/u/.cache" is made as "/home", "/home/u", then the whole path. Searching from index 1
    // skips the leading slash, which would otherwise give an empty first part.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // EEXIST above is also what mkdir reports for a plain file of that name, so the end result
    // must be checked to be a folder.
    struct stat info;
    if (stat(folder.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace

std::string PlatMesaShaderCacheFolder()
{
    if (IsTrue(Environment("MESA_SHADER_CACHE_DISABLE")) || IsTrue(Environment("MESA_GLSL_CACHE_DISABLE")))
        return {};
    if (const char* folder = Environment("MESA_SHADER_CACHE_DIR"))
        return folder;
    if (const char* folder = Environment("MESA_GLSL_CACHE_DIR"))
        return folder;
    if (const char* cache = Environment("XDG_CACHE_HOME"))
        return std::string(cache) + "/mesa_shader_cache";
    if (const char* home = Environment("HOME"))
        return std::string(home) + "/.cache/mesa_shader_cache";
    return {};
}

bool PlatFolderTakesWrites(const std::string& folder, std::string* reason)
{
    if (!MakeFolders(folder)) {
        *reason = std::string("the folder cannot be made (") + std::strerror(errno) + ")";
        return false;
    }
    std::string probe = folder + "/.write-probe-XXXXXX";
    const int file = mkstemp(probe.data());
    if (file < 0) {
        *reason = std::string("no file can be made in it (") + std::strerror(errno) + ")";
        return false;
    }
    // A few blocks, written through to the disk: a full disk refuses them here.
    static const char kBlock[16384] = {};
    bool written = true;
    for (size_t done = 0; written && done < sizeof kBlock;) {
        const ssize_t n = write(file, kBlock + done, sizeof kBlock - done);
        // A signal before any byte was written is no failure; the same part is tried again. Short
        // writes advance done and continue from there.
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += n > 0 ? size_t(n) : 0;
    }
    // EINVAL means the file system offers no sync for this file, which says nothing about whether
    // it takes writes.
    if (written && fsync(file) != 0 && errno != EINVAL)
        written = false;
    // Kept now because close and unlink may overwrite errno before the reason is formed.
    const int error = errno;
    close(file);
    unlink(probe.c_str());
    if (!written) {
        *reason = std::string("it takes no writes (") + std::strerror(error) + ")";
        return false;
    }
    return true;
}

std::string PlatDisableUnwritableShaderCache()
{
    const std::string folder = PlatMesaShaderCacheFolder();
    std::string reason;
    if (folder.empty() || PlatFolderTakesWrites(folder, &reason))
        return {};
    // Both names: older Mesa reads the second.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
    return "The shader cache folder " + folder + " cannot be used: " + reason + "; OpenGL runs without a shader cache";
}
