#pragma once
// Kinds of data resources, the flags of adding them and the bank format flags.
#include <cstdint>

enum DataResourceKind : int32_t
{
    kDRK_Int32 = 0,
    kDRK_Uint32 = 1, // also booleans
    kDRK_Float32 = 2,
    kDRK_Vector = 3,
    kDRK_String = 4,
    kDRK_Container = 5,
    kDRK_StringTable = 6,
    kDRK_Color = 7,
    kDRK_Undefined = 8, // the answer for a name that has no resource
};

// Flags of AddResource (the low byte of one flag word; LoadBank passes the same byte on).
constexpr uint32_t kADR_Overwrite = 0x01;
constexpr uint32_t kADR_KeepSection = 0x04;
constexpr uint32_t kADR_MoveSection = 0x08;
constexpr uint32_t kADR_ReplaceObject = 0x10;
constexpr uint32_t kADR_BinaryFormat = 0x20;
constexpr uint32_t kADR_XmlFormat = 0x40;
// The bits that steer an add or name a file's format: no value of a bank keeps them.
constexpr uint32_t kADR_AddingFlags =
    kADR_Overwrite | kADR_KeepSection | kADR_MoveSection | kADR_ReplaceObject | kADR_BinaryFormat | kADR_XmlFormat;

// "int32", "uint32", ... as the resource dump prints them; "Undefined" outside 0..7.
const char* DataResourceDumpName(int32_t kind);
// "Int32", "Uint32", ... as GetKindName answers them; "Undefined" outside 0..7.
const char* DataResourceKindName(int32_t kind);

// Four colour bytes, red first.
struct Color4ub
{
    uint8_t r, g, b, a;
};
static_assert(sizeof(Color4ub) == 4);
