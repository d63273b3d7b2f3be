/*
 * Maps a grave style number to its model resource and display text through one fixed table, with a
 * range check in both lookups.
 */
#include "code/brantle/data/match/GraveStyles.h"

namespace {

// Both strings are literals, so the pointers the lookups hand out stay valid for the whole run and
// must not be freed.
struct GraveStyle
{
    const char* Resource;
    const char* Text;
};

// The row position is the style number: Grave.Cross is style 3, so inserting or reordering rows
// changes what an existing number means. The text name cannot be derived from the resource name,
// as style 10 pairs Grave.Bulb with FETXT.Grave.Weird and style 13 pairs Grave.SkullnBones with
// FETXT.Grave.Skull. A seventeenth row would not compile until kGraveStyleCount grows; a missing
// row would leave null names inside the valid range.
const GraveStyle kGraveStyles[kGraveStyleCount] = {
    {"Grave.Arabian", "FETXT.Grave.Arabian"},
    {"Grave.Building", "FETXT.Grave.Building"},
    {"Grave.Camelot", "FETXT.Grave.Camelot"},
    {"Grave.Cross", "FETXT.Grave.Cross"},
    {"Grave.Prehistoric", "FETXT.Grave.Prehistoric"},
    {"Grave.Pyramid", "FETXT.Grave.Pyramid"},
    {"Grave.Space", "FETXT.Grave.Space"},
    {"Grave.Temple", "FETXT.Grave.Temple"},
    {"Grave.WildWest", "FETXT.Grave.WildWest"},
    {"Grave.Grib", "FETXT.Grave.Grib"},
    {"Grave.Bulb", "FETXT.Grave.Weird"},
    {"Grave.Obelisk", "FETXT.Grave.Obelisk"},
    {"Grave.Marble", "FETXT.Grave.Marble"},
    {"Grave.SkullnBones", "FETXT.Grave.Skull"},
    {"Grave.Eye", "FETXT.Grave.Eye"},
    {"Grave.Brown", "FETXT.Grave.Brown"},
};

} // namespace

const char* GraveStyleName(uint32_t style)
{
    // The number is unsigned, so a -1 passed in becomes a huge value and also yields null; style
    // 15 is the last with a name.
    return style < kGraveStyleCount ? kGraveStyles[style].Resource : nullptr;
}

const char* GraveStyleTextName(uint32_t style)
{
    return style < kGraveStyleCount ? kGraveStyles[style].Text : nullptr;
}
