#pragma once
// The base of every item the player can move the focus to (buttons, lists, text entry, inputs):
// it can be highlighted (it has the focus) and activated (chosen), and its descriptor names its
// neighbours for the menu's arrow keys. The sounds its descriptor names for the two states play
// here, with their clips (the highlight loops while the item has the focus). Without sound the
// states are kept all the same.
// Main thread only.
#include "code/brantle/frontend/ZNFE_BaseItem.h"

#include <cstdint>

// The four arrow directions, in the order of the descriptor's Navigate_ fields.
enum class ZNFE_NavDirection : uint8_t
{
    Left,
    Right,
    Up,
    Down,
};

class ZNFE_BaseNavItem : public ZNFE_BaseItem
{
public:
    bool IsA(const char* className) const override;
    // Goes out; a highlighted item first tells its menu, which drops the focus.
    void SetActive(bool closeNow, bool alsoFollowingSiblings) override;

    // False when nothing changed.
    virtual bool SetHighlighted(bool on);
    virtual bool SetActivated(bool on);
    bool IsHighlighted() const { return m_Highlighted != 0; }
    // True while an incoming or outgoing clip runs; presses then wait.
    virtual bool IsInTransition() const { return GetTransition().IsTransition(); }
    bool IsActivated() const { return m_Activated != 0; }

    // Each frame after the clip has run: a pop-up above stops the item's clip; once nothing
    // plays, a highlighted item on the top layer takes up its highlight clip again.
    void KeepHighlight();

    // The neighbour named for a direction ("" when none; a leading '+' names a data value).
    const char* GetNeighbour(ZNFE_NavDirection direction) const;

protected:
    // The descriptor's highlight and activation sounds; the graphical side adds its clips.
    virtual void PlayHighlight();
    virtual void StopHighlight();
    virtual void PlayActivation();
    // "A.Error": a refused input.
    void PlayErrorSound();

private:
    uint8_t m_Highlighted = 0;
    uint8_t m_Activated = 0;
};
