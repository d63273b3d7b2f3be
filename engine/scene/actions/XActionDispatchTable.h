#pragma once
// XActionDispatchTable: the handler array of an action class or of one action object, one
// handler per container-class id. A class table is computed from its parent class's table and
// the rows of the class's method tables; an object's table extends its class's table with
// entries added at run time (and, while it has none, simply uses the class's array).
//
// Every slot carries a binding byte: bits 0-1 the mode of the entry that set it, 0x40 copied
// from the parent table, 0x80 the default handler or a handler passed down from a base class.
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XActionMethodTable.h"

#include <cstdint>
#include <memory>
#include <vector>

class XAction;
class XActionClass;
class XContainerClass;

// The handler every slot holds until an entry names another: does nothing.
ZefResult XActionDefaultHandler(XAction* action, XContainer* container);

constexpr uint8_t kBindingFromParent = 0x40;
constexpr uint8_t kBindingPassedDown = 0x80;

class XActionDispatchTable : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XActionDispatchTable, ZefNoParent, "{e4acc6e6-3150-4ff9-a5a7-6bad95f071db}")
public:
    static constexpr uint8_t kStateComputed = 0x01;
    static constexpr uint8_t kStateClassTable = 0x02;
    static constexpr uint8_t kStateNoEntries = 0x04;

    struct Entry
    {
        XContainerClass* Class;
        XActionHandler Handler;
        uint16_t Mode;
    };

    XActionDispatchTable();
    ~XActionDispatchTable() override;

    // Appends a run-time entry (the container class is initialised first); S_OK.
    virtual ZefResult AddHandler(XContainerClass* cls, XActionHandler handler, uint32_t mode);
    // Removes the first entry with this class and handler; E_FAIL when there is none.
    virtual ZefResult RemoveHandler(XContainerClass* cls, XActionHandler handler);
    // Holds the new parent (or none) and marks the table not computed.
    virtual ZefResult SetParent(XActionDispatchTable* parent);
    virtual XActionDispatchTable* GetParent();
    // The handler array in force for this table (computed when needed) and its length.
    virtual const XActionHandler* GetHandlers(uint32_t* count);

    // Ownership: a class table belongs to its action class, an object's table to the action.
    void SetOwnerClass(XActionClass* owner);
    void SetOwnerAction(XAction* owner);
    uint8_t GetState() const { return m_state; }
    bool IsComputed() const { return (m_state & kStateComputed) != 0; }
    void MarkNotComputed() { m_state &= uint8_t(~kStateComputed); }
    uint32_t GetEntryCount() const { return uint32_t(m_entries.size()); }
    // The binding byte of a slot of the table's own array (0 past the end).
    uint8_t GetBinding(uint32_t index);

    // Marks every live table not computed.
    static void MarkAllNotComputed();

private:
    bool IsClassTable() const { return (m_state & kStateClassTable) != 0; }
    bool HasEntries() const { return (m_state & kStateNoEntries) == 0; }
    // The table whose array is in force (this one, or the parent's for a table without entries).
    XActionDispatchTable* Resolve();
    void Compute();
    void ApplyMethodRows();
    void Set(uint32_t index, XActionHandler handler, uint32_t mode,
             const std::vector<std::vector<uint16_t>>& subclasses);

    std::vector<XActionHandler> m_handlers;
    std::vector<uint8_t> m_bindings;
    ZefPtr<XActionDispatchTable> m_parent;
    std::vector<Entry> m_entries;
    XActionClass* m_ownerClass = nullptr;
    XAction* m_ownerAction = nullptr;
    uint8_t m_state = kStateNoEntries;
};

// Direct initialised subclasses of every container class, by container-class id.
void ZefCollectContainerSubclasses(std::vector<std::vector<uint16_t>>* subclasses);

// While one exists, the tables of every action are being rebuilt and the container classes stay
// as they are: what the rebuild of each action class asks of them (the subclass lists, the class
// of a GUID) is worked out once for all of them. A rebuild started inside (a class set up on the
// way) works it out again. Other threads ask the classes themselves meanwhile.
class XActionRebuildPass
{
public:
    XActionRebuildPass();
    ~XActionRebuildPass();
    XActionRebuildPass(const XActionRebuildPass&) = delete;
    XActionRebuildPass& operator=(const XActionRebuildPass&) = delete;
};
// The subclass lists: those of the pass running, else collected afresh.
std::shared_ptr<const std::vector<std::vector<uint16_t>>> ZefContainerSubclassesNow();
// The first container class of the class list with the GUID (initialised or not); null for none.
XContainerClass* ZefFirstContainerClassWithGuid(const ZefGuid& guid);
