#pragma once
// The graphical side of one menu's items: what the items' logic says they look like, drawn with
// graphical instances in the screen's 640 x 480 space. Buttons get the frame of their look and a
// label fitted into them, text boxes their frame and one text instance per visible line, titles
// their text, the on-screen keyboard its paper, typed text and key rows, lists (and detail
// buttons, one row of a list) their frame, the frame of the highlighted row, the texts of
// the rows' cells and their icons, meshes, lines, tally marks and bars (squeezed where the window
// cuts a row) with their scroll arrows, and a menu with a border type its
// frame (a pop-up's paper). Each frame it compares the look it drew with the item's and changes only what differs.
// Without a display (no graphical resource manager) nothing is made and the menu runs as logic alone. Main thread only.
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "code/brantle/frontend/ZNFE_GfxHandle.h"
#include "code/brantle/frontend/ZNFE_TextWrap.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ZNFE_BaseItem;
class XTextDescriptor;

// The front end's font measured by its text resource.
class ZNFE_FontMeasure final : public ZNFE_TextMeasure
{
public:
    explicit ZNFE_FontMeasure(XTextDescriptor* font) : m_Font(font) {}
    size_t FitText(const char* text, size_t length, float scale, float width) const override;
    float TextWidth(const char* text, float scale) const override;

private:
    XTextDescriptor* m_Font;
};

// Loads a TGA picture file of the data into the bitmap resource the instance shows (every
// instance of that resource then shows it). A path leading out of the data folder is refused
// (E_INVALIDARG); a file that is missing or unreadable leaves the resource's picture as it was.
ZefResult ZNFE_LoadPictureFile(const GraphicalInstanceHolder& picture, const char* file);

// Whether an item is drawn: not going, and no menu it sits in (itself included) hidden by the
// pop-up service. A pop-up opened over another hides the one below, title and all.
bool ZNFE_IsItemDrawn(const ZNFE_BaseItem* item);

// The frame of the item in focus pulses with the front end's highlight brightness (the front-end
// service's highlight colour; its own alpha kept); any other frame is drawn at full brightness.
void ZNFE_PulseHighlightFrame(ZNFE_GfxHandle* frame, bool highlighted);

// Where an item is drawn and how much its clips (and those of the items above it) scale it.
struct ZNFE_ItemPlacement
{
    XVector3 At{0.0f, 0.0f, 0.0f};
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
};
// The item's placement: its own position and those of the items above it, each moved and scaled
// by its running clip about its parent's place.
ZNFE_ItemPlacement ZNFE_PlaceItem(const ZNFE_BaseItem* item);

class ZNFE_MenuGraphic
{
public:
    static constexpr const char* kFontName = "FE.Font";

    ZNFE_MenuGraphic();
    ~ZNFE_MenuGraphic();
    ZNFE_MenuGraphic(const ZNFE_MenuGraphic&) = delete;
    ZNFE_MenuGraphic& operator=(const ZNFE_MenuGraphic&) = delete;

    // The font's measure, or null without a display (the items keep their monospace measure).
    const ZNFE_TextMeasure* GetMeasure() const { return m_Measure.get(); }
    // The measure of the named font (a text box's FontName, a briefing's Briefing_Font): the front
    // end's font's when the name is empty or names no text resource; null without a display.
    const ZNFE_TextMeasure* GetMeasure(const char* fontName);
    // The text resource a name given as a font draws in: the name when it is a text resource, else
    // the front end's font.
    static const char* FontOrDefault(const char* fontName);
    // Starts drawing an item (after its initialisation); an item of a kind with no look is passed.
    void Add(ZNFE_BaseItem* item);
    // Brings every picture up to its item's look; the picture of an item not drawn is hidden, and
    // made anew when its menu is shown again.
    void Refresh();
    void Clear();
    size_t GetPictureCount() const { return m_Pictures.size(); }
    // The frame an item's picture shows now, or null (none, or the item is not drawn here).
    ZNFE_GfxHandle* GetShownFrame(const ZNFE_BaseItem* item) const;
    // The picture an item's picture shows (a button's bitmap label, a briefing's icon), or null.
    XGraphicalInstanceCore* GetShownImage(const ZNFE_BaseItem* item) const;
    // The index-th text instance an item's picture shows (a line of a text box, of a briefing), or null.
    XGraphicalInstanceCore* GetShownText(const ZNFE_BaseItem* item, size_t index) const;

private:
    struct Picture;
    void RefreshButton(Picture& p);
    void RefreshTextBox(Picture& p);
    void RefreshCursor(Picture& p, const class ZNFE_TextEditBoxEntity& edit, const XVector3& at, SceneBinIndex bin);
    void RefreshTitle(Picture& p);
    void RefreshMenu(Picture& p);
    void PlaceBubble(Picture& p, class ZNFE_BaseMenu& menu, const class ZNFE_MenuDescription& d,
                     const struct ZNFE_FrameBox& box);
    void RefreshList(Picture& p);
    void RefreshDetail(Picture& p);
    void RefreshKeyboard(Picture& p);
    void RefreshScroller(Picture& p);
    void RefreshGribpot(Picture& p);
    void RefreshLandscape(Picture& p);
    void RefreshLandscapePreview(Picture& p);
    void RefreshImageView(Picture& p);
    void RefreshBriefing(Picture& p);
    void RefreshRows(Picture& p, const class ZNFE_ListBoxElementsEntity* elements, const XVector3& at, int32_t depth,
                     size_t* used);
    // One text of a pool handed out in order; true when its text was set anew (a new text or a new
    // instance).
    bool PoolText(Picture& p, size_t* used, int32_t bin, const std::string& shown, float x, float y, float sx, float sy,
                  uint32_t front, uint32_t back, const char* font = kFontName);
    void PoolPiece(Picture& p, size_t* used, int32_t bin, const struct ZNFE_CellPiece& piece, float rowX, float rowY,
                   float squeeze);
    void ShowArrowPiece(GraphicalInstanceHolder& holder, bool shown, const struct ZNFE_CellPiece& piece, int32_t bin,
                        const XVector3& at);
    void ShowFrame(Picture& p, uint32_t type, float w, float h, float margin, bool exact, SceneBinIndex bin);
    // Moves (and, when a clip scales the item, lays out again) the shown frame to the item's
    // placement; false when the placement is the one last applied.
    bool PlaceFrame(Picture& p, const ZNFE_ItemPlacement& placed, float w, float h, float margin, bool exact);

    std::unique_ptr<ZNFE_FontMeasure> m_Measure;
    // The measures of the other fonts the items name, by name.
    std::map<std::string, std::unique_ptr<ZNFE_FontMeasure>> m_FontMeasures;
    XTextDescriptor* m_Font = nullptr;
    std::vector<std::unique_ptr<Picture>> m_Pictures;
    // Pictures and meshes the data lacks, not asked for again.
    std::set<std::string> m_Missing;
};
