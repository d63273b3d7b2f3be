#pragma once
// XBaseResourceDescriptor: the common base of the descriptor classes. It holds the resource's
// name, section and default scene bin, whether it is loaded and how many instances of it live,
// writes and reads "ResourceId" and "SectionId", and hands instances out of its kind's pool.
#include "engine/resources/instances/XResourceDescriptor.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/base/ZefSceneClass.h"

class XGroup;
class XShape;
class ZefInstancePool;

class XBaseResourceDescriptor : public XContainer, public XResourceDescriptor
{
    ZEF_DECLARE_CLASS(XBaseResourceDescriptor, XContainer, "{4DCD7EFF-E238-4182-8828-CD940A39D137}")
    ZEF_DECLARE_INTERFACES()
public:
    ZefResult Write(XObjectOutputStream* stream) override;
    ZefResult Read(XObjectInputStream* stream) override;
    ZefResult Adopt(XResourceDescriptor* registered) override;
    uint32_t GetKind() override { return kResourceKindBase; }
    const char* GetKindName() override { return "Base Class"; }
    ZefResult Load() override;
    ZefResult PostLoad() override;
    ZefResult Unload() override;
    // Counts one more instance; the kinds hand one out of their pool.
    ZefResult CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime) override;
    ZefResult ReleaseInstance(XGraphicalInstanceCore* instance) override;
    bool IsLoaded() override { return m_Loaded; }
    // Final, so the name table reads it without a virtual call.
    const char* GetName() final { return m_Name.c_str(); }
    // The name with its length (the name table compares lengths before bytes).
    const XString& GetNameString() const { return m_Name; }
    const SectionId& GetSectionId() override { return m_Section; }
    SceneBinIndex GetDefaultSceneBin() override { return m_DefaultBin; }
    uint32_t GetInstanceCount() override { return m_InstanceCount; }
    int32_t FindFirstInstance() override;
    XGraphicalInstanceCore* FindNextInstance(int32_t* cursor) override;

    // The three fields every registration row begins with.
    void SetRegistration(const char* name, SectionId section, SceneBinIndex defaultBin);
    void SetLoaded(bool loaded) { m_Loaded = loaded; }
    // Set when the last attempt to load or bind the resource failed (it was logged then):
    // instance creation fails at once instead of reading the resource again. Unloading or
    // loading its section anew clears it.
    bool HasLoadFailed() const { return m_LoadFailed; }
    void SetLoadFailed(bool failed) { m_LoadFailed = failed; }
    // The pool the kind hands instances from; null for the base.
    virtual ZefInstancePool* GetPool() { return nullptr; }

protected:
    // The pool steps shared by the kinds. kindWords names the kind in the out-of-instances
    // message; null logs nothing.
    ZefResult CreatePooled(const char* kindWords, XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime);
    // The next pool index at or after start whose instance is in use and shows this resource.
    int32_t NextInstanceFrom(uint32_t start);
    // Reads a stored reference the kind owns and keeps it in out when it is a T (or null, where
    // allowNone). Anything else is refused with E_NOINTERFACE, out left as it was, and the line
    // "The <kindWords> <name> holds no <missing>".
    template <class T>
    ZefResult ReadOwned(XObjectInputStream* stream, const char* field, bool allowNone, const char* kindWords,
                        const char* missing, ZefPtr<T>* out)
    {
        ZefPtr<ZefObjectBase> held;
        const ZefResult r = ReadOwnedObject(stream, field, &T::sClass, allowNone, kindWords, missing, &held);
        if (ZefSucceeded(r))
            *out = static_cast<T*>(held.Get());
        return r;
    }
    ZefResult ReadOwnedObject(XObjectInputStream* stream, const char* field, const ZefClass* cls, bool allowNone,
                              const char* kindWords, const char* missing, ZefPtr<ZefObjectBase>* held);
    // The first shape among the group's children; null when there is none (or no group).
    static XShape* FirstShapeChild(XGroup* group);

    XString m_Name;
    SectionId m_Section = 0;
    SceneBinIndex m_DefaultBin = 0;
    bool m_Loaded = false;
    bool m_LoadFailed = false;
    uint16_t m_InstanceCount = 0; // 15 bits
};
