#include "engine/runtime/io/XFileStorage.h"

#include "engine/platform/fs/PlatListedPath.h"
#include "engine/platform/fs/PlatPaths.h"
#include "engine/platform/fs/PlatStdioFile.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XFileStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdio>
#include <cstring>
#include <string>

ZEF_IMPLEMENT_CLASS(XFileStorage, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XFileStorage)
ZEF_INTERFACE_ENTRY(XFileStorage, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XFileStorage, XStorage)
ZEF_END_INTERFACE_MAP()

bool ZefIsContainedPath(const char* path)
{
    if (!path)
        return false;
    if (path[0] == '/' || path[0] == '\\')
        return false;
    if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':')
        return false;
    // Every part between separators must not be "..".
    const char* part = path;
    for (const char* p = path;; ++p) {
        if (*p == '/' || *p == '\\' || *p == 0) {
            if (p - part == 2 && part[0] == '.' && part[1] == '.')
                return false;
            if (*p == 0)
                break;
            part = p + 1;
        }
    }
    return true;
}

namespace {

// root + path with '\\' turned into '/'; false when it is too long.
bool JoinPath(const XString& root, const char* path, char* out, size_t size)
{
    int n = snprintf(out, size, "%s%s", root.GetText(), path);
    if (n < 0 || size_t(n) >= size)
        return false;
    for (char* p = out + root.GetLength(); *p; ++p)
        if (*p == '\\')
            *p = '/';
    return true;
}

// Rewrites each part of name after the first `fixed` bytes to an existing entry that differs
// only in case. Parts that exist as written are kept; stops at the first part with no match.
void ResolveCase(char* name, size_t fixed)
{
    // Where the whole name exists every part of it does: nothing to look up.
    if (PlatPathExists(name))
        return;
    char* part = name + fixed;
    while (*part) {
        char* end = strchr(part, '/');
        char saved = end ? *end : 0;
        if (end)
            *end = 0;
        if (part[0] && !PlatPathExists(name)) {
            // Look the part up in its folder without regard to case.
            char* slash = (part > name && part[-1] == '/') ? part - 1 : nullptr;
            if (part > name && !slash) {
                if (end)
                    *end = saved;
                return;
            }
            const char* folder = ".";
            if (slash) {
                *slash = 0;
                folder = name[0] ? name : "/";
            }
            std::string entry;
            bool found = PlatFindEntryIgnoringCase(folder, part, entry);
            if (found)
                memcpy(part, entry.data(), strlen(part));
            if (slash)
                *slash = '/';
            if (!found) {
                if (end)
                    *end = saved;
                return;
            }
        }
        if (!end)
            return;
        *end = saved;
        part = end + 1;
    }
}

void ReportOpenFailure(const char* name, uint32_t mode)
{
    if (ZefOpenFailureReportsSuppressed())
        return;
    // The report keeps the engine's long-standing source-position form, which log readers match.
    ZefReportErrorF(".\\Win32Storage (440): Unable to open file! (%s) mode = %u\r\n", name ? name : "", unsigned(mode));
}

// The spelling stays inside the root but a symbolic link on the way leads out of it.
void ReportLinkOutside(const char* path)
{
    ZefReportErrorF("XFileStorage: refused '%.200s': a link leads outside the storage\n", path);
}

} // namespace

XFileStorage* XFileStorage::Create(const char* root)
{
    auto* storage = static_cast<XFileStorage*>(ZefCreateObject<XFileStorage>(sClass));
    storage->m_Root = root ? root : "";
    return storage;
}

XFileStorage* XFileStorage::CreateForGivenPaths()
{
    XFileStorage* storage = Create("");
    storage->m_Confined = false;
    return storage;
}

std::string ZefResolveGivenPath(const char* path)
{
    char name[XFileStorage::kMaxPathLength + 1];
    if (path == nullptr || !JoinPath(XStringEmpty, path, name, sizeof name))
        return path != nullptr ? path : "";
    ResolveCase(name, 0);
    return name;
}

ZefResult ZefOpenGivenPath(const char* path, uint32_t mode, XStream** stream, XStorage* dataStorage)
{
    if (stream == nullptr)
        return E_POINTER;
    *stream = nullptr;
    if (path == nullptr)
        return E_POINTER;
    if (ZefIsContainedPath(path)) {
        XStorage* storage = dataStorage != nullptr ? dataStorage : ZefGetDefaultStorage();
        return storage != nullptr ? storage->OpenStream(path, mode, stream) : E_FAIL;
    }
    ZefPtr<XFileStorage> given(XFileStorage::CreateForGivenPaths());
    return given->OpenStream(path, mode, stream);
}

