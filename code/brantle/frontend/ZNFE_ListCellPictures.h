#pragma once
// What the picture cells of a list row draw: icons, meshes, a gap's line, tally marks and the
// segments of a power bar, as a list of pieces (a picture or mesh, its frame, place in the row's
// space, half size, turn and colour). The menu's graphic makes one instance per piece; the list is
// plain data so that the layout can be checked without a display. Texts are drawn elsewhere.
// Main thread only.
#include "code/brantle/frontend/ZNFE_ListCell.h"

#include <cstdint>
#include <string>
#include <vector>

struct ZefBitmapResourceRow;

struct ZNFE_CellPiece
{
    std::string Picture;
    bool Mesh = false;
    // The sprite frame shown (-1: the whole picture).
    int32_t Frame = -1;
    // Centre in the row's space (x 0 at the row's centre, y 0 on its middle line).
    float X = 0.0f;
    float Y = 0.0f;
    float HalfWidth = 0.0f;
    float HalfHeight = 0.0f;
    // Meshes: the depth scale and the column's orientation.
    float ScaleZ = 1.0f;
    XVector3 Orientation{0.0f, 0.0f, 0.0f};
    // Meshes: the clip to play (looping or once), the clip that loops after a once-played one, and
    // whether the front end's mesh light falls on it.
    std::string Anim;
    bool AnimLooping = false;
    std::string AnimNext;
    bool Lit = false;
    // A turn about the view axis (radians).
    float Turn = 0.0f;
    Color4ub Colour{255, 255, 255, 255};
};

inline constexpr const char* kZNFE_TallyPicture = "ZNFE.TallyCounters";
inline constexpr const char* kZNFE_PowerPicture = "ZNFE.PowerCounter";
inline constexpr const char* kZNFE_LinePicture = "ZNFE.PaddedLine";
// A list's scroll arrows: frame 0 points up, frame 1 down.
inline constexpr const char* kZNFE_ScrollArrowPicture = "ZNFE.ListNavigation";

class ZNFE_ListControlEntity;

// A list's scroll arrow as drawn: the arrow and its shadow (the same picture, darker, set off down
// and to the right), both in the list's space (0, 0 at the list's centre).
struct ZNFE_ScrollArrowLook
{
    bool Shown = false;
    ZNFE_CellPiece Arrow;
    ZNFE_CellPiece Shadow;
};

// Appends the pieces a cell draws (none for texts, plain gaps, hidden icons and empty names).
void ZNFE_CellPieces(const ZNFE_ListCell& cell, std::vector<ZNFE_CellPiece>* pieces);
// The look of the list's up (0) and down (1) scroll arrows, bobbing outward with the list's drift.
void ZNFE_ScrollArrowLooks(const ZNFE_ListControlEntity& list, ZNFE_ScrollArrowLook (&arrows)[2]);
// Gives the tally and power pictures their frames once their descriptors are loaded; a picture the
// data lacks is passed over.
void ZNFE_PrepareCellPictures();
// The pictures the cells draw (they join the game's tables when the program starts); count set.
const ZefBitmapResourceRow* ZNFE_GetListCellBitmapRows(uint32_t* count);
