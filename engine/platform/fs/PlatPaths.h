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

// True when path is an absolute name of a folder (not a link) owned by this user that no one
// else may write into.
bool PlatIsPrivateFolder(const char* path);
// The folder for the program's lock files and local sockets: $XDG_RUNTIME_DIR when it is
// private to the user, else fallbackFolder when that is; "" when neither is. Never a shared
// folder such as /tmp, where another user could put a file at the name first.
std::string PlatPrivateRuntimeFolder(const char* fallbackFolder);
// A name made into one plain file name: characters outside [A-Za-z0-9_-] are written as %XX,
// so the name can never reach outside the folder it is put in.
std::string PlatEscapeFileName(const char* name);

// Renames a file, replacing a file of the new name in one step (both in one file system).
bool PlatRenameFile(const char* from, const char* to);
bool PlatRemoveFile(const char* path);
