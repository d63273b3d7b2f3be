#include "engine/platform/fs/PlatFolderListing.h"

#include "engine/platform/fs/PlatFileIdentity.h"
#include "engine/platform/fs/PlatFolderWatch.h"

#include <cstdint>
#include <dirent.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace {

// Folders of more names are read at every question, as are folders beyond the count kept.
constexpr size_t kMaxNames = 8192;
constexpr size_t kMaxFolders = 128;

struct Entry
{
    std::string Name;
    unsigned char Type = DT_UNKNOWN; // as the folder's read told it; some file systems do not
};

struct Listing
{
    dev_t Device = 0;
    ino_t Inode = 0;
    int64_t Modified = 0;
    int64_t Changed = 0;
    // Watched folders are trusted while the watch saw no change since WatchStamp; the others are
    // looked at (their device, inode and times) at every question.
    bool Watched = false;
    uint64_t WatchStamp = 0;
    std::vector<Entry> Entries; // in the folder's own order
    // Each folded name's first entry: a data folder is asked for its names many times over.
    std::unordered_map<std::string, size_t> FirstOfFolded;
};

// The name with its ASCII letters in lower case: names equal when case is ignored fold alike.
std::string Folded(const char* name)
{
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return folded;
}

bool SameFolder(const Listing& listing, const struct stat& st)
{
    return listing.Device == st.st_dev && listing.Inode == st.st_ino &&
           listing.Modified == PlatNanoseconds(st.st_mtim) && listing.Changed == PlatNanoseconds(st.st_ctim);
}

// The first entry whose name equals name when case is ignored, in the folder's own order.
const Entry* FindIn(const Listing& listing, const char* name)
{
    auto it = listing.FirstOfFolded.find(Folded(name));
    return it != listing.FirstOfFolded.end() ? &listing.Entries[it->second] : nullptr;
}

PlatListedEntry KindOf(unsigned char type)
{
    switch (type) {
    case DT_REG:
        return PlatListedEntry::RegularFile;
    case DT_DIR:
        return PlatListedEntry::Folder;
    case DT_LNK:
        return PlatListedEntry::Link;
    case DT_UNKNOWN:
        return PlatListedEntry::Unknown;
    default:
        return PlatListedEntry::Other;
    }
}

PlatListedEntry ListedKind(const Listing& listing, const char* name)
{
    const Entry* first = FindIn(listing, name);
    if (first == nullptr)
        return PlatListedEntry::Missing;
    // The exact spelling may follow other spellings of the name in the folder's order.
    for (const Entry* e = first; e != listing.Entries.data() + listing.Entries.size(); ++e)
        if (e->Name == name)
            return KindOf(e->Type);
    return PlatListedEntry::Unknown;
}

// Reads the folder, answering the question as it goes, and its entries into *entries (left
// empty when there are too many to keep); false when the folder cannot be read.
bool ReadNames(const char* folder, const char* name, std::string& entry, bool* found, std::vector<Entry>* entries)
{
    DIR* dir = opendir(folder);
    if (dir == nullptr)
        return false;
    *found = false;
    bool tooMany = false;
    while (dirent* e = readdir(dir)) {
        if (!*found && strcasecmp(e->d_name, name) == 0) {
            entry = e->d_name;
            *found = true;
        }
        if (tooMany)
            continue;
        if (entries->size() == kMaxNames) {
            tooMany = true;
            entries->clear();
            continue;
        }
        entries->push_back(Entry{e->d_name, e->d_type});
    }
    closedir(dir);
    return true;
}

std::mutex g_mutex;
std::unordered_map<std::string, Listing>& Listings()
{
    static auto* listings = new std::unordered_map<std::string, Listing>(); // outlives static destructors
    return *listings;
}

PlatFolderWatch& Watch()
{
    static auto* watch = new PlatFolderWatch(); // outlives static destructors
    return *watch;
}

thread_local int t_lookups = 0;        // PlatFolderListingLookup scopes open on this thread
thread_local bool t_refreshed = false; // the watch was asked within them

