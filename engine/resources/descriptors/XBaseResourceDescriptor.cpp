/*
 * Implements what the resource descriptor kinds share: storing the name and section, and handing
 * instances out of a pool and taking them back. A kind supplies its pool through GetPool and can
 * build its CreateInstance on CreatePooled, which takes a free instance, binds it to this
 * descriptor and counts it both here and in the graphical section. ReleaseInstance undoes those
 * steps and lets go of the descriptor last. FindFirstInstance and FindNextInstance walk the pool
 * by index and skip entries that belong to other descriptors, so one pool can serve many of them.
 */
#include "engine/resources/descriptors/XBaseResourceDescriptor.h"

#include "engine/resources/descriptors/ZefGraphicalSections.h"
#include "engine/resources/instances/ZefInstancePool.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

ZEF_IMPLEMENT_CLASS(XBaseResourceDescriptor, XContainer, .Kind = kZefKindGeneric)

ZEF_BEGIN_INTERFACE_MAP(XBaseResourceDescriptor)
ZEF_INTERFACE_ENTRY(XBaseResourceDescriptor, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XBaseResourceDescriptor, XContainer)
ZEF_INTERFACE_ENTRY(XBaseResourceDescriptor, XResourceDescriptor)
ZEF_END_INTERFACE_MAP()

ZefResult XBaseResourceDescriptor::Write(XObjectOutputStream* stream)
{
    if (stream == nullptr)
        return E_POINTER;
    // The name goes first and the section follows only if that worked; Read takes them back in the
    // same order.
    ZefResult r = stream->WriteString(&m_Name, "ResourceId", false);
    if (ZefSucceeded(r))
        r = stream->WriteUint16(m_Section, "SectionId", false);
    return r;
}

ZefResult XBaseResourceDescriptor::Read(XObjectInputStream* stream)
{
    if (stream == nullptr)
        return E_POINTER;
    ZefResult r = stream->ReadString(&m_Name, "ResourceId");
    if (ZefSucceeded(r))
        r = stream->ReadUint16(&m_Section, "SectionId");
    return r;
}

ZefResult XBaseResourceDescriptor::Adopt(XResourceDescriptor*)
{
    return E_NOTIMPL;
}

ZefResult XBaseResourceDescriptor::Load()
{
    return E_NOTIMPL;
}

ZefResult XBaseResourceDescriptor::PostLoad()
{
    return S_OK;
}

ZefResult XBaseResourceDescriptor::Unload()
{
    return E_NOTIMPL;
}

// A null name is kept as an empty string, so GetName still has a string to return.
void XBaseResourceDescriptor::SetRegistration(const char* name, SectionId section, SceneBinIndex defaultBin)
{
    m_Name = name != nullptr ? name : "";
    m_Section = section;
    m_DefaultBin = defaultBin;
}

ZefResult XBaseResourceDescriptor::ReadOwnedObject(XObjectInputStream* stream, const char* field, const ZefClass* cls,
                                                   bool allowNone, const char* kindWords, const char* missing,
                                                   ZefPtr<ZefObjectBase>* held)
{
    ZefObjectBase* object = nullptr;
    const ZefResult r = stream->ReadReference(&object, field);
    if (ZefFailed(r))
        return r;
    held->Attach(object); // the read's reference
    // A null object passes only where allowNone is set, and any other object must pass the class
    // check against cls. A refused object is let go here, so the caller finds held empty.
    if (object == nullptr ? !allowNone : !object->GetClass()->IsDerivedFrom(cls)) {
        ZefReportErrorF("The %s %s holds no %s\n", kindWords, m_Name.c_str(), missing);
        held->Reset();
        return E_NOINTERFACE;
    }
    return S_OK;
}

// Looks at direct children only: a shape inside a nested group is not found.
XShape* XBaseResourceDescriptor::FirstShapeChild(XGroup* group)
{
    if (group != nullptr)
        for (uint32_t i = 0; i < group->GetChildCount(); ++i)
            if (XNode* child = group->GetChild(i);
                child != nullptr && child->GetClass()->IsDerivedFrom(&XShape::sClass))
                return static_cast<XShape*>(child);
    return nullptr;
}

