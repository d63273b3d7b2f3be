/*
 * Builds the scene geometry behind the border frames and enters the frames and their bitmaps in
 * the game's resource tables. A static object adds both tables during start-up. Each custom row
 * names a load step, which gives the descriptor an empty root node, and a build step, which hangs
 * a textured triangle list under the instance's node. The build leaves the vertices at the origin,
 * so a frame has no extent until its Layout has run. Resource names, vertex counts and the place
 * of the shape under the root are shared with ZNFE_BorderFrames.cpp and have to stay in step with
 * it.
 */
#include "code/brantle/frontend/ZNFE_BorderResources.h"

#include "code/brantle/flow/GameResourceTables.h"
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "code/brantle/frontend/ZNFE_BorderLayout.h"
#include "code/brantle/hud/HudPanelBorder.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/ZefBitmapFlags.h"
#include "engine/resources/instances/XCustomInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XShape.h"

#include <iterator>

namespace {

// The bitmap table below writes the same two section numbers as plain literals. Each frame row
// here sits in the same section as the bitmap it draws, so a frame moved to the other section
// needs its bitmap moved with it.
constexpr SectionId kBorderSectionPermanent = 46;
constexpr SectionId kBorderSectionFrontEnd = 2;
constexpr SceneBinIndex kBorderBin = 32;
// Each row asks for a copy per instance, because the build adds a shape to the instance's node and
// Layout then rewrites its vertices. With shared geometry, two items using one border would
// overwrite each other's size.
constexpr uint16_t kBorderCopy = XCustomResource::kFlagCopyPerInstance;

// Makes an object through its class record and holds it in a smart pointer. The cast is unchecked,
// so T must be the class its own sClass creates; the callers test the result for null.
template <class T> ZefPtr<T> BorderResourceMake()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// Shared by the rows whose macro names it, which is all of them, whatever their build step. The
// root must be an interior node: BorderResourceBuild fails on another kind, and the shape frame's
// Layout gives up on it.
ZefResult BorderResourceLoad(XCustomDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return E_POINTER;
    ZefPtr<XInteriorNode> root = BorderResourceMake<XInteriorNode>();
    if (!root)
        return E_OUTOFMEMORY;
    root->m_Name = "BorderRoot";
    return descriptor->SetRootNode(root.Get());
}

// The row's parameter has two uses. With a null bitmapName it names the bitmap, as for paper. With
// a fixed bitmapName it only picks the texels: both list colours draw from FE.List.Border, and
// "Orange" selects the band.
ZefResult BorderResourceBuild(XCustomInstance* instance, ZNFE_FrameShape shape, const char* bitmapName)
{
    if (instance == nullptr)
        return E_POINTER;
    // The unchecked casts hold because these functions are entered as build steps in custom
    // resource rows only, so the descriptor is a custom one.
    auto* descriptor =
        static_cast<XCustomDescriptor*>(static_cast<XBaseResourceDescriptor*>(instance->GetDescriptor()));
    const char* parameter = descriptor != nullptr ? static_cast<const char*>(descriptor->GetUserData()) : nullptr;
    if (bitmapName == nullptr)
        bitmapName = parameter;
    XNode* node = instance->GetNode();
    if (node == nullptr || !node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        return E_FAIL;
    // All six objects are made and tested before anything is attached, so running out of memory
    // leaves the instance's node as it was.
    ZefPtr<XShape> frame = BorderResourceMake<XShape>();
    ZefPtr<XTriangleSet> triangles = BorderResourceMake<XTriangleSet>();
    ZefPtr<XCoord3fSet> coords = BorderResourceMake<XCoord3fSet>();
    ZefPtr<XTexCoord2fSet> uv = BorderResourceMake<XTexCoord2fSet>();
    ZefPtr<XColor4ubSet> colours = BorderResourceMake<XColor4ubSet>();
    ZefPtr<XSimpleShader> shader = BorderResourceMake<XSimpleShader>();
    if (!frame || !triangles || !coords || !uv || !colours || !shader)
        return E_OUTOFMEMORY;
    // Layout computes its expected count with the same function and leaves the shape alone on a
    // mismatch, so the count must not be worked out differently here.
    const uint32_t count = ZNFE_FrameVertexCount(shape);
    const std::vector<ZNFE_Texel> texels = ZNFE_FrameTexels(shape, parameter);
    // The three arrays run in parallel: entry v of each belongs to the same vertex, and each must
    // have count entries.
    XVector3* at = coords->m_Coord.Edit(count);
    ZefVec2f* t = uv->m_TexCoord.Edit(count);
    ZefColor4ub* c = colours->m_Color.Edit(count);
    for (uint32_t v = 0; v < count; ++v) {
        at[v] = {0.0f, 0.0f, 0.0f}; // the layout places them
        // Texels count from the top of the image and texture coordinates from the bottom, hence
        // the flip. The first paper vertex, texel (4, 5), becomes about (0.016, 0.980). The
        // divisor is fixed; the bitmap's real size is not consulted.
        t[v] = {texels[v].X / 256.0f, 1.0f - texels[v].Y / 256.0f};
        c[v] = {255, 255, 255, 255};
    }
    // The list has no index array, so every three vertices make a triangle: a paper frame's 54
    // vertices give 18 and a quad's 6 give 2.
    triangles->m_PrimitiveCount = count / 3;
    triangles->SetCoordSet(coords.Get());
    triangles->SetTexCoordSet(uv.Get());
    triangles->SetColorSet(colours.Get());
    (void)HudBorderShader(bitmapName, instance->GetBin(), shader.Get()); // untextured when missing, reported
    // Runs whatever the shader call returned, so a frame with a missing bitmap still has geometry
    // that Layout can size.
    frame->SetGeometry(triangles.Get());
    frame->SetShader(shader.Get());
    // Attached last, once the shape is complete. The root was loaded empty, so the shape becomes
    // child 0, which is where the frame's Layout looks for it. A failed add is passed back as the
    // build's result.
    return static_cast<XInteriorNode*>(node)->AddChild(frame.Get());
}

// A build step receives nothing but the instance, so each shape needs a small function of its own
// to name it. The null here makes the row's parameter the bitmap, which lets the normal and shadow
// papers share this step.
ZefResult BorderResourcePaper(XCustomInstance* i)
{
    return BorderResourceBuild(i, ZNFE_FrameShape::Paper, nullptr);
}
// Draws from the same bitmap as the armoury frame, but from the strip at x 204 to 253 and y 2 to
// 189, which the armoury's cells leave free.
ZefResult BorderResourceNamePlate(XCustomInstance* i)
{
    return BorderResourceBuild(i, ZNFE_FrameShape::NamePlate, nullptr);
}
// The bitmap is fixed because the row's parameter holds a colour word, which would otherwise be
// looked up as a bitmap name.
ZefResult BorderResourceList(XCustomInstance* i)
{
    return BorderResourceBuild(i, ZNFE_FrameShape::List, "FE.List.Border");
}
// Serves the five text states, which differ in their bitmap and not in their geometry.
ZefResult BorderResourceTextStrip(XCustomInstance* i)
{
    return BorderResourceBuild(i, ZNFE_FrameShape::TextStrip, nullptr);
}
ZefResult BorderResourceCharcoal(XCustomInstance* i)
{
    return BorderResourceBuild(i, ZNFE_FrameShape::Charcoal, nullptr);
}
// Serves the small and big buttons and the memory cards; the row's bitmap is the whole difference
// between them.
ZefResult BorderResourceWholeImage(XCustomInstance* i)
{
    return BorderResourceBuild(i, ZNFE_FrameShape::WholeImage, nullptr);
}
ZefResult BorderResourceArmoury(XCustomInstance* i)
{
    return BorderResourceBuild(i, ZNFE_FrameShape::Armoury, nullptr);
}
// The four navigation builds share three bitmaps, one per state, and the shape picks the quarter
// holding the icon. ZNFE_NavBorder lays these out as WholeImage, which works because both are
// single quads of 6 vertices.
ZefResult BorderResourceNavStart(XCustomInstance* i)
{
    return BorderResourceBuild(i, ZNFE_FrameShape::NavStart, nullptr);
}
ZefResult BorderResourceNavTick(XCustomInstance* i)
{
    return BorderResourceBuild(i, ZNFE_FrameShape::NavTick, nullptr);
}
ZefResult BorderResourceNavCross(XCustomInstance* i)
{
    return BorderResourceBuild(i, ZNFE_FrameShape::NavCross, nullptr);
}
ZefResult BorderResourceNavBack(XCustomInstance* i)
{
    return BorderResourceBuild(i, ZNFE_FrameShape::NavBack, nullptr);
}
// All six arrow pictures lie in one bitmap, so it is named here and the row's digit picks the
// cell: "0" to "2" are the left arrow's states, "3" to "5" the right's, each in the order normal,
// highlight, disabled.
ZefResult BorderResourcePageArrow(XCustomInstance* i)
{
    return BorderResourceBuild(i, ZNFE_FrameShape::PageArrow, "ZNFE.Nav.Border.Arrow");
}

// Fills in what the rows have in common: the bin, the load step and the copy flag. The values are
// positional and must follow the field order of ZefCustomResourceRow.
#define ZNFE_BORDER_ROW(name, section, build, parameter)                                                               \
    {                                                                                                                  \
        name, section, kBorderBin, &BorderResourceLoad, &build, parameter, kBorderCopy                                 \
    }

// The names must match those in ZNFE_BorderFrames.cpp and in the frame classes' constructors
// letter for letter; nothing checks this when compiling. Note that the page arrows use the shorter
// prefix "ZNFE.Bord.". The order of the rows does not follow the border type numbers, so a row
// cannot be found by type.
const ZefCustomResourceRow kBorderResourceRows[] = {
    ZNFE_BORDER_ROW("ZNFE.Border.BlueList", kBorderSectionPermanent, BorderResourceList, "Blue"),
    ZNFE_BORDER_ROW("ZNFE.Border.OrangeList", kBorderSectionPermanent, BorderResourceList, "Orange"),
    ZNFE_BORDER_ROW("ZNFE.Border.Armoury", kBorderSectionPermanent, BorderResourceArmoury, "ZNFE.Arm.Border"),
    // The HUD owns the communication panel's look: its twelve-cell frame.
    ZNFE_BORDER_ROW("ZNFE.Border.ComPanel", kBorderSectionPermanent, HudComPanelBorderBuild, "ZNFE.Com.Border"),
    ZNFE_BORDER_ROW("ZNFE.Border.Text.Norm", kBorderSectionPermanent, BorderResourceTextStrip,
                    "ZNFE.Text.Border.Normal"),
    ZNFE_BORDER_ROW("ZNFE.Border.Text.Dis", kBorderSectionPermanent, BorderResourceTextStrip,
                    "ZNFE.Text.Border.Disabled"),
    ZNFE_BORDER_ROW("ZNFE.Border.Text.Edit", kBorderSectionPermanent, BorderResourceTextStrip, "ZNFE.Text.Border.Edit"),
    ZNFE_BORDER_ROW("ZNFE.Border.Text.High", kBorderSectionPermanent, BorderResourceTextStrip,
                    "ZNFE.Text.Border.Highlight"),
    ZNFE_BORDER_ROW("ZNFE.Border.Text.Act", kBorderSectionPermanent, BorderResourceTextStrip,
                    "ZNFE.Text.Border.Active"),
    ZNFE_BORDER_ROW("ZNFE.Border.Text.Coal", kBorderSectionPermanent, BorderResourceCharcoal,
                    "ZNFE.Text.Border.Charcoal"),
    ZNFE_BORDER_ROW("ZNFE.Border.ButS.Norm", kBorderSectionFrontEnd, BorderResourceWholeImage, "ZNFE.BS.Border.Normal"),
    ZNFE_BORDER_ROW("ZNFE.Border.ButS.Dis", kBorderSectionFrontEnd, BorderResourceWholeImage,
                    "ZNFE.BS.Border.Disabled"),
    ZNFE_BORDER_ROW("ZNFE.Border.ButS.High", kBorderSectionFrontEnd, BorderResourceWholeImage,
                    "ZNFE.BS.Border.Highlight"),
    ZNFE_BORDER_ROW("ZNFE.Border.ButB.Norm", kBorderSectionFrontEnd, BorderResourceWholeImage, "ZNFE.BB.Border.Normal"),
    // The big button has no disabled art.
    ZNFE_BORDER_ROW("ZNFE.Border.ButB.Dis", kBorderSectionFrontEnd, BorderResourceWholeImage, "ZNFE.BB.Border.Normal"),
    ZNFE_BORDER_ROW("ZNFE.Border.ButB.High", kBorderSectionFrontEnd, BorderResourceWholeImage,
                    "ZNFE.BB.Border.Highlight"),
    ZNFE_BORDER_ROW("ZNFE.Border.Mem.Norm", kBorderSectionFrontEnd, BorderResourceWholeImage, "FE.I.MemCard"),
    ZNFE_BORDER_ROW("ZNFE.Border.Mem.High", kBorderSectionFrontEnd, BorderResourceWholeImage, "FE.I.MemCard_High"),
    ZNFE_BORDER_ROW("ZNFE.Border.Mem.Dis", kBorderSectionFrontEnd, BorderResourceWholeImage, "FE.I.MemCard_Dis"),
    ZNFE_BORDER_ROW("ZNFE.Border.Start.Norm", kBorderSectionFrontEnd, BorderResourceNavStart, "ZNFE.Nav.Border.Normal"),
    ZNFE_BORDER_ROW("ZNFE.Border.Start.Dis", kBorderSectionFrontEnd, BorderResourceNavStart,
                    "ZNFE.Nav.Border.Disabled"),
    ZNFE_BORDER_ROW("ZNFE.Border.Start.High", kBorderSectionFrontEnd, BorderResourceNavStart,
                    "ZNFE.Nav.Border.Highlight"),
    ZNFE_BORDER_ROW("ZNFE.Border.Tick.Norm", kBorderSectionFrontEnd, BorderResourceNavTick, "ZNFE.Nav.Border.Normal"),
    ZNFE_BORDER_ROW("ZNFE.Border.Tick.Dis", kBorderSectionFrontEnd, BorderResourceNavTick, "ZNFE.Nav.Border.Disabled"),
    ZNFE_BORDER_ROW("ZNFE.Border.Tick.High", kBorderSectionFrontEnd, BorderResourceNavTick,
                    "ZNFE.Nav.Border.Highlight"),
    ZNFE_BORDER_ROW("ZNFE.Border.Cross.Norm", kBorderSectionFrontEnd, BorderResourceNavCross, "ZNFE.Nav.Border.Normal"),
    ZNFE_BORDER_ROW("ZNFE.Border.Cross.Dis", kBorderSectionFrontEnd, BorderResourceNavCross,
                    "ZNFE.Nav.Border.Disabled"),
    ZNFE_BORDER_ROW("ZNFE.Border.Cross.High", kBorderSectionFrontEnd, BorderResourceNavCross,
                    "ZNFE.Nav.Border.Highlight"),
    ZNFE_BORDER_ROW("ZNFE.Border.Back.Norm", kBorderSectionFrontEnd, BorderResourceNavBack, "ZNFE.Nav.Border.Normal"),
    ZNFE_BORDER_ROW("ZNFE.Border.Back.Dis", kBorderSectionFrontEnd, BorderResourceNavBack, "ZNFE.Nav.Border.Disabled"),
    ZNFE_BORDER_ROW("ZNFE.Border.Back.High", kBorderSectionFrontEnd, BorderResourceNavBack,
                    "ZNFE.Nav.Border.Highlight"),
    ZNFE_BORDER_ROW("ZNFE.Bord.ArrowLeft.Norm", kBorderSectionFrontEnd, BorderResourcePageArrow, "0"),
    ZNFE_BORDER_ROW("ZNFE.Bord.ArrowLeft.High", kBorderSectionFrontEnd, BorderResourcePageArrow, "1"),
    ZNFE_BORDER_ROW("ZNFE.Bord.ArrowLeft.Dis", kBorderSectionFrontEnd, BorderResourcePageArrow, "2"),
    ZNFE_BORDER_ROW("ZNFE.Bord.ArrowRight.Norm", kBorderSectionFrontEnd, BorderResourcePageArrow, "3"),
    ZNFE_BORDER_ROW("ZNFE.Bord.ArrowRight.High", kBorderSectionFrontEnd, BorderResourcePageArrow, "4"),
    ZNFE_BORDER_ROW("ZNFE.Bord.ArrowRight.Dis", kBorderSectionFrontEnd, BorderResourcePageArrow, "5"),
    ZNFE_BORDER_ROW("ZNFE.Border.NamePlate", kBorderSectionPermanent, BorderResourceNamePlate, "ZNFE.Arm.Border"),
    ZNFE_BORDER_ROW("ZNFE.Border.PaperNormal", kBorderSectionPermanent, BorderResourcePaper, "ZNFE.PaperPopUp1"),
    ZNFE_BORDER_ROW("ZNFE.Border.PaperShadow", kBorderSectionPermanent, BorderResourcePaper, "ZNFE.PaperPopUp2"),
};

#undef ZNFE_BORDER_ROW

// The first column is the name a build step passes to HudBorderShader, taken from a row's
// parameter or fixed in the step. Names, not files, tell the states apart: the normal and disabled
// memory cards are two names for one image.
const ZefBitmapResourceRow kBorderBitmapRows[] = {
    {"FE.List.Border", 46, 32, "Text_Border_List.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.Arm.Border", 46, 32, "Weapon Panel Main.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.Com.Border", 46, 32, "Com Panel.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.Text.Border.Normal", 46, 32, "Border Normal.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.Text.Border.Disabled", 46, 32, "Border Disabled.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.Text.Border.Edit", 46, 32, "Border Edit.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.Text.Border.Highlight", 46, 32, "Border Highlight.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.Text.Border.Active", 46, 32, "Border Active.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.Text.Border.Charcoal", 46, 32, "Text_Border_Charcoal.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.PaperPopUp1", 46, 33, "PaperPopup01.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.PaperPopUp2", 46, 33, "PaperPopup02.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.BS.Border.Normal", 2, 33, "ButtonSmall Normal.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.BS.Border.Disabled", 2, 33, "ButtonSmall Disabled.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.BS.Border.Highlight", 2, 33, "ButtonSmall Highlight.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.BB.Border.Normal", 2, 33, "ButtonBig Normal.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.BB.Border.Highlight", 2, 33, "ButtonBig Highlight.tga", 1, 1, kBitmapFrameCounts},
    {"FE.I.MemCard", 2, 31, "Icon_MemPS2.tga", 1, 1, kBitmapFrameCounts},
    {"FE.I.MemCard_High", 2, 31, "Icon_MemPS2_High.tga", 1, 1, kBitmapFrameCounts},
    {"FE.I.MemCard_Dis", 2, 31, "Icon_MemPS2.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.Nav.Border.Normal", 2, 33, "Nav Normal.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.Nav.Border.Disabled", 2, 33, "Nav Disabled.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.Nav.Border.Highlight", 2, 33, "Nav Highlight.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.Nav.Border.Arrow", 2, 33, "Nav ArrowPage.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.Speech.Border.Edge", 2, 33, "Speech Popup.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.Paper.Border.Back", 2, 33, "SpeechPopup Paper.tga", 1, 1, kBitmapFrameCounts},
    // Under every menu title (the title places and stretches it).
    {"ZNFE.TitleUnderline", 46, 31, "Title Underline.tga", 1, 1, kBitmapFrameCounts},
};

// The rows join the game's tables before the display starts.
struct BorderResourceRegistration
{
    // Hands over the addresses of the two static tables with their lengths taken from the arrays,
    // so a row added above is registered without a count to update.
    BorderResourceRegistration()
    {
        ZNAddGameBitmapResourceRows(kBorderBitmapRows, uint32_t(std::size(kBorderBitmapRows)));
        ZNAddGameCustomResourceRows(kBorderResourceRows, uint32_t(std::size(kBorderResourceRows)));
    }
};
// Its constructor does the registering, so the object must stay although nothing refers to it.
// Keep it below both tables: objects in one source file are initialised in order of definition,
// and the tables have to be filled first.
const BorderResourceRegistration s_BorderResourceRegistration;

} // namespace

// The count is optional and may be null. The returned rows are the static table itself, valid for
// the whole run and not to be freed by the caller.
const ZefCustomResourceRow* ZNFE_GetBorderResourceRows(uint32_t* count)
{
    if (count != nullptr)
        *count = uint32_t(std::size(kBorderResourceRows));
    return kBorderResourceRows;
}

// Works as the custom rows' accessor does, but the count covers more than frame art: the speech
// bubble's bitmaps and the title underline are in this table too.
const ZefBitmapResourceRow* ZNFE_GetBorderBitmapRows(uint32_t* count)
{
    if (count != nullptr)
        *count = uint32_t(std::size(kBorderBitmapRows));
    return kBorderBitmapRows;
}
