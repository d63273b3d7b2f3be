#include "code/brantle/frontend/ZNFE_MenuGraphic.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/ZNFE_BaseMenu.h"
#include "code/brantle/frontend/ZNFE_BorderFrames.h"
#include "code/brantle/frontend/ZNFE_BriefingEntity.h"
#include "code/brantle/frontend/ZNFE_BubblePlacement.h"
#include "code/brantle/frontend/ZNFE_ButtonEntity.h"
#include "code/brantle/frontend/ZNFE_DetailButtonEntity.h"
#include "code/brantle/frontend/ZNFE_FlagObjectEntity.h"
#include "code/brantle/frontend/ZNFE_GfxTables.h"
#include "code/brantle/frontend/ZNFE_GribpotControlEntity.h"
#include "code/brantle/frontend/ZNFE_ImageViewEntity.h"
#include "code/brantle/frontend/ZNFE_LandscapeEntity.h"
#include "code/brantle/frontend/ZNFE_LandscapePreviewHolder.h"
#include "code/brantle/frontend/ZNFE_LandscapeWrapperEntity.h"
#include "code/brantle/frontend/ZNFE_ListCellPictures.h"
#include "code/brantle/frontend/ZNFE_ListControlEntity.h"
#include "code/brantle/frontend/ZNFE_SoftwareKeyboardEntity.h"
#include "code/brantle/frontend/ZNFE_SpeechBubble.h"
#include "code/brantle/frontend/ZNFE_TextBoxEntity.h"
#include "code/brantle/frontend/ZNFE_TextEditBoxEntity.h"
#include "code/brantle/frontend/ZNFE_TextScrollerEntity.h"
#include "code/brantle/frontend/ZNFE_TitleControlEntity.h"
#include "code/brantle/land/generators/RandomLandGeneratorService.h"
#include "code/brantle/land/generators/RandomLandPreviewGraphicEntity.h"
#include "code/brantle/rules/GribpotService.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/XTextDescriptor.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/XTextInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/system/ZefTimer.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace {

// The largest label a button fits into its frame, as a share of its height.
constexpr float kMenuGraphicLabelShare = 1.1f;
constexpr float kMenuGraphicTitleSize = 40.0f;
constexpr const char* kTitleUnderline = "ZNFE.TitleUnderline";
// A landscape box's pictures go above its frame (layer + 33), whose panel would hide them.
constexpr int32_t kLandscapePictureBin = 34;
// The random source a briefing's letter animation plays with.
constexpr uint32_t kBriefingAnimationSeed = 34;

ZefColor4ub MenuGraphicColour(const Color4ub& c)
{
    return {c.r, c.g, c.b, c.a};
}

XVector3 MenuGraphicPlace(const ZNFE_BaseItem* item)
{
    return ZNFE_PlaceItem(item).At;
}

XVector3 MenuGraphicScale(const ZNFE_BaseItem* item)
{
    ZNFE_BaseItemDesc* d = item->GetDescription();
    if (d != nullptr && d->GetClass()->IsDerivedFrom(&ZNFE_BaseGfxItemDesc::sClass))
        return static_cast<ZNFE_BaseGfxItemDesc*>(d)->m_Scale;
    return {50.0f, 50.0f, 1.0f};
}

// Where a menu's frame stands: the menu's placement moved by the frame's offset among its items.
ZNFE_ItemPlacement MenuGraphicFramePlace(const ZNFE_BaseMenu& menu, const ZNFE_FrameBox& box)
{
    ZNFE_ItemPlacement placed = ZNFE_PlaceItem(&menu);
    placed.At.x += box.X * placed.ScaleX;
    placed.At.y += box.Y * placed.ScaleY;
    return placed;
}

SceneBinIndex MenuGraphicBin(int32_t bin)
{
    return SceneBinIndex(std::clamp(bin, 0, 254));
}

// A bitmap named by a resource reference: the name, optionally followed by ':' and the frame shown.
bool MenuGraphicBitmap(std::string reference, GraphicalInstanceHolder* holder, SceneBinIndex bin)
{
    int32_t frame = -1;
    if (const size_t colon = reference.rfind(':'); colon != std::string::npos) {
        const std::string number = reference.substr(colon + 1);
        if (!number.empty() && number.size() <= 3 && number.find_first_not_of("0123456789") == std::string::npos)
            frame = std::min(std::stoi(number), 255);
        reference.resize(colon);
    }
    if (ZefFailed(ZNSetGraphicalInstance(reference.c_str(), holder, bin, kResourceKindBitmap))) {
        holder->Reset();
        return false;
    }
    if (auto* bitmap = ZNInstanceAs<XBitmapInstance>(*holder); bitmap != nullptr && frame >= 0)
        (void)bitmap->SetFrame(uint8_t(frame)); // looks only
    return true;
}

} // namespace

ZNFE_ItemPlacement ZNFE_PlaceItem(const ZNFE_BaseItem* item)
{
    std::vector<const ZNFE_BaseItem*> chain;
    for (const ZNFE_BaseItem* i = item; i != nullptr && chain.size() <= size_t(kZNFE_MaxItemDepth) + 1;
         i = i->GetParent())
        chain.push_back(i);
    ZNFE_ItemPlacement placed;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        XVector3 p{0.0f, 0.0f, 0.0f};
        ZNFE_BaseItemDesc* d = (*it)->GetDescription();
        if (d != nullptr && d->GetClass()->IsDerivedFrom(&ZNFE_BaseGfxItemDesc::sClass))
            p = static_cast<ZNFE_BaseGfxItemDesc*>(d)->m_Position;
        if (const auto* menu = dynamic_cast<const ZNFE_BaseMenu*>(*it); menu != nullptr && menu->IsBubblePlaced())
            p = {menu->GetBubbleX(), menu->GetBubbleY(), p.z};
        const ZNFE_ItemPose pose = (*it)->GetTransition().GetPose();
        placed.At = {placed.At.x + placed.ScaleX * (p.x + pose.X), placed.At.y + placed.ScaleY * (p.y + pose.Y),
                     placed.At.z + p.z};
        placed.ScaleX *= pose.ScaleX;
        placed.ScaleY *= pose.ScaleY;
    }
    return placed;
}

