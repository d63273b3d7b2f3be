#pragma once
#include <cstddef>

// What kept folder listings (PlatFolderListing.h) alone tell of a name below a folder, part by
// part: a program that opens many files from a few data folders answers from them what it would
// otherwise ask the file system about every name. No folder is read here.

enum class PlatListedPath
{
    // Ask the file system: a listing on the way is not kept or not current, or a part is listed
    // only in another spelling, as a link, or with no kind.
    Unknown,
    // A part is not there in any spelling; every part before it is a folder spelled as listed.
    Missing,
    // A regular file; every part before it is a folder (no link) spelled as listed.
    RegularFile,
};

// What the listings say of path's parts after its first rootLength bytes, which name a folder
// ("" the working folder, else ending in '/').
PlatListedPath PlatLookUpListedPath(const char* path, size_t rootLength);
