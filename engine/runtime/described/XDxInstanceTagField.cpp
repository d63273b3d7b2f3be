// Instance tracking keeps its records in the dynamic "InstanceTag" field; the tracking sits below
// the dynamic fields, so this file hands it the field through its provider seam.
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XDxFieldManager.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefInstanceTracking.h"

namespace {

// The tag field over the dynamic field manager's "InstanceTag" Interface field. It holds the
// manager as well as the field, so the shut-down's release of services leaves the manager (and
// with it the records of live objects) alone until tracking is cleaned up.
class DynamicTagField final : public ZefInstanceTagField
{
public:
    ZefResult Open()
    {
        XDxFieldManager* manager = XDxFieldManager::Get();
        if (!manager)
            return E_FAIL;
        XDxField* field = manager->FindField("InstanceTag");
        if (!field)
            field = manager->AddInterfaceField("InstanceTag");
        if (!field || !field->IsInterface()) {
            ZefReportError("Instance tracking: no Interface field \"InstanceTag\"\n");
            return E_FAIL;
        }
        manager->AddRef();
        field->AddRef();
        m_manager = manager;
        m_field = field;
        return S_OK;
    }
    void Close() override
    {
        XDxField* field = m_field;
        XDxFieldManager* manager = m_manager;
        m_field = nullptr;
        m_manager = nullptr;
        if (field)
            field->Release();
        if (manager)
            manager->Release();
        // The shut-down's release of services passed over the field manager while tracking held
        // it; it goes now, unless someone else still holds it.
        // Still held elsewhere (S_FALSE): it stays.
        if (ZefCore* core = manager ? ZefPeekCore() : nullptr)
            (void)core->ReleaseService(XDxFieldManager::kClassGuid);
    }

    void* GetTag(ZefObjectBase* object) override
    {
        XUnknown* value = m_field ? m_field->GetObject(object) : nullptr;
        void* answer = nullptr;
        // Records are not counted, so asking one costs nothing; anything else in the field is not ours.
        if (value && ZefSucceeded(value->QueryInterface(ZefInstanceRecord::kIid, &answer)))
            return static_cast<ZefInstanceRecord*>(static_cast<XUnknown*>(answer));
        return nullptr;
    }
    void SetTag(ZefObjectBase* object, void* tag) override
    {
        // A tag the field cannot hold leaves the object untracked.
        if (m_field)
            (void)m_field->SetObject(object, static_cast<ZefInstanceRecord*>(tag));
    }

private:
    XDxFieldManager* m_manager = nullptr;
    XDxField* m_field = nullptr;
};

// Plain pointers only, so nothing here is torn down by the exit's static destructors.
DynamicTagField sDynamicTagField;

ZefInstanceTagField* OpenDynamicTagField()
{
    return ZefSucceeded(sDynamicTagField.Open()) ? &sDynamicTagField : nullptr;
}

const struct DynamicTagFieldInstaller
{
    DynamicTagFieldInstaller() { ZefSetInstanceTagFieldProvider(OpenDynamicTagField); }
} sDynamicTagFieldInstaller;
} // namespace