struct ZNFE_MenuGraphic::Picture
{
    enum class Kind : uint8_t
    {
        Button,
        TextBox,
        Title,
        Menu,
        List,
        Detail,
        Keyboard,
        Scroller,
        Gribpot,
        Landscape,
        Flag,
        ImageView,
        Briefing,
    };
    ZNFE_BaseItem* Item = nullptr;
    Kind What = Kind::Button;
    // The frames made so far, by border type; the shown one's type (0: none).
    std::map<uint32_t, std::unique_ptr<ZNFE_GfxHandle>> Frames;
    uint32_t ShownFrame = 0;
    std::vector<GraphicalInstanceHolder> Texts;
    std::vector<std::string> ShownTexts;
    // Titles: the wobble has been started (it plays once).
    bool Wobbled = false;
    // Lists: the cells' pictures and meshes, a pool handed out in order like the texts, with the
    // name each slot was made of.
    std::vector<GraphicalInstanceHolder> Pieces;
    std::vector<std::string> PieceNames;
    // Meshes: the clip asked for, the running clip's handle and the clip that loops after it.
    struct Clip
    {
        std::string Asked;
        int32_t Handle = -1;
        std::string Next;
    };
    std::vector<Clip> PieceClips;
    // The placement last applied (a clip moves and scales the item).
    float ShownPlace[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // Menus: the frame box (half extents and offset) the frame was last laid out for.
    float ShownBox[4] = {-1.0f, -1.0f, 0.0f, 0.0f};
    uint32_t ShownFront = 0xFFFFFFFFu;
    uint32_t ShownBack = 0xFFFFFFFFu;
    bool Hidden = false;
    // Lists: the highlighted row's frame, its type and where it was laid out.
    std::unique_ptr<ZNFE_GfxHandle> RowFrame;
    uint32_t RowFrameType = 0;
    float RowFrameKey[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Lists: the scroll arrows (up, down) and their shadows.
    GraphicalInstanceHolder Arrows[2];
    GraphicalInstanceHolder ArrowShadows[2];
    // Landscape boxes: the picture shown and its name; the generated landscape's picture and the
    // generation it shows.
    GraphicalInstanceHolder Image;
    std::string ShownImage;
    std::unique_ptr<ZNFE_LandscapePreviewHolder> Preview;
    // Image views: the change of the view's picture shown.
    uint32_t ShownChange = 0;
    // Text entry boxes: the text cursor (a bar at the cursor's place) and whether its showing was
    // told to the log since the box last hid it.
    GraphicalInstanceHolder Cursor;
    bool CursorTold = false;
};

size_t ZNFE_FontMeasure::FitText(const char* text, size_t length, float scale, float width) const
{
    if (m_Font == nullptr || text == nullptr || length == 0)
        return 0;
    const std::string part(text, length);
    return std::min<size_t>(length, m_Font->FitText(part.c_str(), width, scale));
}

float ZNFE_FontMeasure::TextWidth(const char* text, float scale) const
{
    return m_Font != nullptr && text != nullptr ? m_Font->GetTextWidth(text) * scale : 0.0f;
}

ZNFE_MenuGraphic::ZNFE_MenuGraphic()
{
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* found = manager != nullptr ? manager->FindResource(kFontName) : nullptr;
    if (found != nullptr && found->GetKind() == kResourceKindText) {
        m_Font = static_cast<XTextDescriptor*>(static_cast<XBaseResourceDescriptor*>(found));
        m_Measure = std::make_unique<ZNFE_FontMeasure>(m_Font);
    }
}

const char* ZNFE_MenuGraphic::FontOrDefault(const char* fontName)
{
    if (fontName == nullptr || fontName[0] == '\0' || std::strcmp(fontName, kFontName) == 0)
        return kFontName;
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* found = manager != nullptr ? manager->FindResource(fontName) : nullptr;
    return found != nullptr && found->GetKind() == kResourceKindText ? fontName : kFontName;
}

const ZNFE_TextMeasure* ZNFE_MenuGraphic::GetMeasure(const char* fontName)
{
    const char* name = FontOrDefault(fontName);
    if (m_Measure == nullptr || std::strcmp(name, kFontName) == 0)
        return m_Measure.get();
    std::unique_ptr<ZNFE_FontMeasure>& measure = m_FontMeasures[name];
    if (measure == nullptr) {
        XResourceDescriptor* found = ZefGetExistingGraphicalResourceManager()->FindResource(name);
        measure = std::make_unique<ZNFE_FontMeasure>(
            static_cast<XTextDescriptor*>(static_cast<XBaseResourceDescriptor*>(found)));
    }
    return measure.get();
}

ZNFE_MenuGraphic::~ZNFE_MenuGraphic()
{
    Clear();
}

void ZNFE_MenuGraphic::Clear()
{
    for (std::unique_ptr<Picture>& p : m_Pictures) {
        for (GraphicalInstanceHolder& text : p->Texts)
            if (text)
                (void)text->SetVisible(false); // it goes with the holder
        for (GraphicalInstanceHolder& piece : p->Pieces)
            if (piece)
                (void)piece->SetVisible(false); // as above
    }
    m_Pictures.clear();
}

void ZNFE_MenuGraphic::Add(ZNFE_BaseItem* item)
{
    if (item == nullptr || m_Font == nullptr)
        return;
    auto p = std::make_unique<Picture>();
    p->Item = item;
    if (dynamic_cast<ZNFE_ButtonEntity*>(item) != nullptr)
        p->What = Picture::Kind::Button;
    else if (dynamic_cast<ZNFE_TextBoxEntity*>(item) != nullptr)
        p->What = Picture::Kind::TextBox;
    else if (dynamic_cast<ZNFE_TitleControlEntity*>(item) != nullptr)
        p->What = Picture::Kind::Title;
    else if (dynamic_cast<ZNFE_BaseMenu*>(item) != nullptr)
        p->What = Picture::Kind::Menu;
    else if (dynamic_cast<ZNFE_ListControlEntity*>(item) != nullptr)
        p->What = Picture::Kind::List;
    else if (dynamic_cast<ZNFE_DetailButtonEntity*>(item) != nullptr)
        p->What = Picture::Kind::Detail;
    else if (dynamic_cast<ZNFE_SoftwareKeyboardEntity*>(item) != nullptr)
        p->What = Picture::Kind::Keyboard;
    else if (dynamic_cast<ZNFE_TextScrollerEntity*>(item) != nullptr)
        p->What = Picture::Kind::Scroller;
    else if (dynamic_cast<ZNFE_GribpotControlEntity*>(item) != nullptr)
        p->What = Picture::Kind::Gribpot;
    else if (dynamic_cast<ZNFE_LandscapeEntity*>(item) != nullptr)
        p->What = Picture::Kind::Landscape;
    else if (dynamic_cast<ZNFE_FlagObjectEntity*>(item) != nullptr)
        p->What = Picture::Kind::Flag;
    else if (dynamic_cast<ZNFE_ImageViewEntity*>(item) != nullptr)
        p->What = Picture::Kind::ImageView;
    else if (dynamic_cast<ZNFE_BriefingEntity*>(item) != nullptr)
        p->What = Picture::Kind::Briefing;
    else
        return;
    m_Pictures.push_back(std::move(p));
}

void ZNFE_MenuGraphic::ShowFrame(Picture& p, uint32_t type, float w, float h, float margin, bool exact,
                                 SceneBinIndex bin)
{
    if (type == p.ShownFrame)
        return;
    if (auto shown = p.Frames.find(p.ShownFrame); shown != p.Frames.end() && shown->second)
        shown->second->SetVisible(false);
    p.ShownFrame = type;
    // The frame shown now is placed anew.
    p.ShownPlace[0] = std::numeric_limits<float>::quiet_NaN();
    if (type == 0)
        return;
    std::unique_ptr<ZNFE_GfxHandle>& frame = p.Frames[type];
    if (!frame) {
        frame = ZNFE_CreateBorder(type, bin);
        if (!frame)
            return; // an unknown type is no frame
        const XVector3 at = MenuGraphicPlace(p.Item);
        frame->Layout(w, h, margin, exact);
        frame->SetPosition(at.x, at.y, at.z);
        frame->SetColour(frame->GetColour().r, frame->GetColour().g, frame->GetColour().b, frame->GetColour().a);
    }
    frame->SetVisible(true);
}

bool ZNFE_IsItemDrawn(const ZNFE_BaseItem* item)
{
    if (item == nullptr || (item->IsClosing() && !item->IsLingering()))
        return false;
    for (const ZNFE_BaseItem* i = item; i != nullptr; i = i->GetParent()) {
        if (i->GetTransition().IsParked())
            return false;
        const auto* menu = dynamic_cast<const ZNFE_BaseMenu*>(i);
        if (menu != nullptr && !menu->IsMenuShown())
            return false;
    }
    return true;
}

bool ZNFE_MenuGraphic::PlaceFrame(Picture& p, const ZNFE_ItemPlacement& placed, float w, float h, float margin,
                                  bool exact)
{
    const float place[4] = {placed.At.x, placed.At.y, placed.ScaleX, placed.ScaleY};
    if (std::equal(place, place + 4, p.ShownPlace))
        return false;
    const bool resized = place[2] != p.ShownPlace[2] || place[3] != p.ShownPlace[3];
    std::copy(place, place + 4, p.ShownPlace);
    auto shown = p.Frames.find(p.ShownFrame);
    if (shown != p.Frames.end() && shown->second) {
        if (resized)
            shown->second->Layout(w * std::max(placed.ScaleX, 0.0f), h * std::max(placed.ScaleY, 0.0f), margin, exact);
        shown->second->SetPosition(placed.At.x, placed.At.y, placed.At.z);
    }
    return true;
}

ZNFE_GfxHandle* ZNFE_MenuGraphic::GetShownFrame(const ZNFE_BaseItem* item) const
{
    for (const std::unique_ptr<Picture>& p : m_Pictures) {
        if (p->Item != item)
            continue;
        auto shown = p->Frames.find(p->ShownFrame);
        return shown != p->Frames.end() ? shown->second.get() : nullptr;
    }
    return nullptr;
}

XGraphicalInstanceCore* ZNFE_MenuGraphic::GetShownImage(const ZNFE_BaseItem* item) const
{
    for (const std::unique_ptr<Picture>& p : m_Pictures)
        if (p->Item == item)
            return p->Image.Get();
    return nullptr;
}

XGraphicalInstanceCore* ZNFE_MenuGraphic::GetShownText(const ZNFE_BaseItem* item, size_t index) const
{
    for (const std::unique_ptr<Picture>& p : m_Pictures)
        if (p->Item == item)
            return index < p->Texts.size() && p->Texts[index] && p->Texts[index]->IsVisible() ? p->Texts[index].Get()
                                                                                              : nullptr;
    return nullptr;
}

void ZNFE_MenuGraphic::Refresh()
{
    for (std::unique_ptr<Picture>& p : m_Pictures) {
        const bool hide = !ZNFE_IsItemDrawn(p->Item);
        if (!hide && p->Hidden) {
            // Shown again: everything was hidden, so it is all drawn anew from the item's look.
            auto fresh = std::make_unique<Picture>();
            fresh->Item = p->Item;
            fresh->What = p->What;
            p = std::move(fresh);
        }
        if (hide && !p->Hidden) {
            for (auto& frame : p->Frames)
                if (frame.second)
                    frame.second->SetVisible(false);
            if (p->RowFrame)
                p->RowFrame->SetVisible(false);
            for (GraphicalInstanceHolder& text : p->Texts)
                if (text)
                    (void)text->SetVisible(false); // a live instance takes it
            if (p->Image)
                (void)p->Image->SetVisible(false); // as above
            for (GraphicalInstanceHolder& piece : p->Pieces)
                if (piece)
                    (void)piece->SetVisible(false); // as above
            if (p->Preview)
                p->Preview->Release();
            for (GraphicalInstanceHolder* held :
                 {&p->Arrows[0], &p->Arrows[1], &p->ArrowShadows[0], &p->ArrowShadows[1]})
                if (*held)
                    (void)(*held)->SetVisible(false); // as above
        }
        p->Hidden = hide;
        if (hide)
            continue;
        switch (p->What) {
        case Picture::Kind::Button:
            RefreshButton(*p);
            break;
        case Picture::Kind::TextBox:
            RefreshTextBox(*p);
            break;
        case Picture::Kind::Title:
            RefreshTitle(*p);
            break;
        case Picture::Kind::Menu:
            RefreshMenu(*p);
            break;
        case Picture::Kind::List:
            RefreshList(*p);
            break;
        case Picture::Kind::Detail:
            RefreshDetail(*p);
            break;
        case Picture::Kind::Keyboard:
            RefreshKeyboard(*p);
            break;
        case Picture::Kind::Scroller:
            RefreshScroller(*p);
            break;
        case Picture::Kind::Gribpot:
            RefreshGribpot(*p);
            break;
        case Picture::Kind::Landscape:
            RefreshLandscape(*p);
            break;
        case Picture::Kind::ImageView:
            RefreshImageView(*p);
            break;
        case Picture::Kind::Briefing:
            RefreshBriefing(*p);
            break;
        case Picture::Kind::Flag: {
            // The flag mesh is the item's own; its frame, a layer below the flag, is drawn here.
            auto* flag = static_cast<ZNFE_FlagObjectEntity*>(p->Item);
            const XVector3 scale = MenuGraphicScale(flag);
            ShowFrame(*p, flag->GetShownFrame(), scale.x, scale.y, 0.0f, true, MenuGraphicBin(flag->GetDepth() + 30));
            break;
        }
        }
    }
}

// One text instance of a font (the front end's unless named): made on first use, made anew when the
// holder has one of another font (a pooled holder handed to another text).
static XTextInstance* MenuGraphicText(GraphicalInstanceHolder& holder, SceneBinIndex bin,
                                      const char* font = ZNFE_MenuGraphic::kFontName)
{
    const char* name = ZNFE_MenuGraphic::FontOrDefault(font);
    if (holder) {
        XResourceDescriptor* made = holder->GetDescriptor();
        if (made != nullptr && made->GetName() != nullptr && std::strcmp(made->GetName(), name) != 0) {
            (void)holder->SetVisible(false); // it goes with the holder
            holder.Reset();
        }
    }
    if (!holder && ZefFailed(ZNSetGraphicalInstance(name, &holder, bin, kResourceKindText)))
        return nullptr;
    return ZNInstanceAs<XTextInstance>(holder);
}

static void MenuGraphicColours(XTextInstance* text, uint32_t front, uint32_t back, float alpha)
{
    Color4ub top{};
    Color4ub bottom{};
    ZNFE_GetGradientColours(front, &top, &bottom);
    top.a = uint8_t(float(top.a) * alpha);
    bottom.a = uint8_t(float(bottom.a) * alpha);
    const ZefColor4ub t = MenuGraphicColour(top);
    const ZefColor4ub b = MenuGraphicColour(bottom);
    (void)text->SetGradientColors(&t, &b); // looks only
    Color4ub second = ZNFE_GetBackgroundColour(back);
    second.a = uint8_t(float(second.a) * alpha);
    (void)text->SetShadowColor(MenuGraphicColour(second)); // as above
}

void ZNFE_PulseHighlightFrame(ZNFE_GfxHandle* frame, bool highlighted)
{
    if (frame == nullptr)
        return;
    uint8_t brightness = 255;
    if (const FrontEndService* frontEnd = highlighted ? FrontEndService::GetInstance() : nullptr)
        brightness = frontEnd->GetHighlightColour().r;
    const Color4ub& colour = frame->GetColour();
    if (colour.r != brightness || colour.g != brightness || colour.b != brightness)
        frame->SetColour(brightness, brightness, brightness, colour.a);
}

void ZNFE_MenuGraphic::RefreshButton(Picture& p)
{
    auto* button = static_cast<ZNFE_ButtonEntity*>(p.Item);
    const ZNFE_ItemPlacement placed = ZNFE_PlaceItem(button);
    const XVector3 at = placed.At;
    const XVector3 scale = MenuGraphicScale(button);
    button->SetScreenPlace(at.x, at.y, 1.0f);
    ShowFrame(p, button->GetFrameType(), scale.x, scale.y, 0.0f, true, MenuGraphicBin(button->GetFrameDepth()));
    const bool moved = PlaceFrame(p, placed, scale.x, scale.y, 0.0f, true);
    if (auto shown = p.Frames.find(p.ShownFrame); shown != p.Frames.end())
        ZNFE_PulseHighlightFrame(shown->second.get(), button->IsHighlighted());
    // A button naming a bitmap shows it as its label, scaled to the button, greyed when disabled.
    if (p.ShownImage.empty()) {
        p.ShownImage = button->GetResourceName();
        if (p.ShownImage.empty() || !MenuGraphicBitmap(p.ShownImage, &p.Image, MenuGraphicBin(button->GetLabelDepth())))
            p.ShownImage = " "; // a text label: tried once
    }
    if (p.Image) {
        const uint8_t grey = button->GetLook() == ZNFE_ButtonEntity::Look::Disabled ? 180 : 255;
        if (auto* bitmap = ZNInstanceAs<XBitmapInstance>(p.Image))
            (void)bitmap->SetColor({grey, grey, grey, 255}); // looks only
        (void)p.Image->SetVisible(true);                     // looks only
        (void)p.Image->SetScale(scale.x * placed.ScaleX, scale.y * placed.ScaleY, 1.0f, false);
        (void)p.Image->SetPosition(at.x, at.y, at.z, false);
        return;
    }
    if (p.Texts.empty()) {
        p.Texts.resize(1);
        p.ShownTexts.resize(1);
    }
    XTextInstance* label = MenuGraphicText(p.Texts[0], MenuGraphicBin(button->GetLabelDepth()));
    if (label == nullptr)
        return;
    if (p.ShownTexts[0] != button->GetLabelText() || p.ShownFront == 0xFFFFFFFFu || moved) {
        p.ShownTexts[0] = button->GetLabelText();
        const float size = ZNFE_FitFontSize(m_Font->GetTextWidth(p.ShownTexts[0].c_str()), 1.7f * scale.x,
                                            kMenuGraphicLabelShare * scale.y);
        (void)label->SetText(p.ShownTexts[0].c_str()); // looks only
        (void)label->SetScale(size * placed.ScaleX, size * placed.ScaleY, 0.0f, false);
        (void)label->SetPosition(at.x, at.y, at.z, false);
    }
    if (p.ShownFront != button->GetFrontColour() || p.ShownBack != button->GetBackColour()) {
        p.ShownFront = button->GetFrontColour();
        p.ShownBack = button->GetBackColour();
        MenuGraphicColours(label, p.ShownFront, p.ShownBack, 1.0f);
    }
}

void ZNFE_MenuGraphic::RefreshTextBox(Picture& p)
{
    auto* box = static_cast<ZNFE_TextBoxEntity*>(p.Item);
    const XVector3 at = MenuGraphicPlace(box);
    const XVector3 scale = MenuGraphicScale(box);
    ShowFrame(p, box->GetFrameType(), scale.x, scale.y, 0.0f, false, MenuGraphicBin(box->GetDepth() + 30));
    const std::vector<ZNFE_TextLine>& lines = box->GetLines();
    const std::vector<ZNFE_TextLinePlace>& places = box->GetPlaces();
    const size_t count = std::min(lines.size(), places.size());
    if (p.Texts.size() < count) {
        p.Texts.resize(count);
        p.ShownTexts.resize(count);
    }
    const SceneBinIndex bin = MenuGraphicBin(box->GetDepth() + 31 + (box->IsToolTip() ? 1 : 0));
    for (size_t i = 0; i < p.Texts.size(); ++i) {
        const bool shown = i < count && places[i].Visible && places[i].Visibility > 0.0f;
        if (!shown) {
            if (p.Texts[i])
                (void)p.Texts[i]->SetVisible(false); // a live instance takes it
            continue;
        }
        const XGraphicalInstanceCore* before = p.Texts[i].Get();
        XTextInstance* text = MenuGraphicText(p.Texts[i], bin, box->GetFontName());
        if (text == nullptr)
            continue;
        (void)text->SetVisible(true); // as above
        if (p.ShownTexts[i] != lines[i].Text || p.Texts[i].Get() != before) {
            p.ShownTexts[i] = lines[i].Text;
            (void)text->SetText(lines[i].Text.c_str()); // looks only
        }
        const ZNFE_TextLinePlace& place = places[i];
        (void)text->SetAlignment(place.Alignment); // as above
        (void)text->SetScale(lines[i].Height, lines[i].Height * place.Visibility, 0.0f, false);
        (void)text->SetPosition(at.x + box->GetContainerX() + place.X, at.y + box->GetContainerY() + place.Y, at.z,
                                false);
        MenuGraphicColours(text, box->GetFrontColour(), box->GetBackColour(), place.Visibility);
    }
    if (auto* edit = dynamic_cast<ZNFE_TextEditBoxEntity*>(box))
        RefreshCursor(p, *edit, at, bin);
}

// The text cursor of a box being typed into: a bar at the cursor's place on its line, at the
// line's size, flashing by the half period "FE.TextCursor.Flash" (milliseconds; 0 or none: steady).
void ZNFE_MenuGraphic::RefreshCursor(Picture& p, const ZNFE_TextEditBoxEntity& edit, const XVector3& at,
                                     SceneBinIndex bin)
{
    const std::vector<ZNFE_TextLine>& lines = edit.GetLines();
    const std::vector<ZNFE_TextLinePlace>& places = edit.GetPlaces();
    const uint32_t line = edit.GetCursorLine();
    const bool placed = line < places.size() && line < lines.size() && places[line].Visible;
    const float height = placed ? lines[line].Height : edit.GetFontSize();
    const float lineY = placed ? places[line].Y : 0.0f;
    if (!edit.IsCursorShown() || (!placed && !lines.empty())) {
        if (p.Cursor)
            (void)p.Cursor->SetVisible(false); // a live instance takes it
        p.CursorTold = false;
        return;
    }
    const int32_t half = ZNDataIntOr("FE.TextCursor.Flash", 0);
    const bool lit = half <= 0 || (uint64_t(ZefGetTimeMs()) / uint64_t(half)) % 2 == 0;
    XTextInstance* cursor = MenuGraphicText(p.Cursor, bin);
    if (cursor == nullptr)
        return;
    if (!p.CursorTold) {
        p.CursorTold = true;
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "Text box " << edit.GetItemName() << " shows its cursor\n";
        (void)cursor->SetText("|"); // looks only
    }
    (void)cursor->SetVisible(lit); // as above
    // Centred on the cursor's x, on its line's middle.
    const uint32_t vertical = placed ? places[line].Alignment & 0x3u : 0u;
    (void)cursor->SetAlignment(vertical); // as above
    (void)cursor->SetScale(height, height, 0.0f, false);
    (void)cursor->SetPosition(at.x + edit.GetContainerX() + edit.GetCursorX(), at.y + edit.GetContainerY() + lineY,
                              at.z, false);
    MenuGraphicColours(cursor, edit.GetFrontColour(), edit.GetBackColour(), 1.0f);
}

// A title: its text twice, the coloured front over the back that carries the outline colour, at
// the foot of the title's box from its left edge, and under it the underline from the screen's left
// edge to just past the text's end.
void ZNFE_MenuGraphic::RefreshTitle(Picture& p)
{
    auto* title = static_cast<ZNFE_TitleControlEntity*>(p.Item);
    if (p.Texts.size() < 2) {
        p.Texts.resize(2);
        p.ShownTexts.resize(2);
    }
    XTextInstance* front = MenuGraphicText(p.Texts[0], MenuGraphicBin(title->GetDepth() + 32));
    XTextInstance* back = MenuGraphicText(p.Texts[1], MenuGraphicBin(title->GetDepth() + 31));
    const ZNFE_ItemPlacement placed = ZNFE_PlaceItem(title);
    if (front == nullptr || back == nullptr ||
        (p.ShownTexts[0] == title->GetText() && !PlaceFrame(p, placed, 0.0f, 0.0f, 0.0f, true)))
        return;
    p.ShownTexts[0] = title->GetText();
    const XVector3 at = placed.At;
    const ZNFE_TitleLayout layout = title->Layout(m_Font->GetTextWidth(p.ShownTexts[0].c_str()), kMenuGraphicTitleSize);
    const char* clips = title->GetWobbleClips();
    const bool wobble = !p.Wobbled && clips[0] != '\0';
    p.Wobbled = p.Wobbled || wobble;
    for (XTextInstance* text : {front, back}) {
        (void)text->SetText(p.ShownTexts[0].c_str()); // looks only
        // The wobble plays once, when the title first shows, with one seed so both texts keep together.
        if (wobble && ZefSucceeded(text->SetAnimation(ZNFE_TitleControlEntity::kWobbleAnimation)) &&
            ZefSucceeded(text->PlayAnimation(clips, 1.0f, 0, title->GetWobbleSeed())) && text == front)
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                << "Title " << p.ShownTexts[0].c_str() << " wobbles: " << clips << "\n";
        (void)text->SetAlignment(6); // bottom left: looks only
        (void)text->SetScale(layout.Size * placed.ScaleX, layout.Size * placed.ScaleY, 0.0f, false);
        (void)text->SetPosition(at.x + layout.TextPosition[0] * placed.ScaleX,
                                at.y + layout.TextPosition[1] * placed.ScaleY, at.z, false);
    }
    auto* d = static_cast<ZNFE_TitleControlDesc*>(title->GetDescription());
    const bool titled = d != nullptr && d->GetClass()->IsDerivedFrom(&ZNFE_TitleControlDesc::sClass);
    Color4ub top{};
    Color4ub bottom{};
    ZNFE_GetGradientColours(titled ? uint32_t(d->m_FrontColour) : 0u, &top, &bottom);
    const ZefColor4ub t = MenuGraphicColour(top);
    const ZefColor4ub b = MenuGraphicColour(bottom);
    const ZefColor4ub clear{0, 0, 0, 0};
    (void)front->SetGradientColors(&t, &b); // looks only
    (void)front->SetShadowColor(clear);     // as above
    (void)back->SetGradientColors(&clear, &clear);
    (void)back->SetShadowColor(MenuGraphicColour(ZNFE_GetBackgroundColour(titled ? uint32_t(d->m_BackColour) : 0u)));
    // Without the underline's picture the title goes without it.
    if (!p.Image && ZefFailed(ZNSetGraphicalInstance(kTitleUnderline, &p.Image, MenuGraphicBin(title->GetDepth() + 31),
                                                     kResourceKindBitmap)))
        p.Image = nullptr;
    if (p.Image) {
        (void)p.Image->SetVisible(true); // looks only
        (void)p.Image->SetScale(layout.UnderlineScale[0] * placed.ScaleX, layout.UnderlineScale[1] * placed.ScaleY,
                                1.0f, false);
        (void)p.Image->SetPosition(at.x + layout.UnderlinePosition[0] * placed.ScaleX,
                                   at.y + layout.UnderlinePosition[1] * placed.ScaleY, at.z, false);
    }
}

// A menu's own frame (a pop-up's paper) goes one bin below its items' frames, so it stays behind them.
// An auto-sized frame follows its items: when they grow or shrink it is laid out and placed anew.
void ZNFE_MenuGraphic::RefreshMenu(Picture& p)
{
    auto* menu = static_cast<ZNFE_BaseMenu*>(p.Item);
    ZNFE_MenuDescription* d = menu->GetMenuDescription();
    if (d == nullptr)
        return;
    // Measuring the items is passed over for a menu without a frame.
    const uint32_t type = uint32_t(d->m_BorderType);
    const ZNFE_FrameBox box = type != 0 ? menu->GetFrameBox() : ZNFE_FrameBox{};
    ShowFrame(p, type, box.W, box.H, 0.0f, true, MenuGraphicBin(menu->GetDepth() + 29));
    const float shown[4] = {box.W, box.H, box.X, box.Y};
    if (!std::equal(shown, shown + 4, p.ShownBox)) {
        std::copy(shown, shown + 4, p.ShownBox);
        std::fill(p.ShownPlace, p.ShownPlace + 4, std::numeric_limits<float>::quiet_NaN());
    }
    (void)PlaceFrame(p, MenuGraphicFramePlace(*menu, box), box.W, box.H, 0.0f, true);
    if (d->m_BorderType == kMT_BubbleBorder && menu->GetLayer() != 0 && !menu->IsBubblePlaced())
        PlaceBubble(p, *menu, *d, box);
}

// A pop-up's speech bubble stands beside the item in focus below it (the point of interest, which
// stays put while a pop-up is open) and points at it.
void ZNFE_MenuGraphic::PlaceBubble(Picture& p, ZNFE_BaseMenu& menu, const ZNFE_MenuDescription& d,
                                   const ZNFE_FrameBox& box)
{
    auto shown = p.Frames.find(p.ShownFrame);
    auto* bubble = shown != p.Frames.end() ? dynamic_cast<ZNFE_SpeechBubble*>(shown->second.get()) : nullptr;
    if (bubble == nullptr || bubble->GetContainer() == nullptr)
        return; // not laid out yet (still arriving at scale 0): placed on a later refresh
    XVector3 point{0.0f, 0.0f, 0.0f};
    (void)ZNGetDataVector("ZNFE.InterestPosition", &point); // none yet: the screen's centre
    const XVector3& half = bubble->GetHalfSize();
    const ZNFE_BubblePlacement placed =
        ZNFE_PlaceBubble(point.x, point.y, half.x, half.y, box.X, box.Y, d.m_Position.x, d.m_Position.y);
    menu.SetBubblePlace(placed.X, placed.Y);
    bubble->SetPointer(placed.PointerHeight, placed.PointerOnLeft);
    (void)PlaceFrame(p, MenuGraphicFramePlace(menu, box), box.W, box.H, 0.0f, true);
}

// Per shown row its cells' texts and, for the highlighted row, its frame. Text instances are a
// pool handed out in order each frame; the ones left over are hidden by the caller.
void ZNFE_MenuGraphic::RefreshRows(Picture& p, const ZNFE_ListBoxElementsEntity* elements, const XVector3& at,
                                   int32_t depth, size_t* used)
{
    const ZNFE_ListRow* highlighted = nullptr;
    std::vector<ZNFE_CellPiece> pieces;
    size_t usedPieces = 0;
    ZNFE_PrepareCellPictures();
    if (elements != nullptr)
        for (const std::unique_ptr<ZNFE_ListRow>& row : elements->GetRows()) {
            const float squeeze = std::min(row->GetClipScale(), 1.0f);
            if (squeeze <= 0.0f)
                continue;
            const float y = at.y + row->GetY() + row->GetClipShift();
            if (row->IsHighlighted() && highlighted == nullptr)
                highlighted = row.get();
            // A chosen row's click clip poses its texts about the row's place.
            const ZNFE_ItemPose click = row->GetClickPose();
            for (const ZNFE_ListCell& cell : row->GetCells()) {
                if (cell.Kind == ZNFE_ListCellKind::Text && cell.HasGraphic && cell.Visible && !cell.Text.empty())
                    PoolText(p, used, depth + 32, cell.Text, at.x + row->GetX() + click.X + cell.DrawX * click.ScaleX,
                             y + click.Y, cell.Size * click.ScaleX, cell.Size * squeeze * click.ScaleY,
                             cell.FrontColour, cell.BackColour);
                pieces.clear();
                ZNFE_CellPieces(cell, &pieces);
                for (const ZNFE_CellPiece& piece : pieces)
                    PoolPiece(p, &usedPieces, depth + 32, piece, at.x + row->GetX(), y, squeeze);
            }
        }
    for (size_t i = usedPieces; i < p.Pieces.size(); ++i)
        if (p.Pieces[i])
            (void)p.Pieces[i]->SetVisible(false); // a live instance takes it
    // The highlighted row's frame, laid out again only when the row or its size moved.
    const uint32_t type = highlighted != nullptr ? highlighted->GetBorderType() : 0u;
    if (type != p.RowFrameType) {
        p.RowFrame.reset();
        p.RowFrameType = type;
        if (type != 0)
            p.RowFrame = ZNFE_CreateBorder(type, MenuGraphicBin(depth + 31));
        p.RowFrameKey[0] = -1.0f;
    }
    if (!p.RowFrame || highlighted == nullptr)
        return;
    ZNFE_PulseHighlightFrame(p.RowFrame.get(), true);
    const float squeeze = std::min(highlighted->GetClipScale(), 1.0f);
    const float key[4] = {highlighted->GetBorderHalfWidth(), highlighted->GetBorderHalfHeight() * squeeze,
                          highlighted->GetBorderCentre(), highlighted->GetY() + highlighted->GetClipShift()};
    if (std::equal(key, key + 4, p.RowFrameKey))
        return;
    std::copy(key, key + 4, p.RowFrameKey);
    p.RowFrame->SetVisible(squeeze > 0.0f);
    if (squeeze <= 0.0f)
        return;
    p.RowFrame->Layout(key[0], key[1], 0.0f, true);
    p.RowFrame->SetPosition(at.x + highlighted->GetX() + key[2], at.y + key[3], at.z);
    p.RowFrame->SetVisible(true);
}

bool ZNFE_MenuGraphic::PoolText(Picture& p, size_t* used, int32_t bin, const std::string& shown, float x, float y,
                                float sx, float sy, uint32_t front, uint32_t back, const char* font)
{
    if (*used == p.Texts.size()) {
        p.Texts.emplace_back();
        p.ShownTexts.emplace_back();
    }
    const size_t i = (*used)++;
    const XGraphicalInstanceCore* before = p.Texts[i].Get();
    XTextInstance* t = MenuGraphicText(p.Texts[i], MenuGraphicBin(bin), font);
    if (t == nullptr)
        return false;
    (void)t->SetVisible(true); // looks only
    const bool changed = p.ShownTexts[i] != shown || p.Texts[i].Get() != before;
    if (changed) {
        p.ShownTexts[i] = shown;
        (void)t->SetText(shown.c_str()); // as above
    }
    (void)t->SetScale(sx, sy, 0.0f, false);
    (void)t->SetPosition(x, y, 0.0f, false);
    MenuGraphicColours(t, front, back, 1.0f);
    return changed;
}

// A mesh cell's clips: the asked clip starts when it changes; a clip played once hands over to the
// kept one, which loops. An unknown clip is reported once.
template <class Clip> void MenuGraphicPlayClip(XMeshInstance* mesh, const ZNFE_CellPiece& piece, Clip* clip)
{
    const auto play = [mesh, clip](const std::string& name, bool looping) {
        clip->Handle = -1;
        if (name.empty())
            return;
        FrontEndService* frontEnd = FrontEndService::GetInstance();
        const float speed = frontEnd != nullptr ? frontEnd->GetAnimSpeed() : 1.0f;
        const float factor = speed > 0.0f && std::isfinite(speed) ? 1.0f / speed : 1.0f;
        if (ZefFailed(mesh->PlayAnim(name.c_str(), &clip->Handle, factor, 0.0f, 0.0f, looping, false))) {
            clip->Handle = -1;
            *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "ERROR: Could not find anim '" << name.c_str() << "'\n";
        }
    };
    if (clip->Asked != piece.Anim) {
        clip->Asked = piece.Anim;
        clip->Next = piece.AnimLooping ? std::string() : piece.AnimNext;
        play(piece.Anim, piece.AnimLooping);
        return;
    }
    if (!clip->Next.empty() && (clip->Handle < 0 || mesh->IsAnimFinished(clip->Handle))) {
        const std::string next = clip->Next;
        clip->Next.clear();
        play(next, true);
    }
}

// One picture or mesh of a cell: the pool's slot is made again only when it held another name; a
// name the data lacks is tried once.
void ZNFE_MenuGraphic::PoolPiece(Picture& p, size_t* used, int32_t bin, const ZNFE_CellPiece& piece, float rowX,
                                 float rowY, float squeeze)
{
    if (m_Missing.count(piece.Picture) != 0)
        return;
    if (*used == p.Pieces.size()) {
        p.Pieces.emplace_back();
        p.PieceNames.emplace_back();
        p.PieceClips.emplace_back();
    }
    const size_t i = (*used)++;
    GraphicalInstanceHolder& holder = p.Pieces[i];
    if (p.PieceNames[i] != piece.Picture || !holder) {
        holder = nullptr;
        p.PieceNames[i].clear();
        const uint32_t kind = piece.Mesh ? kResourceKindMesh : kResourceKindBitmap;
        if (ZefFailed(ZNSetGraphicalInstance(piece.Picture.c_str(), &holder, MenuGraphicBin(bin), kind)) || !holder) {
            holder = nullptr;
            m_Missing.insert(piece.Picture);
            --*used;
            return;
        }
        p.PieceNames[i] = piece.Picture;
        p.PieceClips[i] = Picture::Clip{};
        if (piece.Mesh && piece.Lit)
            if (FrontEndService* frontEnd = FrontEndService::GetInstance())
                if (XDirectionalLight* light = frontEnd->GetMeshLight(uint32_t(MenuGraphicBin(bin))))
                    (void)ZNInstanceAs<XMeshInstance>(holder)->AddLight(light); // refused: drawn unlit
    }
    (void)holder->SetVisible(true); // looks only
    const float x = rowX + piece.X;
    const float y = rowY + piece.Y * squeeze;
    if (piece.Mesh) {
        (void)holder->SetScale(piece.HalfWidth, piece.HalfHeight * squeeze, piece.ScaleZ, false); // as above
        (void)holder->SetRotation(piece.Orientation.x, piece.Orientation.y, piece.Orientation.z, false);
        (void)holder->SetPosition(x, y, 0.0f, false);
        MenuGraphicPlayClip(ZNInstanceAs<XMeshInstance>(holder), piece, &p.PieceClips[i]);
        return;
    }
    auto* bitmap = ZNInstanceAs<XBitmapInstance>(holder);
    // A turned piece's width stands upright on the screen.
    const bool turned = piece.Turn != 0.0f;
    (void)bitmap->SetScale(piece.HalfWidth * (turned ? squeeze : 1.0f), piece.HalfHeight * (turned ? 1.0f : squeeze),
                           1.0f, false); // as above
    (void)bitmap->SetRotation(0.0f, 0.0f, piece.Turn, false);
    (void)bitmap->SetPosition(x, y, 0.0f, false);
    if (piece.Frame >= 0 && piece.Frame <= 255)
        (void)bitmap->SetFrame(uint8_t(piece.Frame));
    (void)bitmap->SetColor(MenuGraphicColour(piece.Colour));
}

static void MenuGraphicHideFrom(std::vector<GraphicalInstanceHolder>& texts, size_t used)
{
    for (size_t i = used; i < texts.size(); ++i)
        if (texts[i])
            (void)texts[i]->SetVisible(false); // a live instance takes it
}

// One scroll arrow or its shadow: made on first showing, hidden while the arrow is not shown.
void ZNFE_MenuGraphic::ShowArrowPiece(GraphicalInstanceHolder& holder, bool shown, const ZNFE_CellPiece& piece,
                                      int32_t bin, const XVector3& at)
{
    if (!shown) {
        if (holder)
            (void)holder->SetVisible(false); // a live instance takes it
        return;
    }
    if (!holder) {
        if (m_Missing.count(piece.Picture) != 0)
            return;
        if (ZefFailed(
                ZNSetGraphicalInstance(piece.Picture.c_str(), &holder, MenuGraphicBin(bin), kResourceKindBitmap)) ||
            !holder) {
            holder = nullptr;
            m_Missing.insert(piece.Picture);
            return;
        }
    }
    auto* bitmap = ZNInstanceAs<XBitmapInstance>(holder);
    (void)bitmap->SetVisible(true);                                         // looks only
    (void)bitmap->SetScale(piece.HalfWidth, piece.HalfHeight, 1.0f, false); // as above
    (void)bitmap->SetPosition(at.x + piece.X, at.y + piece.Y, at.z, false);
    (void)bitmap->SetFrame(uint8_t(piece.Frame));
    (void)bitmap->SetColor(MenuGraphicColour(piece.Colour));
}

// The list's frame, its rows and its scroll arrows.
void ZNFE_MenuGraphic::RefreshList(Picture& p)
{
    auto* list = static_cast<ZNFE_ListControlEntity*>(p.Item);
    const XVector3 at = MenuGraphicPlace(list);
    const XVector3 scale = MenuGraphicScale(list);
    list->SetScreenPlace(at.x, at.y);
    // The frame pads itself round the rows (by its margin, the list's BorderSize), so that a
    // highlighted row's widened frame stays inside it.
    ZNFE_BaseItemDesc* d = list->GetDescription();
    const float size = d != nullptr && d->GetClass()->IsDerivedFrom(&ZNFE_ListControlDesc::sClass)
                           ? static_cast<ZNFE_ListControlDesc*>(d)->m_BorderSize
                           : 0.0f;
    const float margin = std::isfinite(size) ? std::max(size, 0.0f) : 0.0f;
    ShowFrame(p, list->GetFrameType(), scale.x, scale.y, margin, false, MenuGraphicBin(list->GetDepth() + 30));
    size_t used = 0;
    RefreshRows(p, list->GetElements(), at, list->GetDepth(), &used);
    MenuGraphicHideFrom(p.Texts, used);
    ZNFE_ScrollArrowLook arrows[2];
    ZNFE_ScrollArrowLooks(*list, arrows);
    for (int i = 0; i < 2; ++i) {
        ShowArrowPiece(p.ArrowShadows[i], arrows[i].Shown, arrows[i].Shadow, list->GetDepth() + 31, at);
        ShowArrowPiece(p.Arrows[i], arrows[i].Shown, arrows[i].Arrow, list->GetDepth() + 32, at);
    }
}

// A detail button is its one row in the item's place.
void ZNFE_MenuGraphic::RefreshDetail(Picture& p)
{
    auto* detail = static_cast<ZNFE_DetailButtonEntity*>(p.Item);
    const XVector3 at = MenuGraphicPlace(detail);
    detail->SetScreenPlace(at.x, at.y);
    size_t used = 0;
    RefreshRows(p, detail->GetElements(), at, detail->GetDepth(), &used);
    MenuGraphicHideFrom(p.Texts, used);
}

// The on-screen keyboard: its paper, the title, the typed text on its plate, the group row and,
// when the layout has variants, the variant row (the lit key is the middle one of the active
// row), then the keys' help.
void ZNFE_MenuGraphic::RefreshKeyboard(Picture& p)
{
    auto* keyboard = static_cast<ZNFE_SoftwareKeyboardEntity*>(p.Item);
    const XVector3 at = MenuGraphicPlace(keyboard);
    const int32_t depth = keyboard->GetDepth();
    size_t used = 0;
    if (!keyboard->IsActive()) {
        ShowFrame(p, 0, 0.0f, 0.0f, 0.0f, true, MenuGraphicBin(depth + 30));
        if (p.RowFrame)
            p.RowFrame->SetVisible(false);
        MenuGraphicHideFrom(p.Texts, used);
        return;
    }
    const std::string& title = keyboard->GetTitle();
    const float titleSize = title.empty() ? 0.0f : ZNFE_FitFontSize(m_Font->GetTextWidth(title.c_str()), 370.0f, 30.0f);
    const float titleHeight = title.empty() ? 20.0f : 2.0f * titleSize;
    const float rowsHeight = 60.0f + (keyboard->HasVariantRow() ? 70.0f : 0.0f);
    // Title, the text's plate, the rows and the help below.
    const float height = ZNFE_KeyboardHeight(titleHeight, rowsHeight);
    const float top = at.y + height / 2.0f;
    ShowFrame(p, kMT_PaperNormalBorder, 225.0f, height / 2.0f, 0.0f, true, MenuGraphicBin(depth + 30));
    if (!title.empty())
        PoolText(p, &used, depth + 31, title, at.x, top - 10.0f - titleHeight / 2.0f, titleSize, titleSize,
                 kGC_PopUp_Red, kBC_White);
    const float textY = top + ZNFE_KeyboardTextY(titleHeight);
    if (!p.RowFrame) {
        p.RowFrame = ZNFE_CreateBorder(kMT_BorderNamePlate, MenuGraphicBin(depth + 31));
        if (p.RowFrame)
            p.RowFrame->Layout(205.0f, 30.0f, 0.0f, true);
    }
    if (p.RowFrame) {
        p.RowFrame->SetPosition(at.x, textY, at.z);
        p.RowFrame->SetVisible(true);
    }
    const std::string& typed = keyboard->GetText();
    if (!typed.empty()) {
        const float size = ZNFE_FitFontSize(m_Font->GetTextWidth(typed.c_str()), 390.0f, 30.0f);
        PoolText(p, &used, depth + 32, typed, at.x, textY, size, size, kGC_Solid_Black, kBC_Blank);
    }
    const float groupY = textY - 75.0f;
    for (const ZNFE_KeyboardKey& key : keyboard->GetRowKeys(false))
        PoolText(p, &used, depth + 32, key.Label, at.x + key.X, groupY, 35.0f, 35.0f,
                 key.Lit ? kGC_Solid_White : kGC_PopUp_Blue, kBC_Black);
    for (const ZNFE_KeyboardKey& key : keyboard->GetRowKeys(true))
        PoolText(p, &used, depth + 32, key.Label, at.x + key.X, groupY - 60.0f, 27.0f, 27.0f,
                 key.Lit ? kGC_Solid_White : kGC_PopUp_Blue, kBC_Black);
    // The help: each key's name, then what it does.
    const std::vector<ZNFE_KeyboardHelp> help = keyboard->GetHelp();
    for (size_t i = 0; i < help.size(); ++i) {
        const ZNFE_KeyboardHelpPlace place = ZNFE_KeyboardHelpAt(i, titleHeight, rowsHeight);
        if (!help[i].Key.empty())
            PoolText(p, &used, depth + 32, help[i].Key, at.x + place.KeyX, top + place.Y, 16.0f, 16.0f, kGC_Solid_Black,
                     kBC_Blank);
        if (!help[i].Action.empty())
            PoolText(p, &used, depth + 32, help[i].Action, at.x + place.ActionX, top + place.Y, 16.0f, 16.0f,
                     kGC_PopUp_Blue, kBC_Blank);
    }
    MenuGraphicHideFrom(p.Texts, used);
}

// A ticker: its frame, then its three pieces (the edge pieces squeezed and faded by the share of
// them inside the box) or, while an invitation is shown, the invitation's text.
void ZNFE_MenuGraphic::RefreshScroller(Picture& p)
{
    auto* scroller = static_cast<ZNFE_TextScrollerEntity*>(p.Item);
    const XVector3 at = MenuGraphicPlace(scroller);
    ShowFrame(p, scroller->GetFrameType(), scroller->GetHalfWidth(), scroller->GetHalfHeight(), 0.0f, true,
              MenuGraphicBin(scroller->GetDepth() + 30));
    size_t used = 0;
    const float size = scroller->GetTextSize();
    const auto draw = [&](const ZNFE_ScrollPiece& piece, float textSize) {
        if (!piece.Shown || piece.Text.empty())
            return;
        if (used == p.Texts.size()) {
            p.Texts.emplace_back();
            p.ShownTexts.emplace_back();
        }
        const size_t i = used++;
        XTextInstance* t = MenuGraphicText(p.Texts[i], MenuGraphicBin(scroller->GetDepth() + 31));
        if (t == nullptr)
            return;
        (void)t->SetVisible(true); // looks only
        if (p.ShownTexts[i] != piece.Text) {
            p.ShownTexts[i] = piece.Text;
            (void)t->SetText(piece.Text.c_str()); // as above
        }
        (void)t->SetAlignment(piece.Alignment); // as above
        (void)t->SetScale(textSize * piece.Fraction, textSize, 0.0f, false);
        (void)t->SetPosition(at.x + piece.X, at.y, at.z, false);
        MenuGraphicColours(t, scroller->GetFrontColour(), scroller->GetBackColour(), piece.Fraction);
    };
    if (scroller->IsInviteShown())
        draw(scroller->GetInviteText(), scroller->GetInviteTextSize());
    else
        for (int which = 0; which < 3; ++which)
            draw(scroller->GetPiece(which), size);
    MenuGraphicHideFrom(p.Texts, used);
}

// The slot machine stands in for its model: a frame for the body, the five faces of each reel as
// their modes' names (the middle one, the reel's mode, bright), and the focused button's name.
void ZNFE_MenuGraphic::RefreshGribpot(Picture& p)
{
    auto* pot = static_cast<ZNFE_GribpotControlEntity*>(p.Item);
    const XVector3 at = MenuGraphicPlace(pot);
    const XVector3 scale = MenuGraphicScale(pot);
    const int32_t depth = pot->GetDepth();
    ShowFrame(p, kMT_OrangeListBorder, scale.x, scale.y, 0.0f, true, MenuGraphicBin(depth + 30));
    size_t used = 0;
    const float column = 2.0f * scale.x / float(ZNFE_GribpotControlEntity::kReels);
    const float row = 2.0f * scale.y / float(ZNFE_GribpotControlEntity::kFacesShown + 1);
    for (uint32_t reel = 0; reel < ZNFE_GribpotControlEntity::kReels; ++reel) {
        const float x = at.x - scale.x + column * (float(reel) + 0.5f);
        for (uint32_t face = 0; face < ZNFE_GribpotControlEntity::kFacesShown; ++face) {
            const char* name = GribpotService::GetModeDisplayName(pot->GetFace(reel, face));
            const std::string shown = name != nullptr ? name : "";
            const bool middle = face == ZNFE_GribpotControlEntity::kFacesShown / 2;
            const float size = std::min(middle ? 15.0f : 11.0f,
                                        ZNFE_FitFontSize(m_Font->GetTextWidth(shown.c_str()), column * 0.9f, 15.0f));
            PoolText(p, &used, depth + 31, shown, x, at.y + scale.y - row * (float(face) + 1.0f), size, size,
                     middle ? kGC_Solid_White : kGC_TextBox_Yellow, 0);
        }
    }
    // The focused button shows itself in the menu: no name of it under the reels (an inner name
    // such as "Handle" read as a stray word beside the button's own "Spin").
    MenuGraphicHideFrom(p.Texts, used);
}

// The generated landscape's turning model, while this box holds the preview: the generator's
// preview root hangs under the box's holder, grown and shrunk with the box's pulse and kept inside
// the box (within the picture's share of it, inside the frame).
void ZNFE_MenuGraphic::RefreshLandscapePreview(Picture& p)
{
    auto* box = static_cast<ZNFE_LandscapeEntity*>(p.Item);
    ZNFE_LandscapeWrapperEntity* wrapper = ZNFE_LandscapeWrapperEntity::GetInstance();
    RandomLandGeneratorService* generator = wrapper != nullptr ? wrapper->GetGenerator() : nullptr;
    const bool shown = box->IsGenerated() && box->IsPreviewShown() && generator != nullptr && wrapper->IsShown() &&
                       wrapper->GetPreviewHolder() == box->GetHolder();
    const auto* preview =
        shown ? dynamic_cast<const RandomLandPreviewGraphicEntity*>(generator->GetPreview()) : nullptr;
    XGraphicalInstanceCore* root = preview != nullptr ? preview->GetRoot() : nullptr;
    if (root == nullptr) {
        if (p.Preview)
            p.Preview->Release();
        return;
    }
    if (!p.Preview)
        p.Preview = std::make_unique<ZNFE_LandscapePreviewHolder>();
    const XVector3 at = MenuGraphicPlace(box);
    const XVector3 scale = MenuGraphicScale(box);
    const float share = ZNFE_LandscapeEntity::kImageShare;
    const bool held = p.Preview->GetHeld() == root;
    if (p.Preview->Hold(root, at, std::fabs(scale.x) * share, std::fabs(scale.y) * share, box->GetHolderScale(),
                        box->GetDepth(), ZNGetScreenCameraPosition().z) &&
        !held)
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "Landscape box " << box->GetItemName() << " holds the turning preview\n";
}

// An image view: its frame and its picture, made anew when the view's picture changes; a
// reference "name:frame" shows that frame of the bitmap.
void ZNFE_MenuGraphic::RefreshImageView(Picture& p)
{
    auto* view = static_cast<ZNFE_ImageViewEntity*>(p.Item);
    const ZNFE_ImageViewDesc* d = view->GetImageDescription();
    if (d == nullptr)
        return;
    const ZNFE_ItemPlacement placed = ZNFE_PlaceItem(view);
    ShowFrame(p, uint32_t(d->m_Border), d->m_Scale.x, d->m_Scale.y, 0.0f, true, MenuGraphicBin(view->GetDepth() + 30));
    (void)PlaceFrame(p, placed, d->m_Scale.x, d->m_Scale.y, 0.0f, true);
    if (p.ShownChange != view->GetPictureChanges()) {
        p.ShownChange = view->GetPictureChanges();
        p.Image = nullptr;
        std::string resource = view->GetPictureResource();
        int32_t frame = -1;
        if (const size_t colon = resource.rfind(':'); !view->IsPictureFile() && colon != std::string::npos) {
            const std::string number = resource.substr(colon + 1);
            if (!number.empty() && number.size() <= 3 && number.find_first_not_of("0123456789") == std::string::npos)
                frame = std::min(std::stoi(number), 255);
            resource.resize(colon);
        }
        if (resource.empty() ||
            ZefFailed(ZNSetGraphicalInstance(resource.c_str(), &p.Image, MenuGraphicBin(view->GetDepth() + 31),
                                             kResourceKindBitmap))) {
            p.Image = nullptr; // a missing picture leaves the frame alone
        } else if (view->IsPictureFile() && ZefFailed(ZNFE_LoadPictureFile(p.Image, view->GetPictureName().c_str()))) {
            const std::string error = "ERROR: Could not find resource '" + view->GetPictureName().substr(0, 200) + "'";
            *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Failed to create button image - resource not found!!!\n"
                                                           << error.c_str() << "\r\n";
            view->SetErrorText(error);
        }
        if (auto* bitmap = ZNInstanceAs<XBitmapInstance>(p.Image)) {
            if (frame >= 0)
                (void)bitmap->SetFrame(uint8_t(frame)); // looks only
            const Color4ub& c = d->m_Colour;
            (void)bitmap->SetColor(ZefColor4ub{c.r, c.g, c.b, c.a}); // as above
        }
    }
    if (p.Image) {
        (void)p.Image->SetVisible(true); // looks only
        (void)p.Image->SetScale(d->m_Scale.x * placed.ScaleX, d->m_Scale.y * placed.ScaleY, 1.0f, false);
        (void)p.Image->SetPosition(placed.At.x, placed.At.y, placed.At.z, false);
    }
}

ZefResult ZNFE_LoadPictureFile(const GraphicalInstanceHolder& picture, const char* file)
{
    if (!picture || file == nullptr)
        return E_POINTER;
    // The name comes from level data: it stays inside the data folder.
    if (!ZefIsContainedPath(file)) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Refused picture file outside the data: " << file << "\n";
        return E_INVALIDARG;
    }
    XResourceDescriptor* found = picture->GetDescriptor();
    if (found == nullptr || found->GetKind() != kResourceKindBitmap ||
        !static_cast<XBaseResourceDescriptor*>(found)->GetClass()->IsDerivedFrom(&XBitmapDescriptor::sClass))
        return E_FAIL;
    return static_cast<XBitmapDescriptor*>(static_cast<XBaseResourceDescriptor*>(found))->ReplaceImage(file);
}

// A landscape box: the frame of its state and, in picture mode, the level's picture inside it.
// A picture that cannot be made is reported to the box once.
void ZNFE_MenuGraphic::RefreshLandscape(Picture& p)
{
    auto* box = static_cast<ZNFE_LandscapeEntity*>(p.Item);
    const XVector3 scale = MenuGraphicScale(box);
    ShowFrame(p, box->GetShownFrame(), scale.x, scale.y, 0.0f, true, MenuGraphicBin(box->GetDepth() + 33));
    RefreshLandscapePreview(p);
    const std::string& image = box->GetImage();
    const std::string wanted = image.empty() ? std::string() : (box->IsTgaImage() ? "FE.TempMission" : image);
    if (wanted == p.ShownImage)
        return;
    p.ShownImage = wanted;
    p.Image = nullptr;
    if (wanted.empty())
        return;
    // A picture file is loaded into the front end's level picture, which every box showing one shares.
    if (ZefFailed(ZNSetGraphicalInstance(
            wanted.c_str(), &p.Image, MenuGraphicBin(box->GetDepth() + kLandscapePictureBin), kResourceKindBitmap)) ||
        (box->IsTgaImage() && ZefFailed(ZNFE_LoadPictureFile(p.Image, image.c_str())))) {
        p.Image = nullptr;
        box->ImageFailed();
        p.ShownImage.clear();
        return;
    }
    const XVector3 at = MenuGraphicPlace(box);
    (void)p.Image->SetScale(box->GetImageWidth(), box->GetImageHeight(), 1.0f, false); // looks only
    (void)p.Image->SetPosition(at.x, at.y, at.z, false);                               // as above
}

// A briefing box: its frame round the laid-out box, the icon, the lines of the page shown (starting
// at the text's left edge) and the prompt, ending at the box's right edge, in the pulse's
// brightness.
void ZNFE_MenuGraphic::RefreshBriefing(Picture& p)
{
    auto* box = static_cast<ZNFE_BriefingEntity*>(p.Item);
    const ZNFE_BriefingDesc* d = box->GetBriefingDescription();
    if (d == nullptr)
        return;
    ZNFE_ItemPlacement placed = ZNFE_PlaceItem(box);
    placed.At = placed.At - d->m_Position + box->GetBoxPosition();
    const XVector3& half = box->GetBoxExtents();
    const int32_t depth = box->GetDepth();
    ShowFrame(p, uint32_t(d->m_Border_Type), half.x, half.y, d->m_Border_Size, true, MenuGraphicBin(depth + 30));
    (void)PlaceFrame(p, placed, half.x, half.y, d->m_Border_Size, true);
    if (box->HasIcon() && p.ShownImage != box->GetIcon()) {
        p.ShownImage = box->GetIcon();
        (void)MenuGraphicBitmap(p.ShownImage, &p.Image, MenuGraphicBin(depth + 31)); // none: the layout went without it
    }
    if (p.Image) {
        const XVector3 icon = placed.At + box->GetIconPosition();
        (void)p.Image->SetVisible(true); // looks only
        (void)p.Image->SetScale(d->m_Icon_Scale_X, d->m_Icon_Scale_Y, 1.0f, false);
        (void)p.Image->SetPosition(icon.x, icon.y, icon.z, false);
    }
    size_t used = 0;
    const ZNFE_BriefingText& text = box->GetText();
    const float lineHeight = text.GetLineHeight();
    if (box->GetPage() < text.GetPageCount()) {
        const ZNFE_BriefingText::Page& lines = text.GetPages()[box->GetPage()];
        const XVector3 root = placed.At + box->GetTextPosition();
        float y = text.GetPageHeight() / 2.0f - lineHeight / 2.0f;
        // The lines in the briefing's font; a line that shows a new text plays the briefing's
        // letter animation from its start.
        const char* animation = box->GetLineAnimation();
        for (size_t i = 0; i < lines.size() && i < text.GetLinesPerPage(); ++i, y -= lineHeight) {
            const bool fresh = PoolText(p, &used, depth + 31, lines[i], root.x, root.y + y, lineHeight, lineHeight,
                                        uint32_t(d->m_Briefing_Colour_Front), uint32_t(d->m_Briefing_Colour_Back),
                                        d->m_Briefing_Font.c_str());
            auto* line = ZNInstanceAs<XTextInstance>(p.Texts[used - 1]);
            if (line == nullptr)
                continue;
            (void)line->SetAlignment(4); // looks only
            if (fresh && animation[0] != '\0' &&
                ZefSucceeded(line->SetAnimation(ZNFE_TitleControlEntity::kWobbleAnimation)))
                (void)line->PlayAnimation(animation, 1.0f, 0, kBriefingAnimationSeed); // looks only
        }
    }
    if (box->HasPrompt()) {
        const XVector3 at = placed.At + box->GetPromptPosition();
        const float size = box->GetPromptSize();
        PoolText(p, &used, depth + 31, box->GetPromptText(), at.x, at.y, size, size,
                 uint32_t(d->m_Continue_Colour_Front), uint32_t(d->m_Continue_Colour_Back));
        if (auto* prompt = ZNInstanceAs<XTextInstance>(p.Texts[used - 1])) {
            (void)prompt->SetAlignment(8); // looks only
            const float share = box->GetPulse() / ZNFE_BriefingEntity::kPulseHigh;
            Color4ub top{};
            Color4ub bottom{};
            ZNFE_GetGradientColours(uint32_t(d->m_Continue_Colour_Front), &top, &bottom);
            Color4ub back = ZNFE_GetBackgroundColour(uint32_t(d->m_Continue_Colour_Back));
            for (Color4ub* c : {&top, &bottom, &back}) {
                c->r = uint8_t(float(c->r) * share);
                c->g = uint8_t(float(c->g) * share);
                c->b = uint8_t(float(c->b) * share);
            }
            const ZefColor4ub t = MenuGraphicColour(top);
            const ZefColor4ub b = MenuGraphicColour(bottom);
            (void)prompt->SetGradientColors(&t, &b);               // as above
            (void)prompt->SetShadowColor(MenuGraphicColour(back)); // as above
        }
    }
    MenuGraphicHideFrom(p.Texts, used);
}
