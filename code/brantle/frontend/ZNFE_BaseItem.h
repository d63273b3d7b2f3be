#pragma once
// Every visible element of a menu is an item: the menu itself, its buttons, texts and lists. The
// items form a tree that mirrors the menu's descriptors; the menu is the root. This is the part
// every item shares: its descriptor, the EnableId and ControllerId bindings, the tree links,
// lookups by name and by screen point, and what makes an item selectable (enabled and on the
// front end's topmost pop-up layer).
//
// Tree links are plain pointers: the task manager owns the entities that carry the items, and an
// item leaves the tree (Unlink) before its entity's task goes. Main thread only.
#include "code/brantle/data/frontend/ZNFE_BaseItemDesc.h"
#include "code/brantle/frontend/ZNFE_ItemTransition.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TaskMessage;

// The controller id of an item that no binding has set.
constexpr int32_t kZNFE_AnyController = 16;
// The controller id of a nested menu, which takes no input of its own.
constexpr int32_t kZNFE_NoController = 255;
// Menu data is a modder's: the tree is cut at these bounds with a log line.
constexpr int32_t kZNFE_MaxItemDepth = 32;
constexpr uint32_t kZNFE_MaxChildItems = 256;
// Descriptors shared by several parents multiply without any cycle (each level naming the next
// twice doubles the tree): one tree holds at most this many items.
constexpr uint32_t kZNFE_MaxTreeItems = 1024;

// A rectangle in the menu space that items' boxes are gathered into: it starts inside out (left
// and bottom far right and up), so the first box sets it; empty while left lies right of right.
struct ZNFE_Extents
{
    float Top = -5000.0f;
    float Bottom = 5000.0f;
    float Right = -5000.0f;
    float Left = 5000.0f;
    bool IsEmpty() const { return Left > Right || Bottom > Top; }
};

// Makes the item of a child descriptor (its entity, ready to link); null when it cannot.
class ZNFE_ItemFactory
{
public:
    virtual class ZNFE_BaseItem* CreateItem(ZNFE_BaseItemDesc* descriptor, const char* entityClass) = 0;

protected:
    ~ZNFE_ItemFactory() = default;
};

class ZNFE_BaseItem
{
public:
    ZNFE_BaseItem() = default;
    virtual ~ZNFE_BaseItem();
    ZNFE_BaseItem(const ZNFE_BaseItem&) = delete;
    ZNFE_BaseItem& operator=(const ZNFE_BaseItem&) = delete;

    // Clears the first-update flag and notices a change of the topmost pop-up layer.
    virtual void Update(uint32_t time);
    virtual void OnLayerChanged();
    // 1 when the message is not consumed; anything else consumes it.
    virtual int32_t HandleInput(const TaskMessage* message);
    // Screen point in the front end's 2-D coordinates.
    virtual bool HitTest(float x, float y) const;
    virtual bool IsSelectable() const;
    virtual void SetDescription(ZNFE_BaseItemDesc* descriptor);
    // Kind test by class name: each class answers its own name, then asks its base.
    virtual bool IsA(const char* className) const;
    virtual void NotifyParent(ZNFE_BaseItem* item);
    virtual bool IsFinished() const { return m_Closing; }
    virtual void SetEnabled(bool on);
    // True while the item is still arriving (its incoming transition runs).
    virtual bool IsShown() const { return m_Transition.IsTransition() && m_Closing == 0; }
    // Takes the item (and its children, and with alsoFollowingSiblings the siblings after it) out
    // of the menu. It is marked closing at once; with closeNow, or without an outgoing clip of its
    // own or of an item under it, it is unlinked and handed to OnRemoved at once, else it lingers
    // (drawn, deaf) until its clip and those under it have played (AdvanceTransition).
    virtual void SetActive(bool closeNow, bool alsoFollowingSiblings);

    // The descriptor's incoming clip (parked until its delay is over) and sound (started with the
    // clip); an item whose descriptor is not a graphical one has none.
    void StartIncoming(uint32_t nowMs);
    // Runs the item's clip; a lingering item whose clip is over and whose children are gone is
    // removed. Sounds waiting for their clip start as it becomes active.
    void AdvanceTransition(uint32_t nowMs);
    // A clip that is no coming or going (a highlight, a click), started at the item's last
    // advance; a running transition is never cut.
    void PlayClip(uint32_t clip, bool loop);
    // Stops a clip that is no transition.
    void StopClip();
    const ZNFE_ItemTransition& GetTransition() const { return m_Transition; }
    // Closing, but still drawn while its outgoing clip (or one under it) plays.
    bool IsLingering() const { return m_Lingering != 0; }
    // Called once the item has left the tree: the owner removes its entity's task here.
    virtual void OnRemoved() {}

    // Reads EnableId and ControllerId and binds them to their data values; an unknown name
    // leaves the item enabled and answering any controller.
    void BindData();
    // Builds the child items of the descriptor's ChildrenItems, each linked under this item; a
    // missing, unknown or repeated (cycle) descriptor, and those past the bounds above, are left
    // out with a log line. The number of descriptors considered.
    uint32_t CreateChildren(ZNFE_ItemFactory& factory);
    // The child of the item descriptor kept as the named container data value ("ZNMsg.AddItem");
    // a name that holds no item descriptor makes nothing. The number considered (0 or 1).
    uint32_t CreateChildren(ZNFE_ItemFactory& factory, const char* dataName);