// Takes what the watch saw, once within a lookup. Called with g_mutex held.
void RefreshWatch()
{
    if (t_lookups > 0 && t_refreshed)
        return;
    Watch().Refresh();
    if (t_lookups > 0)
        t_refreshed = true;
}

bool WatchedAndCurrent(const std::string& folder, const Listing& listing)
{
    return listing.Watched && Watch().Unchanged(folder, listing.WatchStamp);
}

} // namespace

PlatFolderListingLookup::PlatFolderListingLookup()
{
    if (t_lookups++ == 0)
        t_refreshed = false;
}

PlatFolderListingLookup::~PlatFolderListingLookup()
{
    --t_lookups;
}

bool PlatFindInFolderListing(const char* folder, const char* name, std::string& entry)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        RefreshWatch();
        auto it = Listings().find(folder);
        if (it != Listings().end() && WatchedAndCurrent(it->first, it->second)) {
            const Entry* found = FindIn(it->second, name);
            if (found != nullptr)
                entry = found->Name;
            return found != nullptr;
        }
    }
    const int64_t now = PlatFileClockNow();
    struct stat st = {};
    if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::lock_guard<std::mutex> lock(g_mutex);
        Listings().erase(folder);
        return false;
    }
    Listing listing;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = Listings().find(folder);
        if (it != Listings().end()) {
            if (!it->second.Watched && SameFolder(it->second, st)) {
                const Entry* found = FindIn(it->second, name);
                if (found != nullptr)
                    entry = found->Name;
                return found != nullptr;
            }
            Listings().erase(it);
        }
        // Watched from before the folder is read: no change after the read can go unseen.
        listing.Watched = Watch().Watch(folder, &listing.WatchStamp);
    }
    bool found = false;
    if (!ReadNames(folder, name, entry, &found, &listing.Entries))
        return false;
    // Kept only when the folder's entries had settled before it was stat'ed: a later change moves
    // its modification time past the one kept. A folder changed in the same tick of the file
    // system's clock as the read is read again at the next question. (A watched folder would not
    // need it; it is kept by the same rule, so that whether a system can watch changes nothing.)
    if (listing.Entries.empty() || !PlatStampSettled(PlatNanoseconds(st.st_mtim), now))
        return found;
    listing.Device = st.st_dev;
    listing.Inode = st.st_ino;
    listing.Modified = PlatNanoseconds(st.st_mtim);
    listing.Changed = PlatNanoseconds(st.st_ctim);
    for (size_t i = 0; i < listing.Entries.size(); ++i)
        listing.FirstOfFolded.emplace(Folded(listing.Entries[i].Name.c_str()), i);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Listings().size() >= kMaxFolders)
        Listings().clear();
    Listings()[folder] = std::move(listing);
    return found;
}

bool PlatFolderListingLacks(const char* folder, const char* name)
{
    return PlatFolderListingEntry(folder, name) == PlatListedEntry::Missing;
}

PlatListedEntry PlatFolderListingEntry(const char* folder, const char* name)
{
    {
        // Nothing kept for the folder: no look at the folder at all.
        std::lock_guard<std::mutex> lock(g_mutex);
        RefreshWatch();
        auto it = Listings().find(folder);
        if (it == Listings().end())
            return PlatListedEntry::Unknown;
        if (it->second.Watched)
            return WatchedAndCurrent(it->first, it->second) ? ListedKind(it->second, name) : PlatListedEntry::Unknown;
    }
    struct stat st = {};
    if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return PlatListedEntry::Unknown;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Listings().find(folder);
    // A folder changed since its listing was read: the next full question reads it again.
    if (it == Listings().end() || it->second.Watched || !SameFolder(it->second, st))
        return PlatListedEntry::Unknown;
    return ListedKind(it->second, name);
}

size_t PlatFolderListingsKept()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return Listings().size();
}

size_t PlatFolderListingsWatched()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    size_t watched = 0;
    for (const auto& kept : Listings())
        watched += kept.second.Watched ? 1 : 0;
    return watched;
}
