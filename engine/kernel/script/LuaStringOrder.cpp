// Lua orders two strings with the C library's strcoll. The program brings its own, which the
// Lua library binds to in place of the C library's:
// - plain byte order, whatever locale the user runs: a level script that sorts names must see
//   the same order on every peer of a match;
// - inside a script call the compared bytes are charged to the call's instruction count, so a
//   script that compares huge strings over and over ends as one that ran too long instead of
//   hanging the game (Lua counts each comparison as one instruction, whatever its length).
// Outside script calls it is the C locale's collation, which is byte order.
#include "engine/kernel/script/XLuaContext.h"

#include <cstddef>

extern "C" int strcoll(const char* left, const char* right) noexcept
{
    // A call whose count is used up is ending: answer at once, without reading the strings.
    // Not equal, so Lua does not go on to measure them either.
    if (!XLuaContext::ChargeStringOrder(0))
        return -1;
    size_t same = 0;
    while (left[same] != '\0' && left[same] == right[same])
        ++same;
    XLuaContext::ChargeStringOrder(same + 1);
    return int(static_cast<unsigned char>(left[same])) - int(static_cast<unsigned char>(right[same]));
}
