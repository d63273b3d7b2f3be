#pragma once
#include <cstdint>
#include <string>

// Files and folders by name. Names use '/' separators and are taken as they stand: the
// callers check that names from data stay inside their folder.

// True when something (file, folder, device) exists at the name.
bool PlatPathExists(const char* path);
bool PlatIsFolder(const char* path);
// The last-write time of a regular file (a symbolic link is not followed), in nanoseconds since
// the Unix epoch; false for anything else or a name that does not exist.
bool PlatRegularFileModifiedTime(const char* path, int64_t* nanoseconds);
// Makes the folder and any missing parents, readable only by the user; true when it exists as a
// folder afterwards.
bool PlatMakeFolders(const char* path);

// The entry of folder whose name equals name when case is ignored (ASCII letters only), for
// data written on a system that ignores case. False when the folder has none or cannot be read.
bool PlatFindEntryIgnoringCase(const char* folder, const char* name, std::string& entry);

// True when path, with every symbolic link on the way followed, names folder itself or
// something inside it ("" is the working folder). A name that does not exist yet is judged by
// its nearest existing parent folder; a link at the name that leads nowhere counts as outside
// (opening it for writing would make its target).
bool PlatPathStaysInside(const char* folder, const char* path);

// Renames a file, replacing a file of the new name in one step (both in one file system).
bool PlatRenameFile(const char* from, const char* to);
bool PlatRemoveFile(const char* path);
