#pragma once
// Status codes and GUIDs: the vocabulary every engine interface speaks.
#include <cstdint>
#include <cstring>

// 32-bit status of every operation that can fail; negative means failure. The type is
// [[nodiscard]]: a call whose status is dropped does not compile, so no failure goes unseen.
// Where a failure really changes nothing for the caller, write (void) before the call and say why.
enum [[nodiscard]] ZefResult : int32_t{
    S_OK = 0,
    S_FALSE = 1, // nothing done, or unchanged
    E_NOTIMPL = int32_t(0x80004001u),
    E_NOINTERFACE = int32_t(0x80004002u),
    E_POINTER = int32_t(0x80004003u),
    E_FAIL = int32_t(0x80004005u),
    E_OUTOFMEMORY = int32_t(0x8007000Eu),
    E_INVALIDARG = int32_t(0x80070057u),
    ZEF_E_ENDOFDATA = int32_t(0x90000001u),
    ZEF_E_BADSEEKORIGIN = int32_t(0x90000002u),
    ZEF_E_SEEKPASTEND = int32_t(0x90000003u),
    ZEF_E_OPENFAILED = int32_t(0x90000004u),
    // A handler's way to end a traversal early. It carries the failure bit on purpose: every
    // enclosing walk passes it on like an error, and only the code that started the walk (the
    // search action, the game's locator searches) turns it into success.
    ZEF_E_STOPTRAVERSAL = int32_t(0x90000005u),
};
// The design's name for the same status. Its "S_" says success but the value fails: new code
// writes ZEF_E_STOPTRAVERSAL.
constexpr ZefResult ZEF_S_NOHANDLER = ZEF_E_STOPTRAVERSAL;

constexpr bool ZefSucceeded(ZefResult r)
{
    return r >= 0;
}
constexpr bool ZefFailed(ZefResult r)
{
    return r < 0;
}

// For a run of steps that all go ahead whatever one answers: first keeps the earliest failure.
constexpr void ZefKeepFirstFailure(ZefResult& first, ZefResult next)
{
    if (ZefSucceeded(first) && ZefFailed(next))
        first = next;
}

// A 16-byte GUID in the usual in-memory layout: Data1..Data3 are little-endian numbers
// when written to files, Data4 is a plain byte array.
struct ZefGuid
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    friend bool operator==(const ZefGuid& a, const ZefGuid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    friend bool operator!=(const ZefGuid& a, const ZefGuid& b) { return !(a == b); }
};
static_assert(sizeof(ZefGuid) == 16);

// Byte order of the 16 bytes as laid out in memory on this (little-endian) machine.
inline int ZefCompareGuid(const ZefGuid& a, const ZefGuid& b)
{
    return std::memcmp(&a, &b, sizeof a);
}

namespace zef_detail {
constexpr uint32_t HexDigit(char c)
{
    return (c >= '0' && c <= '9')   ? uint32_t(c - '0')
           : (c >= 'a' && c <= 'f') ? uint32_t(c - 'a' + 10)
           : (c >= 'A' && c <= 'F') ? uint32_t(c - 'A' + 10)
                                    : throw "bad hexadecimal digit in GUID literal";
}
constexpr uint32_t Hex(const char* s, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 4) | HexDigit(s[i]);
    return v;
}
} // namespace zef_detail

// Compile-time GUID from its text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional).
constexpr ZefGuid ZefMakeGuid(const char* text)
{
    using zef_detail::Hex;
    const char* s = text[0] == '{' ? text + 1 : text;
    ZefGuid g{};
    g.Data1 = Hex(s, 8);
    g.Data2 = uint16_t(Hex(s + 9, 4));
    g.Data3 = uint16_t(Hex(s + 14, 4));
    g.Data4[0] = uint8_t(Hex(s + 19, 2));
    g.Data4[1] = uint8_t(Hex(s + 21, 2));
    for (int i = 0; i < 6; ++i)
        g.Data4[2 + i] = uint8_t(Hex(s + 24 + 2 * i, 2));
    return g;
}

constexpr ZefGuid ZEF_GUID_NULL{};
