#pragma once
// The shading cache (".csh"): the lighting the mesh builder computed for a landscape, so that a
// second start of the same level skips the computation. Little-endian words, no header; for
// every frame in frame-list order, for every chunk in child order: the ShadowCache count and
// words, the PointLightShadingVoxelIds count and 16-bit ids, the ShadingVoxelIds count and ids
// (each id list padded to whole words: the writer repeats the count's low half).
//
// The file lives in the user's cache folder ("<cache>/<level><time of day>.csh"), never
// beside the installed data, and is replaced atomically. A file is used only when it fits the
// built land exactly: every count within the bytes left and nothing left over; anything else is
// rebuilt.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Largest cache file read (a full land needs well under a megabyte).
constexpr uint64_t kMaxShadingCacheBytes = uint64_t(32) << 20;

// Fills the shading arrays of every chunk of the frames from firstFrame on; false (and nothing
// changed) when the words do not fit those chunks exactly.
bool ApplyShadingCache(const uint32_t* words, uint32_t count, uint32_t firstFrame);
// The cache bytes of the frames from firstFrame on.
std::vector<uint8_t> EncodeShadingCache(uint32_t firstFrame);

// "<user cache folder>/<level><timeOfDay>.csh"; empty when no cache folder can be named.
std::string ShadingCachePath(const std::string& level, const std::string& timeOfDay);
// The whole file as words: E_FAIL (quietly) when it is missing, ZEF_E_... for a read failure,
// E_INVALIDARG when its size is no whole number of words or above the limit.
ZefResult ReadShadingCacheFile(const std::string& path, std::vector<uint32_t>* words);
// Writes the file atomically, making its folder.
ZefResult WriteShadingCacheFile(const std::string& path, const std::vector<uint8_t>& bytes);
