/*
 * Works out the per-user folder for a kind of file and makes it on disk when asked. ZefUserFolder
 * takes the override if one is held, else hands the environment's values to ZefComputeUserFolder,
 * which touches no shared state. The two calls that make folders build on that path and write the
 * caller's string only on success. The override is the one changeable value here, guarded by its
 * lock.
 */
#include "engine/runtime/base/ZefUserFolders.h"

#include "engine/platform/fs/PlatPaths.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr const char* kProductFolder = "brantle";

std::mutex g_OverrideLock;
std::string g_Override;

bool IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

std::string WithoutTrailingSeparators(std::string path)
{
    // Stops at one character, so "/" stays the root and an empty string never reaches back().
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string ZefComputeUserFolder(ZefUserFolderKind kind, const char* userDir, const char* xdgHome, const char* home)
{
    // This folder is used as it stands for every kind, relative or not, with no product folder
    // added.
    if (userDir != nullptr && userDir[0] != '\0')
        return WithoutTrailingSeparators(userDir);
    // The base directory variables count only when absolute, as their definition says.
    if (IsAbsolute(xdgHome))
        return WithoutTrailingSeparators(xdgHome) + "/" + kProductFolder;
    if (!IsAbsolute(home))
        return "";
    // With home "/home/u/" and kind Cache the result is "/home/u/.cache/brantle"; Data takes the
    // last branch.
    const char* below = kind == ZefUserFolderKind::State    ? "/.local/state/"
                        : kind == ZefUserFolderKind::Cache  ? "/.cache/"
                        : kind == ZefUserFolderKind::Config ? "/.config/"
                                                            : "/.local/share/";
    return WithoutTrailingSeparators(home) + below + kProductFolder;
}

std::string ZefUserFolder(ZefUserFolderKind kind)
{
    {
        // The string is copied while the lock is held, as another thread may replace it.
        std::lock_guard<std::mutex> hold(g_OverrideLock);
        if (!g_Override.empty())
            return g_Override;
    }
    const char* variable = kind == ZefUserFolderKind::State    ? "XDG_STATE_HOME"
                           : kind == ZefUserFolderKind::Cache  ? "XDG_CACHE_HOME"
                           : kind == ZefUserFolderKind::Config ? "XDG_CONFIG_HOME"
                                                               : "XDG_DATA_HOME";
    const char* xdg = std::getenv(variable);
    return ZefComputeUserFolder(kind, std::getenv("ZEF_USER_DIR"), xdg, std::getenv("HOME"));
}

ZefResult ZefMakeUserFolder(ZefUserFolderKind kind, std::string* folder)
{
    std::string path = ZefUserFolder(kind);
    if (path.empty() || !PlatMakeFolders(path.c_str()))
        return E_FAIL;
    if (folder != nullptr)
        *folder = path;
    return S_OK;
}

ZefResult ZefMakeUserSubfolder(ZefUserFolderKind kind, const char* name, std::string* folder)
{
    // Without a separator or a dot name, the joined path can only be a direct child of base.
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0)
        return E_FAIL;
    std::string base;
    if (ZefFailed(ZefMakeUserFolder(kind, &base)))
        return E_FAIL;
    const std::string path = base + "/" + name;
    if (!PlatMakeFolders(path.c_str()))
        return E_FAIL;
    if (folder != nullptr)
        *folder = path;
    return S_OK;
}

void ZefSetUserFolderOverride(const std::string& folder)
{
    std::lock_guard<std::mutex> hold(g_OverrideLock);
    g_Override = WithoutTrailingSeparators(folder);
}
