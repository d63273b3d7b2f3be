#include "engine/platform/fs/PlatPaths.h"

#include "engine/platform/fs/PlatFolderListing.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool PlatPathExists(const char* path)
{
    struct stat st = {};
    return stat(path, &st) == 0;
}

bool PlatIsFolder(const char* path)
{
    struct stat st = {};
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool PlatRegularFileModifiedTime(const char* path, int64_t* nanoseconds)
{
    struct stat st = {};
    if (path == nullptr || nanoseconds == nullptr || lstat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *nanoseconds = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    return true;
}

bool PlatMakeFolders(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    std::string whole = path;
    for (size_t slash = whole.find('/', 1);; slash = whole.find('/', slash + 1)) {
        std::string part = slash == std::string::npos ? whole : whole.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    return PlatIsFolder(path);
}

bool PlatFindEntryIgnoringCase(const char* folder, const char* name, std::string& entry)
{
    return PlatFindInFolderListing(folder, name, entry);
}

namespace {

// The name with every link followed; false when it does not resolve.
bool RealName(const char* path, std::string& real)
{
    char* resolved = realpath(path[0] ? path : ".", nullptr);
    if (!resolved)
        return false;
    real = resolved;
    free(resolved);
    return true;
}

// The common case without following names: path is the folder's own spelling and then parts
// that are neither ".." nor links, up to the first part that does not exist. Such a path cannot
// leave the folder. Answers false when it cannot tell (a link, "..", another spelling, an
// error), and the names are then followed in full.
bool PlainNameInside(const char* folder, const char* path)
{
    const size_t n = strlen(folder);
    if (strncmp(path, folder, n) != 0)
        return false;
    const char* rest = path + n;
    if (n > 0 && folder[n - 1] != '/') {
        if (*rest != '/')
            return false;
        ++rest;
    }
    if (*rest == '\0' || *rest == '/')
        return false;
    // ".." anywhere, even below a part that does not exist yet: a writer that makes the missing
    // folders on its way would otherwise climb out through it.
    for (const char* part = rest; *part != '\0';) {
        const char* end = strchr(part, '/');
        const size_t length = end != nullptr ? size_t(end - part) : strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (end == nullptr)
            break;
        part = end + 1;
    }
    struct stat st = {};
    if (stat(n > 0 ? folder : ".", &st) != 0)
        return false;
    std::string name(path, size_t(rest - path));
    for (const char* part = rest; *part != '\0';) {
        const char* end = strchr(part, '/');
        const size_t length = end != nullptr ? size_t(end - part) : strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        name.append(part, length);
        if (lstat(name.c_str(), &st) != 0)
            return errno == ENOENT; // what would be made lands in a folder reached without links
        if (S_ISLNK(st.st_mode))
            return false;
        if (end == nullptr)
            break;
        name += '/';
        part = end + 1;
    }
    return true;
}

} // namespace

bool PlatPathStaysInside(const char* folder, const char* path)
{
    if (folder != nullptr && path != nullptr && PlainNameInside(folder, path))
        return true;
    std::string root;
    if (!folder || !path || !RealName(folder, root))
        return false;
    std::string name = path;
    std::string real;
    while (!RealName(name.c_str(), real)) {
        // Other failures (a loop of links, a file used as a folder, no permission) make the
        // open that follows fail the same way, with its own report.
        if (errno != ENOENT)
            return true;
        struct stat st = {};
        if (lstat(name.c_str(), &st) == 0)
            return false; // a link that leads nowhere
        // Not there yet: what would be made lands in the nearest existing parent - unless the
        // part left out climbs back up, which no longer says where it lands.
        size_t slash = name.find_last_of('/');
        if (name.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "..") == 0)
            return false;
        if (slash == std::string::npos) {
            name.clear();
        } else {
            name.erase(slash == 0 ? 1 : slash);
        }
        if (name.empty())
            name = ".";
    }
    if (real == root)
        return true;
    if (root == "/")
        return true;
    return real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/';
}

bool PlatIsPrivateFolder(const char* path)
{
    struct stat st = {};
    return path != nullptr && path[0] == '/' && lstat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string PlatPrivateRuntimeFolder(const char* fallbackFolder)
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (PlatIsPrivateFolder(runtime))
        return runtime;
    if (PlatIsPrivateFolder(fallbackFolder))
        return fallbackFolder;
    return std::string();
}

std::string PlatEscapeFileName(const char* name)
{
    std::string escaped;
    for (const char* p = name; p != nullptr && *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (plain) {
            escaped += char(c);
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    return escaped;
}

bool PlatRenameFile(const char* from, const char* to)
{
    return rename(from, to) == 0;
}

bool PlatRemoveFile(const char* path)
{
    return unlink(path) == 0;
}
