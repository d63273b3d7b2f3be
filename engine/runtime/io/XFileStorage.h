#pragma once
// XFileStorage: opens files and sub-folders under a root folder ("" is the working folder).
// Paths use '/' ('\\' is taken as '/'); a path that would leave the root (absolute, with a
// drive prefix, or with a ".." part) is refused, and so is one that a symbolic link inside the
// root leads out of it (for reading and writing alike; links within the root are followed;
// a storage for paths the user names takes them as given).
// Names keep their case; when the exact name is missing, a name that differs only in case is
// used (data came from a case-blind system).
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/text/XString.h"

#include <string>

class XFileStorage : public ZefObjectBase, public XStorage
{
    ZEF_DECLARE_CLASS(XFileStorage, ZefNoParent, ZEF_NO_GUID)
    ZEF_DECLARE_INTERFACES()

public:
    // Longest root plus path that opens; longer ones fail to open.
    static constexpr int kMaxPathLength = 1023;

    // A new storage (count 0). root is used as given, so it ends with '/' unless empty.
    static XFileStorage* Create(const char* root);
    // A storage for paths the user or the program's own code names (a command line, a save
    // dialog): absolute and ".." paths open as given, relative ones from the working folder.
    // Names from data, scripts or peers never go through it.
    static XFileStorage* CreateForGivenPaths();
    const XString& GetRoot() const { return m_Root; }
    // The file-system name this storage opens path as (as CreateStream resolves it); false when
    // the storage refuses the path. Lets a writer replace the file in one step itself.
    bool GetFilePath(const char* path, std::string& name) const;

    // Mode 0x1 read, 0x2 write (the file is made anew), 0x8 append; read with write keeps an
    // existing file. Failure: ZEF_E_OPENFAILED and one report on the log's error stream.
    ZefResult CreateStream(const char* path, uint32_t mode, XStream** stream) override;
    ZefResult OpenStream(const char* path, uint32_t mode, XStream** stream) override;
    // Gives no storage (S_OK).
    ZefResult CreateStorage(const char* path, XStorage** storage) override;
    // A storage rooted at an existing sub-folder; E_FAIL otherwise.
    ZefResult OpenStorage(const char* path, XStorage** storage) override;
    ZefResult GetReserved(void** result) override;
    ZefResult Reserved() override;

    XFileStorage() = default;

private:
    XString m_Root;
    bool m_Confined = true;
};

// True when a path from data stays inside the folder it is opened from: relative, no drive
// prefix, no ".." part. '\\' counts as a separator.
bool ZefIsContainedPath(const char* path);

// A path the user or the program gives, as the file storages open it: '\\' taken as '/', and
// each missing part replaced by an existing entry that differs only in case. Saving and
// loading resolve paths alike, so whatever is saved can be loaded by the same name.
std::string ZefResolveGivenPath(const char* path);

// Opens a path the user or the program gives: a name inside the data (relative, no "..") goes
// through dataStorage (null: the default storage), so it is found in the data folders and
// mounted archives; an absolute or ".." path is opened as given. Never for names that come
// from data or peers.
ZefResult ZefOpenGivenPath(const char* path, uint32_t mode, XStream** stream, XStorage* dataStorage = nullptr);
