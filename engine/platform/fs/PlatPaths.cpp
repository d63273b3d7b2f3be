#include "engine/platform/fs/PlatPaths.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <strings.h>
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
    DIR* dir = opendir(folder);
    if (!dir)
        return false;
    bool found = false;
    while (dirent* e = readdir(dir)) {
        if (strcasecmp(e->d_name, name) == 0) {
            entry = e->d_name;
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool PlatRenameFile(const char* from, const char* to) { return rename(from, to) == 0; }

bool PlatRemoveFile(const char* path) { return unlink(path) == 0; }
