#include "code/brantle/frontend/ZNFE_ListCellPictures.h"

#include "code/brantle/flow/GameResourceTables.h"
#include "code/brantle/frontend/ZNFE_ListControlEntity.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/ZefBitmapFlags.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Tally marks: a unit is 1/31 of the height; widths of the kinds in units, and the gap after a
// five-bar mark.
constexpr float kPictureMarkUnits[] = {8.0f, 8.0f, 8.0f, 8.0f, 36.0f, 24.0f, 8.0f};
constexpr float kPictureFiveBarGap = 4.0f;
constexpr uint8_t kPictureZeroMark = 6;
constexpr float kPictureQuarterTurn = 1.57079632679f;
// Frames of the tally picture (u, v from the top, w, h); the zero mark mirrors the first single one.
constexpr float kPictureTallyFrames[7][4] = {
    {0.078125f, 0.015625f, 0.125f, 0.484375f},  {0.3125f, 0.015625f, 0.125f, 0.484375f},
    {0.578125f, 0.015625f, 0.125f, 0.484375f},  {0.828125f, 0.015625f, 0.125f, 0.484375f},
    {0.015625f, 0.5f, 0.5625f, 0.484375f},      {0.609375f, 0.5f, 0.375f, 0.484375f},
    {0.203125f, 0.015625f, -0.125f, 0.484375f},
};
// Frames of the power picture: the whole image and the segment inside its rim.
constexpr float kPicturePowerFrames[2][4] = {{0.0f, 0.0f, 1.0f, 1.0f}, {0.0625f, 0.03125f, 0.8125f, 0.9375f}};
constexpr float kPictureLineHalfHeight = 2.0f;

// Section 46 stays for the whole run, as the list frames do.
const ZefBitmapResourceRow kListCellBitmapRows[] = {
    {kZNFE_TallyPicture, 46, 32, "FE_TallyCounters.tga", 1, 1, kBitmapFrameCounts},
    {kZNFE_PowerPicture, 46, 32, "FE_PowerCounter.tga", 1, 1, kBitmapFrameCounts},
    // A plain white bar, coloured by the gap.
    {kZNFE_LinePicture, 46, 32, "HUD_Bar.tga", 1, 1, kBitmapFrameCounts},
    // The scheme lists' left and right arrows and the title's divider halves, two frames each.
    {"ZNFE.ListLRArrows", 46, 32, "FE_ListLRArrows.tga", 2, 1, kBitmapFrameCounts},
    {"ZNFE.ListSubDivide", 46, 32, "FE_ListSubDivide.tga", 2, 1, kBitmapFrameCounts},
    // The scroll arrows (up, down) and the blot behind the set-up lists' icons.
    {kZNFE_ScrollArrowPicture, 46, 32, "FE_ListNavigation.tga", 2, 1, kBitmapFrameCounts},
    {"ZNFE.BlackSplodge1", 46, 32, "FE_BlackSplodge1.tga", 1, 1, kBitmapFrameCounts},
    // The flag shown by the team editor's flag items (the base layer's and the pop-ups'): each
    // item loads its flag picture into the one of its layer.
    {"ZNFE.FlagPlaceholder0", 46, 32, "UK.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.FlagPlaceholder1", 46, 32, "UK.tga", 1, 1, kBitmapFrameCounts},
    // The team lists' numbers of Gribs, computer skills and person, four frames each.
    {"ZNFE.TeamInfo01", 46, 32, "FE_TeamInfo01.tga", 4, 1, kBitmapFrameCounts},
    {"ZNFE.TeamInfo02", 46, 32, "FE_TeamInfo02.tga", 4, 1, kBitmapFrameCounts},
    {"ZNFE.TeamInfo03", 46, 32, "FE_TeamInfo03.tga", 4, 1, kBitmapFrameCounts},
    // The team lists' handicap (1, -1, 0) and allied-group (0 to 3) icons and the objective bullet.
    {"ZNFE.HandicapAllies", 46, 32, "FE_HandicapAllies.tga", 8, 1, kBitmapFrameCounts},
    // The on-screen keyboard's highlight under its active row.
    {"ZNFE.BlackSplodge2", 46, 32, "FE_BlackSplodge2.tga", 1, 1, kBitmapFrameCounts},
};

