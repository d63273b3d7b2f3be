#pragma once
// XResourceDescriptor: what a graphical resource answers of itself, in the order of its table of
// operations. Every descriptor class answers this interface; instances hold their resource
// through it, and the bundle reader takes a bundle's entries under it.
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/runtime/base/XUnknown.h"

class XGraphicalInstanceCore;
class XObjectInputStream;
class XObjectOutputStream;

class XResourceDescriptor : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{9360CF62-FA3D-4101-B7EA-018DC4A1BC27}");

    // The stored fields: "ResourceId" and "SectionId", then the kind's own.
    virtual ZefResult Write(XObjectOutputStream* stream) = 0;
    virtual ZefResult Read(XObjectInputStream* stream) = 0;
    // A descriptor read from a bundle takes over the settings of the registered one of its name.
    virtual ZefResult Adopt(XResourceDescriptor* registered) = 0;
    virtual uint32_t GetKind() = 0;
    virtual const char* GetKindName() = 0;
    virtual ZefResult Load() = 0;
    virtual ZefResult PostLoad() = 0;
    virtual ZefResult Unload() = 0;
    // *out gets a pooled instance with one reference for the caller; bin 255 means the default bin.
    virtual ZefResult CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime) = 0;
    // Called by an instance whose last reference went: the instance goes back to its pool.
    virtual ZefResult ReleaseInstance(XGraphicalInstanceCore* instance) = 0;
    virtual bool IsLoaded() = 0;
    virtual const char* GetName() = 0;
    virtual const SectionId& GetSectionId() = 0;
    virtual SceneBinIndex GetDefaultSceneBin() = 0;
    virtual uint32_t GetInstanceCount() = 0;
    // The pool index of the first instance of this resource in use, or -1.
    virtual int32_t FindFirstInstance() = 0;
    // The instance at the cursor; the cursor moves to the next one in use (or -1).
    virtual XGraphicalInstanceCore* FindNextInstance(int32_t* cursor) = 0;

protected:
    ~XResourceDescriptor() = default;
};
