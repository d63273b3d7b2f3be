#pragma once
// A small mesh file (a group of shapes, a moved group and its clips) and the files fuzz inputs
// make of it: an input that starts with the object file's tag is a whole file as it stands; any
// other is a list of changes to the small mesh file (a cut at the position its first two bytes
// give, then three-byte writes: position, byte), so that short runs reach deep into the mesh
// reader instead of stopping at the tag.
#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<uint8_t> FuzzMeshFileOf(const uint8_t* data, size_t size);
