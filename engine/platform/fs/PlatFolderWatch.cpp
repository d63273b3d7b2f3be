#include "engine/platform/fs/PlatFolderWatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <linux/magic.h>
#include <pthread.h>
#include <string_view>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Watches are a resource of the whole system: a program searching its data needs a few dozen.
constexpr size_t kMaxWatchedFolders = 512;

// What moves a folder's entries, and a watched folder itself going or moving. A link is never
// followed and only folders are watched: each folder on the way is added from the top down, so
// every part was a plain folder when the part below it was added, and a later swap is an event.
constexpr uint32_t kMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR;

// A child made by fork shares the watch's queue with its parent: it takes nothing from it.
std::atomic<bool> g_forkedChild{false};

void MarkForkedChild()
{
    g_forkedChild.store(true, std::memory_order_relaxed);
}

// The folders to watch for folder, from the top down: each with the name that leads to the next
// ("" for folder itself). False for a name with "." or ".." parts or doubled slashes.
bool FoldersOnTheWay(const std::string& folder, std::vector<std::pair<std::string, std::string>>& way)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        path = ".";
    if (path != "." && path != "/") {
        for (size_t start = path[0] == '/' ? 1 : 0;;) {
            const size_t slash = path.find('/', start);
            const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (part.empty() || part == "." || part == "..")
                return false;
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
    }
    way.clear();
    way.emplace_back(path, "");
    while (path != "." && path != "/") {
        const size_t slash = path.rfind('/');
        std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        way.emplace_back(parent, path.substr(slash == std::string::npos ? 0 : slash + 1));
        path = std::move(parent);
    }
    // The working folder cannot move away from under a relative name: nothing above it is watched.
    std::reverse(way.begin(), way.end());
    return true;
}

} // namespace

