#include "engine/platform/fs/PlatFolderListing.h"

#include "engine/platform/fs/PlatFileIdentity.h"

#include <cstdint>
#include <cstring>
#include <ctime>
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

struct Listing
{
    dev_t Device = 0;
    ino_t Inode = 0;
    int64_t Modified = 0;
    int64_t Changed = 0;
    std::vector<std::string> Names; // in the folder's own order
};

bool SameFolder(const Listing& listing, const struct stat& st)
{
    return listing.Device == st.st_dev && listing.Inode == st.st_ino &&
           listing.Modified == PlatNanoseconds(st.st_mtim) && listing.Changed == PlatNanoseconds(st.st_ctim);
}

bool FindIn(const std::vector<std::string>& names, const char* name, std::string& entry)
{
    const size_t length = std::strlen(name);
    for (const std::string& n : names)
        if (n.size() == length && strcasecmp(n.c_str(), name) == 0) {
            entry = n;
            return true;
        }
    return false;
}

// Reads the folder, answering the question as it goes, and its names into *names (left empty
// when there are too many to keep); false when the folder cannot be read.
bool ReadNames(const char* folder, const char* name, std::string& entry, bool* found, std::vector<std::string>* names)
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
        if (names->size() == kMaxNames) {
            tooMany = true;
            names->clear();
            continue;
        }
        names->emplace_back(e->d_name);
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

} // namespace

bool PlatFindInFolderListing(const char* folder, const char* name, std::string& entry)
{
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct stat st = {};
    if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::lock_guard<std::mutex> lock(g_mutex);
        Listings().erase(folder);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = Listings().find(folder);
        if (it != Listings().end()) {
            if (SameFolder(it->second, st))
                return FindIn(it->second.Names, name, entry);
            Listings().erase(it);
        }
    }
    Listing listing;
    bool found = false;
    if (!ReadNames(folder, name, entry, &found, &listing.Names))
        return false;
    // Kept only when the folder's entries had settled before it was stat'ed: a later change moves
    // its modification time past the one kept. A folder changed in the same tick of the file
    // system's clock as the read is read again at the next question.
    if (listing.Names.empty() || !PlatStampSettled(PlatNanoseconds(st.st_mtim), PlatNanoseconds(now)))
        return found;
    listing.Device = st.st_dev;
    listing.Inode = st.st_ino;
    listing.Modified = PlatNanoseconds(st.st_mtim);
    listing.Changed = PlatNanoseconds(st.st_ctim);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Listings().size() >= kMaxFolders)
        Listings().clear();
    Listings()[folder] = std::move(listing);
    return found;
}

bool PlatFolderListingLacks(const char* folder, const char* name)
{
    {
        // Nothing kept for the folder: no question for the file system at all.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (Listings().find(folder) == Listings().end())
            return false;
    }
    struct stat st = {};
    if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Listings().find(folder);
    // A folder changed since its listing was read: the next full question reads it again.
    if (it == Listings().end() || !SameFolder(it->second, st))
        return false;
    std::string entry;
    return !FindIn(it->second.Names, name, entry);
}

size_t PlatFolderListingsKept()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return Listings().size();
}