ZefResult XFileStorage::CreateStream(const char* path, uint32_t mode, XStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    char name[kMaxPathLength + 1];
    if ((m_Confined && !ZefIsContainedPath(path)) || !path || !path[0] || !JoinPath(m_Root, path, name, sizeof name)) {
        ReportOpenFailure(path, mode);
        return ZEF_E_OPENFAILED;
    }
    bool read = mode & kZefOpenRead;
    bool append = mode & kZefOpenAppend;
    bool write = mode & kZefOpenWrite;
    if (!read && !append && !write) {
        ReportOpenFailure(name, mode);
        return ZEF_E_OPENFAILED;
    }
    // Data is searched along many folders, and most of them do not hold the name asked for: a
    // file only read is first looked up in the kept folder listings. One not there would fail to
    // open below: the same failure, without asking the file system about the name. A regular
    // file spelled as listed, reached through plain folders, needs no case lookup, no check for
    // links leading out and no look before the open. (Nothing is missed: a name made or replaced
    // since changes its folder, and a changed folder's listing is not trusted.)
    const PlatListedPath listed =
        read && !append && !write ? PlatLookUpListedPath(name, size_t(m_Root.GetLength())) : PlatListedPath::Unknown;
    if (listed == PlatListedPath::Missing) {
        ReportOpenFailure(name, mode);
        return ZEF_E_OPENFAILED;
    }
    if (listed != PlatListedPath::RegularFile) {
        ResolveCase(name, size_t(m_Root.GetLength()));
        if (m_Confined && !PlatPathStaysInside(m_Root.GetText(), name)) {
            ReportLinkOutside(path);
            return ZEF_E_OPENFAILED;
        }
    }
    PlatStdioMode how = PlatStdioMode::Read;
    if (append)
        how = read ? PlatStdioMode::ReadAppend : PlatStdioMode::Append;
    else if (write)
        how = read ? PlatStdioMode::ReadWrite : PlatStdioMode::Write;
    uint64_t size = 0;
    FILE* file = PlatOpenStdioFile(name, how, listed == PlatListedPath::RegularFile, &size);
    if (!file) {
        ReportOpenFailure(name, mode);
        return ZEF_E_OPENFAILED;
    }
    // Opened without appending, the file stands at its start.
    XFileStream* result =
        append ? XFileStream::Create(file, true, true) : XFileStream::CreateAtStart(file, true, write, int64_t(size));
    result->AddRef();
    *stream = result;
    return S_OK;
}

bool XFileStorage::GetFilePath(const char* path, std::string& name) const
{
    char joined[kMaxPathLength + 1];
    if ((m_Confined && !ZefIsContainedPath(path)) || !path || !path[0] ||
        !JoinPath(m_Root, path, joined, sizeof joined))
        return false;
    ResolveCase(joined, size_t(m_Root.GetLength()));
    name = joined;
    return true;
}

ZefResult XFileStorage::OpenStream(const char* path, uint32_t mode, XStream** stream)
{
    return CreateStream(path, mode & ~kZefOpenCreateFlag, stream);
}

ZefResult XFileStorage::CreateStorage(const char*, XStorage** storage)
{
    if (storage)
        *storage = nullptr;
    return S_OK;
}

ZefResult XFileStorage::OpenStorage(const char* path, XStorage** storage)
{
    if (!storage)
        return E_POINTER;
    *storage = nullptr;
    if (!path || (m_Confined && !ZefIsContainedPath(path))) {
        ZefReportErrorF("XFileStorage: refused folder outside the storage (%s)\n", path ? path : "");
        return E_FAIL;
    }
    char name[kMaxPathLength + 1];
    if (!JoinPath(m_Root, path, name, sizeof name - 1))
        return E_FAIL;
    ResolveCase(name, size_t(m_Root.GetLength()));
    if (!PlatIsFolder(name))
        return E_FAIL;
    if (m_Confined && !PlatPathStaysInside(m_Root.GetText(), name)) {
        ReportLinkOutside(path);
        return E_FAIL;
    }
    size_t n = strlen(name);
    if (n == 0 || name[n - 1] != '/') {
        name[n] = '/';
        name[n + 1] = 0;
    }
    XFileStorage* result = Create(name);
    result->AddRef();
    *storage = result;
    return S_OK;
}

ZefResult XFileStorage::GetReserved(void** result)
{
    if (result)
        *result = nullptr;
    return S_OK;
}

ZefResult XFileStorage::Reserved()
{
    return S_OK;
}
