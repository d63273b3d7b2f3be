#pragma once
// The storage every path of the program is opened through, and the library root folder.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/text/XString.h"

class XStorage;

// The default storage (not AddRef'd for the caller): the one the application published, or
// else a file storage over the working folder made on first use. Held until ZefStorageCleanup.
XStorage* ZefGetDefaultStorage();
// The application's storage (its multi-storage); takes effect when no default is held yet.
void ZefPublishDefaultStorage(XStorage* storage);
// The storage of the program's own installed data (not counted), or null until the application
// publishes it. Precompiled script chunks load only from here: Lua does not verify them, so
// they may never come from a bundle, a user folder or the network.
XStorage* ZefGetInstalledDataStorage();
void ZefPublishInstalledDataStorage(XStorage* storage);
// The "Storage" initialiser's clean-up: lets go of the default storage.
ZefResult ZefStorageCleanup();

// The library root folder, without a trailing separator: $ZEF2 when set (read once per run),
// else the program's folder, or the folder above it when that one is named "bin" (any case).
ZefResult ZefGetRootDirectory(XString& out);
// The rule itself, for a given variable value (null when unset) and program file path.
ZefResult ZefComputeRootDirectory(const char* envValue, const char* programPath, XString& out);

// Open-failure reports of file storages are off while the count is above zero (the
// multi-storage raises it around every attempt but the last).
void ZefSuppressOpenFailureReports(int delta);
bool ZefOpenFailureReportsSuppressed();
