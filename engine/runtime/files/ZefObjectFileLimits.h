#pragma once
// What one object file (binary or XML) may bring to life, whatever it announces. A file asking
// for more is refused before its objects are made, so a small hostile file cannot exhaust the
// engine heap; well-formed data stays far below both limits.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class ZefClass;

constexpr uint64_t kZefMaxObjectsPerFile = uint64_t(1) << 19;      // 524,288 objects
constexpr uint64_t kZefMaxObjectBytesPerFile = uint64_t(64) << 20; // 64 MB of instances

// Counts what a file makes against the limits.
class ZefObjectFileBudget
{
public:
    // Takes count instances of cls; false (and nothing taken) past either limit.
    bool Take(const ZefClass* cls, uint64_t count);
    uint64_t GetObjects() const { return m_Objects; }
    uint64_t GetBytes() const { return m_Bytes; }

private:
    uint64_t m_Objects = 0;
    uint64_t m_Bytes = 0;
};