struct ListCellPictureRegistration
{
    ListCellPictureRegistration()
    {
        ZNAddGameBitmapResourceRows(kListCellBitmapRows, uint32_t(std::size(kListCellBitmapRows)));
    }
};
const ListCellPictureRegistration s_ListCellPictureRegistration;

template <size_t N> void PictureWriteFrames(const char* name, const float (&frames)[N][4])
{
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* found = manager != nullptr ? manager->FindResource(name) : nullptr;
    if (found == nullptr || found->GetKind() != kResourceKindBitmap ||
        !static_cast<XBaseResourceDescriptor*>(found)->GetClass()->IsDerivedFrom(&XBitmapDescriptor::sClass))
        return;
    auto* bitmap = static_cast<XBitmapDescriptor*>(static_cast<XBaseResourceDescriptor*>(found));
    if (bitmap->GetFrameCount() == N || ZefFailed(bitmap->SetFrameCount(N)))
        return;
    ZefVec2f* coords = bitmap->GetFrameCoords();
    ZefVec2f* sizes = bitmap->GetFrameSizes();
    if (coords == nullptr || sizes == nullptr)
        return;
    for (size_t i = 0; i < N; ++i) {
        // The table measures v from the top; the frames from the bottom.
        coords[i] = {frames[i][0], 1.0f - frames[i][1] - frames[i][3]};
        sizes[i] = {frames[i][2], frames[i][3]};
    }
}

void PiecesOfTally(const ZNFE_ListCell& cell, std::vector<ZNFE_CellPiece>* pieces)
{
    const float unit = 2.0f * cell.HalfHeight / 31.0f;
    float total = 0.0f;
    for (size_t i = 0; i < cell.Marks.size(); ++i) {
        const uint8_t kind = std::min<uint8_t>(cell.Marks[i], kPictureZeroMark);
        total += kPictureMarkUnits[kind] * unit;
        if (kind == 4 && i + 1 < cell.Marks.size())
            total += kPictureFiveBarGap * unit;
    }
    float x = cell.Centre - total / 2.0f;
    for (uint8_t mark : cell.Marks) {
        const uint8_t kind = std::min<uint8_t>(mark, kPictureZeroMark);
        const float width = kPictureMarkUnits[kind] * unit;
        ZNFE_CellPiece piece;
        piece.Picture = kZNFE_TallyPicture;
        piece.Frame = kind;
        piece.X = x + width / 2.0f;
        piece.HalfWidth = width / 2.0f;
        piece.HalfHeight = cell.HalfHeight;
        piece.Colour = cell.Colour;
        if (kind == kPictureZeroMark) {
            // The mirrored stroke on its side: a short dash as long as its slot is wide.
            piece.Turn = kPictureQuarterTurn;
            piece.HalfHeight = width / 2.0f;
        }
        pieces->push_back(piece);
        x += width + (kind == 4 ? kPictureFiveBarGap * unit : 0.0f);
    }
}

void PiecesOfPower(const ZNFE_ListCell& cell, std::vector<ZNFE_CellPiece>* pieces)
{
    const auto* power = static_cast<const ZNFE_PowerColumns*>(cell.Column.Get());
    const bool grow = power != nullptr && (power->m_Style == kPCS_Grow || power->m_Style == kPCS_GrowZeroDisable);
    const float g = cell.HalfWidth;
    for (int32_t i = 0; i < 10; ++i) {
        ZNFE_CellPiece piece;
        piece.Picture = kZNFE_PowerPicture;
        piece.Frame = 1;
        piece.X = cell.Centre + g * float(2 * i - 9);
        piece.HalfWidth = g;
        piece.HalfHeight = grow ? cell.HalfHeight / 2.0f * (1.0f + float(i) / 10.0f) : cell.HalfHeight;
        piece.Colour = ZNFE_PowerSegmentColour(i, i < cell.Lit);
        pieces->push_back(piece);
    }
}

} // namespace

