/*
 * Keeps an uncounted pointer to a resource and tells whether its target still lives by looking for
 * it among the live instances of its class. SetResolvedTarget records pointer and class together,
 * and GetResolvedTarget relies on both. The special field class and Write keep the target out of
 * normal copying and storing, where a plain reference field would be counted.
 */
#include "engine/scene/data/refs/XExternalReference.h"

#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/scene/base/ZefSetNameProperty.h"

#include <mutex>

namespace {
const XContainerRefInfo kTargetRef = {"XContainer", {nullptr, nullptr}};

// The ResolvedTarget field: a container reference that holds no count. Copies point at the
// same target; a stored target (never written by this engine) is read and let go.
class XResolvedTargetField final : public XField
{
public:
    explicit XResolvedTargetField(const XFieldDescriptor& d) : XField(d, XFieldKind::ContainerRef) {}

    ZefResult Copy(XContainer* destination, const XContainer* source, const XField*) const override
    {
        if (destination == nullptr || source == nullptr)
            return E_POINTER;
        // Going through GetResolvedTarget turns a target that has gone into null, so
        // SetResolvedTarget never asks a dead object for its class.
        static_cast<XExternalReference*>(destination)
            ->SetResolvedTarget(static_cast<const XExternalReference*>(source)->GetResolvedTarget());
        return S_OK;
    }

    ZefResult Read(XObjectInputStream* stream, XContainer* object) const override
    {
        // The stored value is read even when object is null, which moves the stream past it. The
        // reference it yields is released at once, since this field holds no count.
        if (stream == nullptr)
            return E_POINTER;
        XContainer* read = nullptr;
        ZefResult r = GetValueType()->Read(stream, &read, GetName(), 1, nullptr);
        if (read != nullptr)
            read->Release();
        if (object != nullptr)
            static_cast<XExternalReference*>(object)->SetResolvedTarget(nullptr);
        return ZefFailed(r) ? r : S_OK;
    }
};
} // namespace

ZEF_IMPLEMENT_CLASS(XExternalReference, XContainer, .Schema = true)

ZefResult XExternalReference::Schema(XContainerClass* cls)
{
    if (XField* f = cls->Add(ZEF_FIELD(XExternalReference, m_ResourceName, "ResourceName", XVT_String)))
        ZefSetNameProperty(f, "");
    cls->AddField(new XResolvedTargetField(
        ZEF_FIELD_EX(XExternalReference, m_ResolvedTarget, "ResolvedTarget", XVT_Container, 0, &kTargetRef, nullptr)));
    return cls->FinishSchema();
}

XContainer* XExternalReference::GetResolvedTarget() const
{
    if (m_ResolvedTarget == nullptr || m_targetClass == nullptr)
        return nullptr;
    // The lock keeps the instance list steady during the walk. Only addresses are compared; the
    // stored pointer is not followed, because its object may be gone.
    std::lock_guard<ZefLock> lock(m_targetClass->InstanceLock());
    for (ZefObjectBase* o = m_targetClass->FirstInstance(); o != nullptr; o = o->NextInstance())
        if (o == m_ResolvedTarget)
            return m_ResolvedTarget;
    return nullptr;
}

void XExternalReference::SetResolvedTarget(XContainer* target)
{
    // The class is fetched now, while the target is alive, since it could not be asked later.
    m_ResolvedTarget = target;
    m_targetClass = target != nullptr ? target->GetClass() : nullptr;
}

ZefResult XExternalReference::Write(XObjectOutputStream* stream)
{
    // The target is put back whether or not the base write succeeded.
    XContainer* target = GetResolvedTarget();
    SetResolvedTarget(nullptr);
    ZefResult result = XContainer::Write(stream);
    SetResolvedTarget(target);
    return result;
}
