#pragma once
// Plain value records of the scene data fields whose value types have no maths type of their
// own: two- and four-float vectors, float and byte colours and the packed integer vectors of
// the vertex sets. Each has exactly its value type's size, so arrays of them are field arrays.
#include <cstdint>

struct ZefVec2f
{
    float x, y;
};

struct ZefVec4f
{
    float x, y, z, w;
};

struct ZefColor4f
{
    float r, g, b, a;
};

struct ZefColor4ub
{
    uint8_t r, g, b, a;
};

struct ZefVec2s
{
    int16_t x, y;
};

struct ZefVec3s
{
    int16_t x, y, z;
};

struct ZefVec4s
{
    int16_t x, y, z, w;
};

struct ZefVec3b
{
    int8_t x, y, z;
};

struct ZefVec4b
{
    int8_t x, y, z, w;
};

static_assert(sizeof(ZefVec2f) == 8 && sizeof(ZefVec4f) == 16 && sizeof(ZefColor4f) == 16);
static_assert(sizeof(ZefColor4ub) == 4 && sizeof(ZefVec2s) == 4 && sizeof(ZefVec3s) == 6 && sizeof(ZefVec4s) == 8);
static_assert(sizeof(ZefVec3b) == 3 && sizeof(ZefVec4b) == 4);
