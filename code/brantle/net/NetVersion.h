#pragma once
// The program's version numbers as network play compares them: peers with another build, net or
// front-end version do not play together. The version line (g_pVersionFormat with the three
// numbers) is the online link's application tag and the text its key is made from.
#include <cstdint>

extern "C" {
extern const uint32_t g_uBuildVersion;
extern const uint32_t g_uNetVersion;
extern const uint32_t g_uFeVersion;
extern const char* const g_pVersionFormat;
}
