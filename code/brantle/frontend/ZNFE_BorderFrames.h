#pragma once
// The border frames items draw round themselves, one per border type (ZNFE_BorderTypeEnum: 0 none,
// 1 to 46 frames). A shape frame is a handle on one frame resource (ZNFE_BorderResources.h): a
// flat triangle list textured from one image, whose vertices its Layout moves for the wanted size
// (a nine-slice keeping its corners, a three-piece strip, a twelve-piece panel, a stretched quad).
// The speech bubble builds itself from sprites instead (ZNFE_SpeechBubble.h). Coordinates are
// front-end units in the item's plane, centred on the item; half extents are passed.
#include "code/brantle/frontend/ZNFE_BorderLayout.h"
#include "code/brantle/frontend/ZNFE_GfxHandle.h"

#include <memory>

class ZNFE_ShapeFrame : public ZNFE_GfxHandle
{
public:
    ZNFE_ShapeFrame(const char* resourceName, SceneBinIndex bin, ZNFE_FrameShape shape);
    // Moves the shape's vertices to the grid laid out for (w, h) and sets its bounds; without an
    // instance only the half size is remembered.
    void Layout(float w, float h, float margin, bool exact) override;
    ZNFE_FrameShape GetShape() const { return m_Shape; }

private:
    ZNFE_FrameShape m_Shape;
};

// The frame classes the border types make; each passes its row's resource name.
class ZNFE_PaperBorder : public ZNFE_ShapeFrame
{
public:
    ZNFE_PaperBorder(const char* resourceName, SceneBinIndex bin)
        : ZNFE_ShapeFrame(resourceName, bin, ZNFE_FrameShape::Paper)
    {
    }
};
class ZNFE_NamePlateBorder : public ZNFE_ShapeFrame
{
public:
    explicit ZNFE_NamePlateBorder(SceneBinIndex bin)
        : ZNFE_ShapeFrame("ZNFE.Border.NamePlate", bin, ZNFE_FrameShape::NamePlate)
    {
    }
};
class ZNFE_ListBorder : public ZNFE_ShapeFrame
{
public:
    ZNFE_ListBorder(const char* resourceName, SceneBinIndex bin)
        : ZNFE_ShapeFrame(resourceName, bin, ZNFE_FrameShape::List)
    {
    }
};
class ZNFE_TextBorder : public ZNFE_ShapeFrame
{
public:
    ZNFE_TextBorder(const char* resourceName, SceneBinIndex bin)
        : ZNFE_ShapeFrame(resourceName, bin, ZNFE_FrameShape::TextStrip)
    {
    }
};
class ZNFE_CharcoalBorder : public ZNFE_ShapeFrame
{
public:
    explicit ZNFE_CharcoalBorder(SceneBinIndex bin)
        : ZNFE_ShapeFrame("ZNFE.Border.Text.Coal", bin, ZNFE_FrameShape::Charcoal)
    {
    }
};
class ZNFE_ButtonBorder : public ZNFE_ShapeFrame
{
public:
    ZNFE_ButtonBorder(const char* resourceName, SceneBinIndex bin)
        : ZNFE_ShapeFrame(resourceName, bin, ZNFE_FrameShape::WholeImage)
    {
    }
};
// Laid out as the buttons (the quad's texels differ, which the resource decides).
class ZNFE_NavBorder : public ZNFE_ShapeFrame
{
public:
    ZNFE_NavBorder(const char* resourceName, SceneBinIndex bin)
        : ZNFE_ShapeFrame(resourceName, bin, ZNFE_FrameShape::WholeImage)
    {
    }
};
class ZNFE_ArmouryBorder : public ZNFE_ShapeFrame
{
public:
    explicit ZNFE_ArmouryBorder(SceneBinIndex bin)
        : ZNFE_ShapeFrame("ZNFE.Border.Armoury", bin, ZNFE_FrameShape::Armoury)
    {
    }
};
// The communication panel's frame, the HUD's twelve-cell mesh (HudPanelBorder.h): Layout (w, h,
// margin, exact) builds it as the panel's Build (w, h, extra, noMargin) does; the margin plays no
// part.
class ZNFE_ComPanelBorder : public ZNFE_GfxHandle
{
public:
    explicit ZNFE_ComPanelBorder(SceneBinIndex bin) : ZNFE_GfxHandle("ZNFE.Border.ComPanel", bin) {}
    void Layout(float w, float h, float margin, bool exact) override;
};

constexpr uint32_t kZNFE_BorderTypeCount = 47;

// The frame resource of a border type; null for 0, 36, 37 (the bubble's sprites), 47 and beyond.
const char* ZNFE_BorderResourceName(uint32_t type);

// A new frame for the type, owned by the caller; null for 0, 47 and anything outside 1..46.
// Type 46 is tinted half see-through while a game runs (alpha 128), else alpha 240.
std::unique_ptr<ZNFE_GfxHandle> ZNFE_CreateBorder(uint32_t type, SceneBinIndex bin);