ZefResult XBaseResourceDescriptor::CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex, bool)
{
    if (out != nullptr)
        *out = nullptr;
    // The mask keeps the count within 15 bits: one more after 0x7FFF gives 0.
    m_InstanceCount = uint16_t((m_InstanceCount + 1) & 0x7FFF);
    return S_OK;
}

ZefResult XBaseResourceDescriptor::CreatePooled(const char* kindWords, XGraphicalInstanceCore** out, SceneBinIndex bin,
                                                bool realTime)
{
    // Past this check the caller's pointer is cleared before any step that can fail, so an error
    // comes with a null instance.
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    ZefInstancePool* pool = GetPool();
    if (pool == nullptr || pool->GetFreeCount() == 0) {
        if (kindWords != nullptr)
            ZefReportErrorF("Out of %s instances - all %u instances have been used!\r\n", kindWords,
                            pool != nullptr ? unsigned(pool->GetCapacity()) : 0u);
        return E_FAIL;
    }
    if (bin == kDefaultSceneBin)
        bin = m_DefaultBin;
    XGraphicalInstanceCore* instance = pool->Take();
    const ZefResult r = instance->Init(this, bin, realTime);
    if (ZefFailed(r)) {
        // Nothing was counted: the instance goes straight back to the pool, holding nothing.
        // Letting go of the descriptor cannot fail.
        (void)instance->ReleaseDescriptor();
        pool->Return(instance);
        return r;
    }
    // This reference belongs to the caller. NextInstanceFrom also relies on it, since it takes a
    // nonzero reference count as the sign that a pool entry is in use.
    instance->AddRef();
    *out = instance;
    if (ZefGraphicalSection* section = ZefGetGraphicalSection(m_Section))
        ++section->InstanceCount;
    m_InstanceCount = uint16_t((m_InstanceCount + 1) & 0x7FFF);
    return S_OK;
}

ZefResult XBaseResourceDescriptor::ReleaseInstance(XGraphicalInstanceCore* instance)
{
    if (instance == nullptr)
        return E_POINTER;
    if (ZefGraphicalSection* section = ZefGetGraphicalSection(instance->GetSectionId()))
        if (section->InstanceCount != 0)
            --section->InstanceCount;
    if (ZefInstancePool* pool = GetPool())
        pool->Return(instance);
    // A count of 0 stays 0; taking one from it would turn the 16-bit field into 65535.
    if (m_InstanceCount != 0)
        --m_InstanceCount;
    // Last: the instance may hold the only reference to this descriptor.
    (void)instance->ReleaseDescriptor();
    return S_OK;
}

int32_t XBaseResourceDescriptor::NextInstanceFrom(uint32_t start)
{
    ZefInstancePool* pool = GetPool();
    if (pool == nullptr)
        return -1;
    for (uint32_t i = start; i < pool->GetCapacity(); ++i) {
        XGraphicalInstanceCore* instance = pool->At(i); // null: never handed out
        if (instance != nullptr && instance->GetRefCount() != 0 &&
            instance->GetDescriptor() == static_cast<XResourceDescriptor*>(this))
            return int32_t(i);
    }
    return -1;
}

// Without a pool the answer is 0, not -1; FindNextInstance then sets that cursor to -1 and returns
// null, so a search loop still ends.
int32_t XBaseResourceDescriptor::FindFirstInstance()
{
    return GetPool() != nullptr ? NextInstanceFrom(0) : 0;
}

XGraphicalInstanceCore* XBaseResourceDescriptor::FindNextInstance(int32_t* cursor)
{
    if (cursor == nullptr)
        return nullptr;
    ZefInstancePool* pool = GetPool();
    if (pool == nullptr || *cursor < 0) {
        *cursor = -1;
        return nullptr;
    }
    // The cursor already names a match, so this entry is returned and the cursor moves on to the
    // following match. If entries 1 and 3 show this resource, the search starts at 1; the first
    // call returns entry 1 and leaves 3, the second returns entry 3 and leaves -1, and the third
    // returns null.
    XGraphicalInstanceCore* result = pool->At(uint32_t(*cursor));
    *cursor = NextInstanceFrom(uint32_t(*cursor) + 1);
    return result;
}
