#pragma once
#include <string>

// The names in a folder, read once and kept while the folder stays as it was: a program that asks
// many folders for names they do not hold (data searched along a list of folders) reads each
// folder once instead of at every question.
//
// A folder's change times move whenever an entry is made, removed or renamed in it. A listing is
// kept only when its folder had not changed for a while before it was read, so a change made in
// the same tick of the file system's clock as the read cannot go unseen; a folder changed since is
// read again. Where the system reports changes (PlatFolderWatch.h), a kept listing is trusted
// while no change of its folder, or of a name on the way to it, was reported; otherwise the
// folder is looked at before each answer. Safe from any thread.

// The entry of folder whose name equals name when case is ignored (ASCII letters only), the first
// in the folder's own order; false when the folder has none or cannot be read.
bool PlatFindInFolderListing(const char* folder, const char* name, std::string& entry);

// True when folder's kept listing is still current and holds no entry whose name equals name
// when case is ignored: the name is not there in any spelling. False when it may be, and when no
// current listing is kept (the folder is not read here); the caller then asks the folder itself.
bool PlatFolderListingLacks(const char* folder, const char* name);

// What a kept listing says of the entry spelled exactly as asked.
enum class PlatListedEntry
{
    Unknown, // no current listing kept, the name listed only in another spelling, or no kind listed
    Missing, // not there in any spelling
    RegularFile,
    Folder,
    Link,
    Other, // a pipe, device or socket
};

// What folder's kept listing, while still current, says of the entry spelled exactly name; the
// folder is looked at once and never read here. A name cannot be given to another file without
// changing its folder's stamps, so the answer is as fresh as a look at the entry itself.
PlatListedEntry PlatFolderListingEntry(const char* folder, const char* name);

// Within one lookup of a name along many folders, the system is asked once for the changes it
// saw, not once at each folder: a change made while the lookup runs may be seen only by the next
// lookup, as if it were made just after. Scopes nest; each thread has its own.
class PlatFolderListingLookup
{
public:
    PlatFolderListingLookup();
    ~PlatFolderListingLookup();
    PlatFolderListingLookup(const PlatFolderListingLookup&) = delete;
    PlatFolderListingLookup& operator=(const PlatFolderListingLookup&) = delete;
};

// Listings kept now, and those of them trusted by watching (tests).
size_t PlatFolderListingsKept();
size_t PlatFolderListingsWatched();