void ZNFE_CellPieces(const ZNFE_ListCell& cell, std::vector<ZNFE_CellPiece>* pieces)
{
    // An icon kept out of the row's frame (no graphic for the frame) is still drawn; one not shown
    // has no picture.
    if (!cell.HasGraphic && cell.Kind != ZNFE_ListCellKind::Icon)
        return;
    switch (cell.Kind) {
    case ZNFE_ListCellKind::Text:
        return;
    case ZNFE_ListCellKind::Icon: {
        if (cell.Picture.empty())
            return;
        ZNFE_CellPiece piece;
        piece.Picture = cell.Picture;
        piece.Frame = cell.Frame;
        piece.X = cell.Centre;
        piece.HalfWidth = cell.HalfWidth;
        piece.HalfHeight = cell.HalfHeight;
        piece.Colour = cell.Colour;
        pieces->push_back(piece);
        return;
    }
    case ZNFE_ListCellKind::Gap: {
        if (!(cell.Width > 0.0f))
            return;
        ZNFE_CellPiece piece;
        piece.Picture = kZNFE_LinePicture;
        piece.X = cell.Centre;
        piece.HalfWidth = cell.Width / 2.0f;
        piece.HalfHeight = kPictureLineHalfHeight;
        piece.Colour = cell.Colour;
        pieces->push_back(piece);
        return;
    }
    case ZNFE_ListCellKind::Tally:
        PiecesOfTally(cell, pieces);
        return;
    case ZNFE_ListCellKind::Power:
        PiecesOfPower(cell, pieces);
        return;
    case ZNFE_ListCellKind::Mesh: {
        if (cell.Picture.empty())
            return;
        const auto* mesh = static_cast<const ZNFE_MeshColumns*>(cell.Column.Get());
        ZNFE_CellPiece piece;
        piece.Picture = cell.Picture;
        piece.Mesh = true;
        piece.X = cell.Centre;
        if (mesh != nullptr) {
            piece.HalfWidth = mesh->m_Scale.x;
            piece.HalfHeight = mesh->m_Scale.y;
            piece.ScaleZ = mesh->m_Scale.z;
            piece.Orientation = mesh->m_Orientation;
            piece.Lit = mesh->m_MeshLight;
        }
        piece.Anim = cell.Anim;
        piece.AnimLooping = cell.AnimLooping;
        piece.AnimNext = cell.AnimNext;
        pieces->push_back(piece);
        return;
    }
    }
}

void ZNFE_ScrollArrowLooks(const ZNFE_ListControlEntity& list, ZNFE_ScrollArrowLook (&arrows)[2])
{
    const ZNFE_ListControlDesc* d = list.GetListDescription();
    const float halfWidth = d != nullptr && std::isfinite(d->m_Arrow_ScaleX) ? d->m_Arrow_ScaleX : 0.0f;
    const float halfHeight = d != nullptr && std::isfinite(d->m_Arrow_ScaleY) ? d->m_Arrow_ScaleY : 0.0f;
    for (int i = 0; i < 2; ++i) {
        ZNFE_ScrollArrowLook& look = arrows[i];
        look = ZNFE_ScrollArrowLook{};
        look.Shown = list.IsArrowVisible(i);
        ZNFE_CellPiece& arrow = look.Arrow;
        arrow.Picture = kZNFE_ScrollArrowPicture;
        arrow.Frame = i;
        arrow.X = 0.0f;
        // The up arrow drifts up, the down arrow down.
        arrow.Y = list.GetArrowY(i) + (i == 0 ? list.GetArrowDrift() : -list.GetArrowDrift());
        arrow.HalfWidth = halfWidth;
        arrow.HalfHeight = halfHeight;
        arrow.Colour = list.GetArrowColour(i);
        look.Shadow = arrow;
        look.Shadow.X += halfHeight / 6.0f;
        look.Shadow.Y -= halfHeight / 6.0f;
        look.Shadow.Colour = list.GetArrowShadowColour(i);
    }
}

void ZNFE_PrepareCellPictures()
{
    PictureWriteFrames(kZNFE_TallyPicture, kPictureTallyFrames);
    PictureWriteFrames(kZNFE_PowerPicture, kPicturePowerFrames);
}

const ZefBitmapResourceRow* ZNFE_GetListCellBitmapRows(uint32_t* count)
{
    if (count != nullptr)
        *count = uint32_t(std::size(kListCellBitmapRows));
    return kListCellBitmapRows;
}
