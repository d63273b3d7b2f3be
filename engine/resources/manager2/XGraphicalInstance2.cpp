/*
 * The base of instances: a reference count, a root group driven by one transform, a list of
 * children and a few flags. The constructor makes the transform, InitBase ties it to the root and
 * the record, and the setters then act on the transform alone. The last Release does not delete
 * directly but goes through OnFinalRelease, so that the manager or the record can keep its books.
 */
#include "engine/resources/manager2/XGraphicalInstance2.h"

#include "engine/resources/manager2/XBaseResourceDescriptor2.h"
#include "engine/resources/manager2/XGraphicalResourceManager2.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XTransform.h"

#include <algorithm>

// The transform may fail to be made; InitBase is where that is reported.
XGraphicalInstance2::XGraphicalInstance2() : m_Transform(ZefNewSceneObject<XTransform>()) {}

// Unregistering comes before the members are dropped, so that the manager no longer lists an
// instance being taken apart.
XGraphicalInstance2::~XGraphicalInstance2()
{
    // An instance not registered is no failure here.
    if (m_Flags & kFlagRegistered)
        if (XGraphicalResourceManager2* manager = ZefGetExistingGraphicalResourceManager2())
            (void)manager->UnregisterForUpdate(this);
    m_Transform.Reset();
    m_Root.Reset();
    m_Children.clear();
}

ZefResult XGraphicalInstance2::QueryInterface(const ZefGuid&, void** out)
{
    if (out != nullptr)
        *out = nullptr;
    return E_NOTIMPL;
}

int XGraphicalInstance2::AddRef()
{
    // Answers the count before the increment, whereas Release answers the count after its
    // decrement.
    return int(m_RefCount++);
}

int XGraphicalInstance2::Release()
{
    // A surplus Release must not wrap the count or destroy the instance twice.
    if (m_RefCount == 0)
        return 0;
    // Kept in a local, because the member no longer exists when the value is returned.
    const uint32_t count = --m_RefCount;
    // The instance is gone after this.
    if (count == 0)
        (void)OnFinalRelease(); // the instance is gone after this
    return int(count);
}

ZefResult XGraphicalInstance2::OnFinalRelease()
{
    // The manager comes first, then the record, and a plain delete serves an instance that has
    // neither.
    if (XGraphicalResourceManager2* manager = ZefGetExistingGraphicalResourceManager2())
        return manager->ReleaseInstance(this);
    // The temporary pointer keeps the record alive: ReleaseInstance deletes this instance, and
    // m_Record with it, and lowers the record's count afterwards.
    if (m_Record)
        return ZefPtr<XBaseResourceDescriptor2>(m_Record)->ReleaseInstance(this);
    delete this;
    return S_OK;
}

// Must succeed before the instance is handed out; on failure the caller discards it.
ZefResult XGraphicalInstance2::InitBase(XBaseResourceDescriptor2* record)
{
    m_Record = record;
    m_Root = ZefNewSceneObject<XGroup>();
    if (!m_Root || !m_Transform)
        return E_OUTOFMEMORY;
    m_Root->SetCore(m_Transform.Get());
    return S_OK;
}

void XGraphicalInstance2::SetRegistered(bool registered)
{
    m_Flags = uint8_t(registered ? (m_Flags | kFlagRegistered) : (m_Flags & ~kFlagRegistered));
}

ZefResult XGraphicalInstance2::SetUserValue(uint32_t value)
{
    m_UserValue = value;
    return S_OK;
}

uint32_t XGraphicalInstance2::GetUserValue()
{
    return m_UserValue;
}

ZefResult XGraphicalInstance2::Update(float)
{
    return E_NOTIMPL;
}

XBaseResourceDescriptor2* XGraphicalInstance2::GetRecord()
{
    return m_Record.Get();
}

ZefResult XGraphicalInstance2::SetUserFlags(uint8_t flags)
{
    // Only the bits inside kUserFlags are taken from the caller; the others keep their state.
    m_Flags = uint8_t((m_Flags & ~kUserFlags) | (flags & kUserFlags));
    return S_OK;
}

ZefResult XGraphicalInstance2::SetPosition(float x, float y, float z)
{
    // Without a transform the call does nothing and still answers S_OK, as do the rotation and
    // scale setters.
    if (m_Transform)
        m_Transform->SetTranslate({x, y, z});
    return S_OK;
}

ZefResult XGraphicalInstance2::SetRotation(float x, float y, float z)
{
    if (m_Transform)
        m_Transform->SetRotate({x, y, z});
    return S_OK;
}

ZefResult XGraphicalInstance2::SetScale(float x, float y, float z)
{
    if (m_Transform)
        m_Transform->SetScale({x, y, z});
    return S_OK;
}

// The instance's own state is not touched here. Children are called with recursive off, so the
// call goes one level down and no further.
ZefResult XGraphicalInstance2::SetVisible(bool visible, bool recursive)
{
    // Each child reports its own trouble.
    if (recursive)
        for (XGraphicalInstance2* child : m_Children)
            (void)child->SetVisible(visible, false);
    return S_OK;
}

ZefResult XGraphicalInstance2::AddChild(XGraphicalInstance2* child)
{
    if (child == nullptr)
        return E_POINTER;
    // Duplicates are not refused; a child added twice needs two RemoveChild calls, each taking out
    // the first match.
    m_Children.push_back(child);
    return S_OK;
}

ZefResult XGraphicalInstance2::RemoveChild(XGraphicalInstance2* child)
{
    auto it = std::find(m_Children.begin(), m_Children.end(), child);
    if (it == m_Children.end())
        return E_FAIL;
    m_Children.erase(it);
    return S_OK;
}

const float* XGraphicalInstance2::GetPosition()
{
    // Points into the live transform, so later SetPosition calls show through it, and it must not
    // outlive the instance.
    return m_Transform ? &m_Transform->GetTranslate().x : nullptr;
}

const float* XGraphicalInstance2::GetRotation()
{
    return m_Transform ? &m_Transform->GetRotate().x : nullptr;
}

const float* XGraphicalInstance2::GetScale()
{
    return m_Transform ? &m_Transform->GetScale().x : nullptr;
}

XGraphicalInstance2* XGraphicalInstance2::GetChild(uint32_t index)
{
    // Indexes shift down when an earlier child is removed.
    return index < m_Children.size() ? m_Children[index] : nullptr;
}

uint32_t XGraphicalInstance2::GetChildCount()
{
    return uint32_t(m_Children.size());
}

XMatrix43* XGraphicalInstance2::GetMatrixField()
{
    return &m_Matrix;
}
