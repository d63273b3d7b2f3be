#pragma once
// XGraphicalInstance2: an instance of the second resource manager: a root group whose core is
// a transform, the record it was made from, a value and four flag bits for its owner, and
// children that it only lists. The base kind (null records) shows nothing; the bitmap, mesh and
// sprite-set kinds hang their content in one of the manager's scenes. The last Release hands
// the instance to the manager, which destroys it through its record.
#include "engine/runtime/base/XUnknown.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <vector>

class XBaseResourceDescriptor2;
class XGroup;
class XTransform;

class XGraphicalInstance2 : public XUnknown
{
public:
    static constexpr uint8_t kUserFlags = 0x0F;
    static constexpr uint8_t kFlagRegistered = 0x10;

    XGraphicalInstance2();
    XGraphicalInstance2(const XGraphicalInstance2&) = delete;
    XGraphicalInstance2& operator=(const XGraphicalInstance2&) = delete;

    ZefResult QueryInterface(const ZefGuid& iid, void** out) override;
    // Answers the count before the increment.
    int AddRef() override;
    int Release() override;
    virtual ZefResult SetUserValue(uint32_t value);
    virtual uint32_t GetUserValue();
    virtual ZefResult Update(float seconds);
    virtual bool Reserved6() { return false; }
    virtual XBaseResourceDescriptor2* GetRecord();
    virtual ZefResult SetUserFlags(uint8_t flags);
    virtual ZefResult SetPosition(float x, float y, float z);
    virtual ZefResult SetRotation(float x, float y, float z);
    virtual ZefResult SetScale(float x, float y, float z);
    // With recursive, every child gets SetVisible (visible, not recursive); the base itself
    // shows and hides nothing.
    virtual ZefResult SetVisible(bool visible, bool recursive);
    virtual ZefResult AddChild(XGraphicalInstance2* child);
    virtual ZefResult RemoveChild(XGraphicalInstance2* child);
    virtual const float* GetPosition();
    virtual const float* GetRotation();
    virtual const float* GetScale();
    virtual bool Reserved18() { return false; }
    // Null past the last child.
    virtual XGraphicalInstance2* GetChild(uint32_t index);
    virtual uint32_t GetChildCount();
    virtual XMatrix43* GetMatrixField();
    virtual ~XGraphicalInstance2();
    virtual ZefResult OnFinalRelease();

    // Stores the record and builds the root group around the transform.
    ZefResult InitBase(XBaseResourceDescriptor2* record);
    // Destroys an instance that never reached its holder.
    void Discard() { delete this; }
    uint8_t GetFlags() const { return m_Flags; }
    void SetRegistered(bool registered);
    XGroup* GetRoot() const { return m_Root.Get(); }
    XTransform* GetTransform() const { return m_Transform.Get(); }

protected:
    uint32_t m_RefCount = 0;
    uint32_t m_UserValue = 0;
    // Held, so that the record outlives every instance made from it.
    ZefPtr<XBaseResourceDescriptor2> m_Record;
    uint8_t m_Flags = 0;
    std::vector<XGraphicalInstance2*> m_Children;
    XMatrix43 m_Matrix = XMatrix43::Identity;
    ZefPtr<XGroup> m_Root;
    ZefPtr<XTransform> m_Transform;
};
