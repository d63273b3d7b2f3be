/*
 * Holds the process's storage pointers behind one lock and works out the root folder. The default
 * storage is settled at the first request and keeps one reference until the clean-up; published
 * storages are only pointed to, so their owner must keep them alive. The count that silences open
 * failures is separate and atomic.
 */
#include "engine/runtime/io/ZefStorage.h"

#include "engine/platform/process/PlatProcess.h"
#include "engine/runtime/io/XFileStorage.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

namespace {
std::mutex g_StorageLock;
XStorage* g_Published = nullptr; // not counted
XStorage* g_Default = nullptr;   // counted
bool g_DefaultIsOwn = false;
XStorage* g_Installed = nullptr; // not counted
std::atomic<int> g_Suppressed{0};
} // namespace

XStorage* ZefGetDefaultStorage()
{
    std::lock_guard<std::mutex> hold(g_StorageLock);
    if (!g_Default) {
        if (g_Published) {
            g_Default = g_Published;
            g_DefaultIsOwn = false;
        } else {
            g_Default = XFileStorage::Create("");
            // Our own storage is also entered as the published one, so the clean-up has to
            // withdraw that entry along with the reference.
            g_Published = g_Default;
            g_DefaultIsOwn = true;
        }
        g_Default->AddRef();
    }
    return g_Default;
}

void ZefPublishDefaultStorage(XStorage* storage)
{
    std::lock_guard<std::mutex> hold(g_StorageLock);
    g_Published = storage;
}

XStorage* ZefGetInstalledDataStorage()
{
    std::lock_guard<std::mutex> hold(g_StorageLock);
    return g_Installed;
}

void ZefPublishInstalledDataStorage(XStorage* storage)
{
    std::lock_guard<std::mutex> hold(g_StorageLock);
    g_Installed = storage;
}

ZefResult ZefStorageCleanup()
{
    XStorage* old = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_StorageLock);
        old = g_Default;
        // A storage the application published stays entered, and the next request for the default
        // takes it up again.
        if (g_DefaultIsOwn && g_Published == g_Default)
            g_Published = nullptr;
        g_Default = nullptr;
        g_DefaultIsOwn = false;
    }
    // Released after the lock is dropped, so code run by the release can call back in here without
    // waiting on itself.
    if (old)
        old->Release();
    return S_OK;
}

void ZefSuppressOpenFailureReports(int delta)
{
    g_Suppressed.fetch_add(delta);
}
bool ZefOpenFailureReportsSuppressed()
{
    return g_Suppressed.load() > 0;
}

ZefResult ZefComputeRootDirectory(const char* envValue, const char* programPath, XString& out)
{
    // An empty value counts as unset, but one that is too long is an error and does not fall back
    // to the program's folder.
    if (envValue && envValue[0]) {
        size_t n = strlen(envValue);
        if (n > 1023)
            return E_INVALIDARG;
        // "/opt/zef//" becomes "/opt/zef", while "/" alone keeps its one character.
        while (n > 1 && envValue[n - 1] == '/')
            --n;
        return out.Assign(envValue, int(n));
    }
    if (!programPath || !programPath[0] || strlen(programPath) > 2047)
        return E_FAIL;
    // The folder of the program file, and the one above when that is ".../bin".
    const char* slash = strrchr(programPath, '/');
    size_t n = slash ? size_t(slash - programPath) : 0;
    const char* last = nullptr;
    // For "/opt/zef/bin/tool" n is 12 and last is the slash at 8; the three characters between are
    // "bin", so n becomes 8 and the result is "/opt/zef". A relative "bin/tool" has no earlier
    // slash and gives "bin".
    for (size_t i = n; i > 0; --i)
        if (programPath[i - 1] == '/') {
            last = programPath + i - 1;
            break;
        }
    if (last && size_t(programPath + n - (last + 1)) == 3 && strncasecmp(last + 1, "bin", 3) == 0)
        n = size_t(last - programPath);
    // "/tool" and "/bin/tool" both end here with "/"; a bare "tool" gives ".".
    if (n == 0)
        return out.Assign(slash ? "/" : ".");
    return out.Assign(programPath, int(n));
}

ZefResult ZefGetRootDirectory(XString& out)
{
    static std::once_flag once;
    static XString* root = nullptr;
    static ZefResult status = E_FAIL;
    // A failure is kept as well: later calls return the same status without trying again.
    std::call_once(once, [] {
        root = new XString;
        const std::string program = PlatExecutablePath();
        status = ZefComputeRootDirectory(getenv("ZEF2"), program.c_str(), *root);
    });
    if (ZefFailed(status))
        return status;
    out = *root;
    return S_OK;
}
