#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

// Tells, without looking at a folder, whether what its name leads to may have changed: the
// entries made, removed or renamed in it, and in every folder above it up to the root (or the
// working folder, for a relative name) the name that leads down to it. A kept listing of a watched
// folder is then trusted after one question to the system for the whole lookup, not one look at
// each folder on the way.
//
// A relative name is taken against the working folder: when that changes (chdir), every
// relative folder counts as changed. A folder reached through a link, or named with "." or ".."
// parts, is not watched (a rename far from the name could move what it leads to), nor one on a
// file system whose changes made elsewhere no watch hears (network and user-space file systems),
// nor folders beyond the count watched; the caller looks at those itself. Not safe from several
// threads: the caller holds its own lock.

// Whether every change on a file system of this kind (statfs's f_type) reaches a watch: local
// disks and memory do; network and user-space file systems are changed from elsewhere unheard.
bool PlatFileSystemReportsAllChanges(int64_t type);

class PlatFolderWatch
{
public:
    PlatFolderWatch() = default;
    PlatFolderWatch(const PlatFolderWatch&) = delete;
    PlatFolderWatch& operator=(const PlatFolderWatch&) = delete;
    ~PlatFolderWatch();

    // Starts watching folder and the names above it, or goes on; *stamp is the folder's count of
    // changes seen so far. False when it cannot be watched.
    bool Watch(const std::string& folder, uint64_t* stamp);

    // Whether folder is watched and no change was seen since its count was stamp. Changes are
    // seen by Refresh only.
    bool Unchanged(const std::string& folder, uint64_t stamp) const;

    // Takes the changes the system reported since the last call. Each call asks the system once,
    // and looks at the working folder once while relative folders are watched.
    void Refresh();

    // Folders watched now (tests).
    size_t Watched() const { return m_folders.size(); }

private:
    // A folder watched once: its name, its stamp (moved at each change) and whether the name is
    // relative. It stays here after its watch ends, so its stamps are never handed out again.
    struct Folder
    {
        std::string Name;
        uint64_t Stamp = 0;
        bool Relative = false;
    };
    // A folder whose listing depends on a watched one: on its entries (Child empty) or on the
    // entry Child of a folder above it.
    struct Dependent
    {
        std::string Child;
        size_t Folder; // into m_watched
    };

    bool Open();
    void ChangedAll();
    bool SameWorkingFolder(const struct stat& working) const;
    void WorkingFolderChanged();
    void CheckWorkingFolder();
    void Unwatch(size_t folder);
    void Take(const char* events, size_t length);

    int m_fd = -1;
    bool m_tried = false;
    bool m_broken = false;
    uint64_t m_sequence = 0;                           // the last stamp handed out
    std::unordered_map<std::string, size_t> m_folders; // folder watched now -> its index into m_watched
    std::vector<Folder> m_watched;
    size_t m_relativeWatched = 0; // relative folders in m_folders
    uint64_t m_workingDevice = 0; // the working folder they were watched from
    uint64_t m_workingInode = 0;
    std::unordered_map<int, std::vector<Dependent>> m_byWatch;
};