    // Links a child at the end of the child list; it takes this item's layer and depth.
    void AddChild(ZNFE_BaseItem* child);
    // Takes the item out of its parent's child list (its own links are kept).
    void Unlink();
    // Unlinks the item and hands it to OnRemoved.
    void Remove();

    // Depth-first: the item, its following siblings, then the subtrees; closing items are passed.
    ZNFE_BaseItem* FindItem(const char* name);
    // The first navigable item (text boxes only when they are edit boxes) whose hit test succeeds.
    ZNFE_BaseItem* FindItemAt(float x, float y);
    // False while an item of the subtree (or of a following sibling's) is still arriving.
    bool HasArrived() const;
    // Grows the rectangle over the boxes (Position +- Scale) of the item, its subtree and its
    // following siblings, placed from offset; a menu with a frame counts as its frame. With reset
    // the rectangle starts anew and only what lies under the item is measured, from (0, 0, 0).
    void GetExtents(const XVector3& offset, ZNFE_Extents* rect, bool reset) const;
    // The same for the item and its children only.
    bool HasSubtreeArrived() const;

    void SetLayer(int32_t layer);
    int32_t GetLayer() const { return m_Layer; }
    int32_t GetDepth() const { return m_Depth; }
    void SetDepth(int32_t depth) { m_Depth = depth; }
    bool IsOnTopLayer() const;
    bool IsEnabled() const { return m_Enabled != 0; }
    int32_t GetControllerId() const { return m_ControllerId; }
    bool IsClosing() const { return m_Closing != 0; }
    void SetClosing() { m_Closing = 1; }
    bool IsAwaitingFirstUpdate() const { return m_AwaitingFirstUpdate != 0; }
    const char* GetItemName() const;

    ZNFE_BaseItemDesc* GetDescription() const { return m_Description.Get(); }
    ZNFE_BaseItem* GetParent() const { return m_Parent; }
    ZNFE_BaseItem* GetFirstChild() const { return m_FirstChild; }
    ZNFE_BaseItem* GetNextSibling() const { return m_NextSibling; }
    ZNFE_BaseItem* GetPreviousSibling() const { return m_PreviousSibling; }

private:
    void EvaluateEnable();
    void EvaluateController();
    static int32_t OnEnableChanged(XDataResource* resource, uintptr_t user);
    static int32_t OnControllerChanged(XDataResource* resource, uintptr_t user);
    void BindSpots();
    static int32_t OnSpotClip(XDataResource* resource, uintptr_t user);
    static int32_t OnSpotSound(XDataResource* resource, uintptr_t user);
    bool IsInAncestors(const ZNFE_BaseItemDesc* descriptor) const;
    void CreateChild(ZNFE_ItemFactory& factory, ZNFE_BaseItemDesc* child, uint32_t index);
    int32_t TreeDepth() const;
    // Starts the descriptor's outgoing clip and sound; false when it has no clip.
    bool StartOutgoing();
    void StartSound(const char* name);

    int32_t m_Layer = 0;
    int32_t m_Depth = 0;
    ZefPtr<DataUpdateHook> m_ControllerHook;
    ZefPtr<DataUpdateHook> m_EnableHook;
    ZefPtr<ZNFE_BaseItemDesc> m_Description;
    int32_t m_ControllerId = kZNFE_AnyController;
    ZefPtr<XDataResource> m_EnableValue;
    ZefPtr<XDataResource> m_ControllerValue;
    // The spot values (Anim_Spot, Audio_Spot) and their hooks.
    ZefPtr<DataUpdateHook> m_SpotClipHook;
    ZefPtr<DataUpdateHook> m_SpotSoundHook;
    ZefPtr<XDataResource> m_SpotClipValue;
    ZefPtr<XDataResource> m_SpotSoundValue;
    ZNFE_BaseItem* m_Parent = nullptr;
    uint8_t m_Closing = 0;
    uint8_t m_AwaitingFirstUpdate = 1;
    uint8_t m_EnableInverted = 0;
    uint8_t m_Enabled = 1;
    ZNFE_BaseItem* m_FirstChild = nullptr;
    ZNFE_BaseItem* m_PreviousSibling = nullptr;
    ZNFE_BaseItem* m_NextSibling = nullptr;
    int32_t m_SeenLayer = 0;
    // Kept by the root: items built into its tree, and whether the bound was reported.
    uint32_t m_TreeItems = 0;
    uint8_t m_TreeFullReported = 0;
    ZNFE_ItemTransition m_Transition;
    // The transition sound waits for its clip to become active.
    const char* m_WaitingSound = "";
    // The front end's clock at the item's last start or advance: clips started between advances
    // count from there.
    uint32_t m_ClockMs = 0;
    uint8_t m_Lingering = 0;
    uint8_t m_Removed = 0;
};

// The rectangle test of items: the corners (left, top), (right, top), (right, bottom),
// (left, bottom) already placed on the screen as A, B, C, D; a point on an edge is inside.
bool ZNFE_HitTestCorners(const float corners[4][2], float x, float y);
