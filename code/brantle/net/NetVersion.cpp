#include "code/brantle/net/NetVersion.h"

// Exported under these names so that tools reading the program find them.
extern "C" {
const uint32_t g_uBuildVersion = 3013;
const uint32_t g_uNetVersion = 1;
const uint32_t g_uFeVersion = 1;
const char* const g_pVersionFormat = "Brantle build %u net %u fe %u";
}
