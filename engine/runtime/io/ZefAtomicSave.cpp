/*
 * Both entry points run one routine and differ only in whether the temporary file is synced before
 * closing and renaming. Once the file exists, ok and error carry the outcome: a failed step skips
 * the later ones except Close, and the first failure's errno is reported.
 */
#include "engine/runtime/io/ZefAtomicSave.h"

#include "engine/platform/fs/PlatFile.h"
#include "engine/platform/fs/PlatPaths.h"
#include "engine/platform/process/PlatProcess.h"
#include "engine/runtime/base/ZefReportError.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

ZefResult SaveAtomically(const char* path, const void* bytes, size_t size, const char* who, bool flush)
{
    // Null bytes are accepted with size 0, which saves an empty file.
    if (path == nullptr || *path == 0 || (bytes == nullptr && size != 0))
        return E_INVALIDARG;
    if (who == nullptr)
        who = "Save";
    // A name no other writer uses: this process's id and a serial number of this process.
    static std::atomic<unsigned> sSerial{0};
    // For path "a.dat", process 412 and serial 7 this gives "a.dat.412.7.tmp".
    const std::string temporary =
        std::string(path) + "." + std::to_string(PlatProcessId()) + "." + std::to_string(sSerial.fetch_add(1)) + ".tmp";
    PlatFile file;
    if (!file.CreateNew(temporary.c_str())) {
        ZefReportErrorF("%s: cannot create '%s': %s\n", who, temporary.c_str(), std::strerror(errno));
        return ZEF_E_OPENFAILED;
    }
    bool ok = file.WriteAll(bytes, size) && (!flush || file.Sync());
    // Copied at once, since Close and the later removal may change errno.
    int error = errno;
    // Close stands first in the condition so that it runs even after a failed write.
    if (!file.Close() && ok) {
        ok = false;
        error = errno;
    }
    if (ok && !PlatRenameFile(temporary.c_str(), path)) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        PlatRemoveFile(temporary.c_str());
        ZefReportErrorF("%s: writing '%s' failed: %s\n", who, path, std::strerror(error));
        return E_FAIL;
    }
    return S_OK;
}

} // namespace

ZefResult ZefSaveFileAtomically(const char* path, const void* bytes, size_t size, const char* who)
{
    return SaveAtomically(path, bytes, size, who, true);
}

ZefResult ZefSaveCacheFileAtomically(const char* path, const void* bytes, size_t size, const char* who)
{
    return SaveAtomically(path, bytes, size, who, false);
}