bool PlatFileSystemReportsAllChanges(int64_t type)
{
    switch (uint32_t(type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case SQUASHFS_MAGIC:
    case ISOFS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case NILFS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case 0x2FC12FC1u: // ZFS
    case 0xCA451A4Eu: // bcachefs
    case 0x3153464Au: // JFS
        return true;
    default:
        return false;
    }
}

PlatFolderWatch::~PlatFolderWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool PlatFolderWatch::Open()
{
    if (m_fd >= 0)
        return true;
    if (m_tried)
        return false;
    m_tried = true;
    static const bool registered = pthread_atfork(nullptr, nullptr, &MarkForkedChild) == 0;
    if (!registered)
        return false;
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return m_fd >= 0;
}

bool PlatFolderWatch::Watch(const std::string& folder, uint64_t* stamp)
{
    if (m_broken || g_forkedChild.load(std::memory_order_relaxed))
        return false;
    auto known = m_folders.find(folder);
    if (known != m_folders.end()) {
        *stamp = m_watched[known->second].Stamp;
        return true;
    }
    std::vector<std::pair<std::string, std::string>> way;
    if (m_watched.size() >= kMaxWatchedFolders || !FoldersOnTheWay(folder, way) || !Open())
        return false;
    const bool relative = folder.empty() || folder[0] != '/';
    if (relative) {
        // Relative names resolve from the working folder as it is now.
        struct stat working = {};
        if (stat(".", &working) != 0)
            return false;
        if (m_relativeWatched > 0 && !SameWorkingFolder(working))
            WorkingFolderChanged();
        m_workingDevice = uint64_t(working.st_dev);
        m_workingInode = uint64_t(working.st_ino);
    }
    std::vector<int> watches;
    for (const auto& step : way) {
        struct statfs system = {};
        if (statfs(step.first.c_str(), &system) != 0 || !PlatFileSystemReportsAllChanges(int64_t(system.f_type)))
            return false;
        const int watch = inotify_add_watch(m_fd, step.first.c_str(), kMask);
        if (watch < 0)
            return false; // a link, no folder, or no more watches: the caller looks itself
        watches.push_back(watch);
    }
    // Every folder gets a stamp never handed out before, so a listing of a folder watched anew
    // (after its watch went) is never taken for current.
    const size_t index = m_watched.size();
    m_watched.push_back(Folder{folder, ++m_sequence, relative});
    m_relativeWatched += relative ? 1 : 0;
    m_folders[folder] = index;
    for (size_t i = 0; i < way.size(); ++i)
        m_byWatch[watches[i]].push_back(Dependent{way[i].second, index});
    *stamp = m_watched[index].Stamp;
    return true;
}

bool PlatFolderWatch::Unchanged(const std::string& folder, uint64_t stamp) const
{
    if (m_broken || g_forkedChild.load(std::memory_order_relaxed))
        return false;
    auto known = m_folders.find(folder);
    return known != m_folders.end() && m_watched[known->second].Stamp == stamp;
}

void PlatFolderWatch::ChangedAll()
{
    for (Folder& folder : m_watched)
        folder.Stamp = ++m_sequence;
}

void PlatFolderWatch::Unwatch(size_t folder)
{
    auto it = m_folders.find(m_watched[folder].Name);
    if (it != m_folders.end() && it->second == folder) {
        m_folders.erase(it);
        m_relativeWatched -= m_watched[folder].Relative ? 1 : 0;
    }
}

void PlatFolderWatch::Take(const char* events, size_t length)
{
    for (size_t at = 0; at + sizeof(inotify_event) <= length;) {
        inotify_event event;
        std::memcpy(&event, events + at, sizeof event);
        const char* name = events + at + sizeof event;
        at += sizeof event + event.len;
        if (at > length)
            break;
        if (event.mask & IN_Q_OVERFLOW) {
            ChangedAll(); // changes were lost: none can be ruled out
            continue;
        }
        auto watched = m_byWatch.find(event.wd);
        if (watched == m_byWatch.end())
            continue;
        const bool itself = event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT);
        const std::string_view entry = event.len > 0 ? std::string_view(name, strnlen(name, event.len)) : "";
        for (const Dependent& d : watched->second) {
            if (!d.Child.empty() && !itself && d.Child != entry)
                continue;
            m_watched[d.Folder].Stamp = ++m_sequence;
            // A folder moved, or a name on the way to it: the watches may no longer be on what
            // the name leads to. It is watched anew when next asked.
            if (itself || !d.Child.empty())
                Unwatch(d.Folder);
        }
        if (event.mask & IN_IGNORED)
            m_byWatch.erase(watched); // the watch went with its folder
    }
}

bool PlatFolderWatch::SameWorkingFolder(const struct stat& working) const
{
    return m_workingDevice == uint64_t(working.st_dev) && m_workingInode == uint64_t(working.st_ino);
}

void PlatFolderWatch::WorkingFolderChanged()
{
    // Every relative name may lead elsewhere now.
    for (size_t i = 0; i < m_watched.size(); ++i)
        if (m_watched[i].Relative) {
            m_watched[i].Stamp = ++m_sequence;
            Unwatch(i);
        }
}

void PlatFolderWatch::CheckWorkingFolder()
{
    if (m_relativeWatched == 0)
        return;
    struct stat working = {};
    if (stat(".", &working) != 0 || !SameWorkingFolder(working))
        WorkingFolderChanged();
}

void PlatFolderWatch::Refresh()
{
    if (m_fd < 0 || m_broken || g_forkedChild.load(std::memory_order_relaxed))
        return;
    CheckWorkingFolder();
    alignas(inotify_event) char events[16 * 1024];
    for (;;) {
        const ssize_t got = read(m_fd, events, sizeof events);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return;
        if (got <= 0) {
            // The queue cannot be read: from now on every folder is looked at by the caller.
            m_broken = true;
            ChangedAll();
            return;
        }
        Take(events, size_t(got));
        // Room left for another event of the longest name: the queue was empty.
        if (size_t(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof events)
            return;
    }
}
