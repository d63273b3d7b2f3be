/*
 * Runs a traversal by turning a container's class number into a handler, through an array borrowed
 * from the action's own dispatch table. The constructor makes that table but does not fetch the
 * array; Apply fetches it before PreApply and the root's handler run. Until a first refresh the
 * handler count is zero, so a dispatch falls to the default handler.
 */
#include "engine/scene/actions/XAction.h"

#include "engine/runtime/base/ZefReportError.h"

ZEF_IMPLEMENT_CLASS(XAction, ZefNoParent)

ZefResult XActionStopTraversal(XAction*, XContainer*)
{
    return ZEF_E_STOPTRAVERSAL;
}

XAction::XAction()
{
    auto* table = static_cast<XActionDispatchTable*>(XActionDispatchTable::sClass.CreateInstance());
    if (table != nullptr) {
        // The destructor gives this reference back. When no table can be made the action still
        // exists, and RefreshHandlers leaves it without handlers.
        table->AddRef();
        table->SetOwnerAction(this);
    }
    m_dispatchTable = table;
}

XAction::~XAction()
{
    if (m_dispatchTable != nullptr) {
        // Someone may still hold the table: it must not reach back to this action.
        m_dispatchTable->SetOwnerAction(nullptr);
        m_dispatchTable->Release();
    }
}

void XAction::RefreshHandlers()
{
    m_class = GetClass();
    if (m_dispatchTable == nullptr) {
        m_handlers = nullptr;
        m_handlerCount = 0;
        return;
    }
    // After the action system restarted, the class has a new table: follow it.
    if (m_class != nullptr && m_class->GetKind() == kZefKindAction) {
        XActionDispatchTable* classTable = static_cast<XActionClass*>(m_class)->EnsureDispatchTable();
        // A table always takes its class's table as parent.
        if (classTable != nullptr && m_dispatchTable->GetParent() != classTable)
            (void)m_dispatchTable->SetParent(classTable);
    }
    m_handlers = m_dispatchTable->GetHandlers(&m_handlerCount);
}

bool XAction::EnterLevel()
{
    // A refused entry does not raise the count, so only a true answer may be matched by
    // LeaveLevel. Apply does not reset m_nesting, so the pairs must balance.
    if (m_nesting >= kMaxNesting) {
        if (!m_nestingReported)
            ZefReportErrorF("%s: graph nested deeper than %u levels (it loops?); walk stopped\n",
                            m_class != nullptr ? m_class->GetName() : "XAction", kMaxNesting);
        m_nestingReported = true;
        return false;
    }
    ++m_nesting;
    return true;
}

ZefResult XAction::VisitAsRoot(XContainer* container)
{
    if (container == nullptr)
        return S_OK;
    XActionDispatchTable* table = XAction::sClass.GetDispatchTable();
    uint32_t count = 0;
    const XActionHandler* handlers = table != nullptr ? table->GetHandlers(&count) : nullptr;
    const uint32_t id = container->GetClassNumber();
    // The action passed on is still this one, not the root class. An id past the root's array, say
    // 50 with a count of 42, takes the default handler.
    return (handlers != nullptr && id < count ? handlers[id] : &XActionDefaultHandler)(this, container);
}

ZefResult XAction::Apply(XContainer* container)
{
    m_nestingReported = false;
    RefreshHandlers();
    // A failed PreApply skips PostApply too; a failed walk does not.
    ZefResult status = PreApply(container);
    if (ZefFailed(status))
        return status;
    ZefResult result = Dispatch(container);
    // Apply answers the handler's status; PostApply's own is of no further use.
    (void)PostApply(container);
    return result;
}

ZefResult XAction::PreApply(XContainer*)
{
    return S_OK;
}
ZefResult XAction::PostApply(XContainer*)
{
    return S_OK;
}

ZefResult XAction::SetFlag(uint32_t bit, bool on)
{
    // Shifting a 32-bit value by 32 or more is undefined. From the initial mask 1, SetFlag(3,
    // true) gives 9.
    if (bit > 31)
        return E_INVALIDARG;
    if (on)
        m_flags |= 1u << bit;
    else
        m_flags &= ~(1u << bit);
    return S_OK;
}

bool XAction::GetFlag(uint32_t bit)
{
    return bit <= 31 && (m_flags & (1u << bit)) != 0;
}

XActionDispatchTable* XAction::GetDispatchTable()
{
    return m_dispatchTable;
}
