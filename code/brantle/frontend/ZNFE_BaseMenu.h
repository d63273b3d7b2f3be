#pragma once
// The base of a menu: it holds the focus, applies the default selection once every item has
// arrived, posts the menu's action lists at their moments (before displayed, after displayed,
// going away) and hides and shows itself for the pop-up service. The menu is the root of its
// item tree; a menu nested in a menu hands focus questions on to its parent.
//
// The after-displayed and going-away lists may begin with a marker ("After", "Before") that moves
// them to the other moment; each list is posted at most once per menu. Main thread only.
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"

#include <string>

// Where a menu's frame stands and how large it is: half extents (W, H) about (X, Y) in the menu.
struct ZNFE_FrameBox
{
    float W = 0.0f;
    float H = 0.0f;
    float X = 0.0f;
    float Y = 0.0f;
};

// Publishes a place on the screen as the front end's point of interest, the data value
// "ZNFE.InterestPosition" (the item in focus, which the front-end camera and a pop-up's speech
// bubble look at); nothing while a pop-up is open.
void ZNFE_SetInterestPosition(const XVector3& position);

class ZNFE_BaseMenu : public ZNFE_BaseItem
{
public:
    bool IsA(const char* className) const override;
    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    void Update(uint32_t time) override;
    void NotifyParent(ZNFE_BaseItem* item) override;
    // Posts the "Before" going-away list and takes the menu and everything in it out; a hidden
    // menu always goes at once.
    void SetActive(bool closeNow, bool alsoFollowingSiblings) override;

    // The menu's start, after its bindings and children exist: the before-displayed list and the
    // default selection as the pending one.
    void Initialise();
    // The menu's end: the going-away list without marker.
    void Shutdown();

    // Refuses (false) an item that is not navigable; null drops the focus.
    bool SetFocus(ZNFE_BaseItem* item);
    // A leading '+' takes the name from the string data value named by the rest. Before the menu
    // has arrived the name is kept and applied on arrival (false). With force an unknown name
    // drops the focus.
    bool SelectItemByName(const char* name, bool force);
    void SetShown(bool on);
    bool IsMenuShown() const { return m_Shown != 0; }
    // moment 1: the marked list's moment; 0: the other.
    void PostAfterDisplayed(int moment);
    void PostGoingAway(int moment);

    // The frame of the menu's BorderType: its Scale about the menu's place, or, with BorderAutoSize,
    // the extents of its items widened by Scale on each side and centred on them (a menu without
    // items keeps its Scale).
    ZNFE_FrameBox GetFrameBox() const;

    ZNFE_BaseItem* GetFocus() const { return m_Focus; }
    ZNFE_MenuDescription* GetMenuDescription() const { return m_MenuDescription.Get(); }
    void SetMenuName(const char* name) { m_MenuName = name != nullptr ? name : ""; }
    const std::string& GetMenuName() const { return m_MenuName; }
    const std::string& GetPendingSelection() const { return m_PendingSelection; }
    void SetPendingSelection(const char* name) { m_PendingSelection = name != nullptr ? name : ""; }
    bool IsSelectionApplied() const { return m_SelectionApplied != 0; }
    bool IsInputStopped() const { return m_InputStopped != 0; }
    void SetInputStopped(bool on) { m_InputStopped = on ? 1 : 0; }

    // Where the menu's animation instance is moved: hiding puts it kZNFE_HiddenMenuShift to the
    // right. Read by the graphical side.
    float GetShownOffset() const { return m_Shown != 0 ? 0.0f : kHiddenShift; }
    static constexpr float kHiddenShift = 5000.0f;
    // A pop-up drawn as a speech bubble stands beside the item it talks about instead of at its
    // own position; the graphical side places it once its bubble is laid out.
    void SetBubblePlace(float x, float y)
    {
        m_BubblePlaced = 1;
        m_BubblePlace[0] = x;
        m_BubblePlace[1] = y;
    }
    bool IsBubblePlaced() const { return m_BubblePlaced != 0; }
    float GetBubbleX() const { return m_BubblePlace[0]; }
    float GetBubbleY() const { return m_BubblePlace[1]; }

protected:
    // The graphical side: the pop-up's backdrop fade on showing again; nothing here.
    virtual void OnShownAgain() {}

private:
    // A pop-up's backdrop fades towards its FullScreenColour as it opens and shows again.
    void FadeBackdrop();

    bool ResolveName(const char* name, std::string* resolved) const;

    ZefPtr<ZNFE_MenuDescription> m_MenuDescription;
    std::string m_MenuName;
    std::string m_PendingSelection;
    ZNFE_BaseItem* m_Focus = nullptr;
    uint8_t m_InputStopped = 0;
    uint8_t m_Shown = 1;
    uint8_t m_SelectionApplied = 0;
    uint8_t m_GoingAwaySent = 0;
    uint8_t m_AfterDisplayedSent = 0;
    uint8_t m_BubblePlaced = 0;
    float m_BubblePlace[2] = {0.0f, 0.0f};
};
