#pragma once
// The game's graphical resource tables: the name, section, default scene bin, file and flags of
// every mesh, bitmap, text font, custom resource and null the game shows, handed to the
// graphical resource manager before the display starts. Sections load only when asked and stay
// until unloaded.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>
#include <vector>

class XGraphicalResourceManager;
struct ZefBitmapResourceRow;
struct ZefCustomResourceRow;

// The sections the manager is told about.
constexpr uint32_t kGameSectionCount = 455;

// The name of a graphical section ("kSection..."), or null for a section without a name.
const char* ZNGetSectionName(uint32_t section);
// The number of the section of that name; kGameSectionCount when no section has it.
uint32_t ZNFindSectionByName(const char* name);

// Registers every table, then marks each section as loaded only explicitly and never unloaded
// by itself. The first failing registration's status (the others still run).
ZefResult ZNRegisterGameResourceTables(XGraphicalResourceManager* manager);

// Custom graphical resources that libraries above the flow build (the water): their rows are
// registered with the game's tables. Called before the display starts (static set-up); the rows
// must outlive the program's run.
void ZNAddGameCustomResourceRows(const ZefCustomResourceRow* rows, uint32_t count);
// The same for bitmaps that libraries above the flow show (the front end's frames).
void ZNAddGameBitmapResourceRows(const ZefBitmapResourceRow* rows, uint32_t count);
// Every bitmap row the game registers: the game's own and those the libraries added.
std::vector<ZefBitmapResourceRow> ZNGetGameBitmapRows();
