#include "engine/platform/fs/PlatListedPath.h"

#include "engine/platform/fs/PlatFolderListing.h"

#include <cstring>
#include <string>

PlatListedPath PlatLookUpListedPath(const char* path, size_t rootLength)
{
    if (path == nullptr || (rootLength > 0 && path[rootLength - 1] != '/'))
        return PlatListedPath::Unknown;
    const PlatFolderListingLookup lookup; // one question for changes, whatever the parts
    // Folders are named as the case lookup names them, so both find the same kept listings.
    std::string folder = rootLength == 0 ? "." : rootLength == 1 ? "/" : std::string(path, rootLength - 1);
    for (const char* part = path + rootLength;;) {
        const char* end = std::strchr(part, '/');
        const std::string name = end != nullptr ? std::string(part, size_t(end - part)) : std::string(part);
        if (name.empty() || name == "." || name == "..")
            return PlatListedPath::Unknown;
        const PlatListedEntry entry = PlatFolderListingEntry(folder.c_str(), name.c_str());
        if (entry == PlatListedEntry::Missing)
            return PlatListedPath::Missing;
        if (end == nullptr)
            return entry == PlatListedEntry::RegularFile ? PlatListedPath::RegularFile : PlatListedPath::Unknown;
        // A link may lead anywhere, even out of the root: only plain folders are walked.
        if (entry != PlatListedEntry::Folder)
            return PlatListedPath::Unknown;
        folder.assign(path, size_t(end - path));
        part = end + 1;
    }
}
