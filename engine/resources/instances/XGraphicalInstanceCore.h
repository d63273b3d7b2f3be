#pragma once
// XGraphicalInstanceCore: the shared part of every graphical instance: placement (position,
// Euler rotation, scale), the parent and its attached children, the scene bin, a 14-bit
// reference count and the resource it shows. Instances live in their kind's pool and are never
// freed while the pool keeps its size: the last Release resets one and hands it back.
//
// An instance without parent and children writes its placement straight into its own
// transform ("simple mode"); a linked one builds its world matrix and hands each child the
// matrix it inherits ("linked mode"). Links are plain pointers: attaching counts nothing.
#include "engine/resources/instances/XResourceDescriptor.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/XVector3.h"

#include <vector>

class XGraphicalInstanceCore : public XUnknown
{
public:
    // What an attached child takes over from its parent.
    static constexpr uint8_t kInheritTranslation = 1;
    static constexpr uint8_t kInheritRotation = 2;
    static constexpr uint8_t kInheritScale = 4;
    static constexpr uint8_t kInheritAll = 7;

    XGraphicalInstanceCore() = default;
    XGraphicalInstanceCore(const XGraphicalInstanceCore&) = delete;
    XGraphicalInstanceCore& operator=(const XGraphicalInstanceCore&) = delete;

    // Instances answer no interface.
    ZefResult QueryInterface(const ZefGuid& iid, void** out) override;
    // Both answer the new count.
    int AddRef() override;
    int Release() override;
    virtual ZefResult SetParent(XGraphicalInstanceCore* parent);
    virtual XGraphicalInstanceCore* GetParent();
    virtual bool HasParent();
    virtual bool IsRealTime();
    virtual ZefResult ReleaseDescriptor();
    virtual uint32_t GetKind() = 0;
    virtual const char* GetClassName() = 0;
    // Records bin and real-time; E_NOTIMPL here (each kind builds its own content).
    virtual ZefResult Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime);
    virtual ZefResult Update(float seconds) = 0;
    virtual SectionId GetSectionId();
    virtual ZefResult SetPoolIndex(uint16_t index);
    virtual uint16_t GetPoolIndex();
    virtual SceneBinIndex GetBin();
    // No reference added.
    virtual XResourceDescriptor* GetDescriptor();
    // Kept so the later operations keep their places; no instance class implements it.
    virtual ZefResult Unused(void* argument);
    virtual ZefResult SetInheritMask(uint8_t mask);
    virtual ZefResult SetPosition(float x, float y, float z, bool forced);
    virtual ZefResult SetRotation(float x, float y, float z, bool forced);
    virtual ZefResult SetScale(float x, float y, float z, bool forced);
    virtual ZefResult SetVisible(bool visible);
    virtual ZefResult AttachChild(XGraphicalInstanceCore* child, const char* nodeName);
    virtual ZefResult DetachChild(XGraphicalInstanceCore* child);
    virtual const float* GetPosition();
    virtual const float* GetRotation();
    virtual const float* GetScale();
    virtual bool IsVisible();
    // No range check: index below GetChildCount.
    virtual XGraphicalInstanceCore* GetChild(uint32_t index);
    virtual uint32_t GetChildCount();
    // Rotation (order XYZ) with rows scaled, translation = position, times the parent matrix
    // when the instance has a parent.
    virtual ZefResult GetLocalMatrix(XMatrix43* out);
    virtual ZefResult SetParentMatrix(const XMatrix43& matrix);
    virtual ~XGraphicalInstanceCore();
    // Runs when the count falls to 0: resets the instance and hands it back to its resource.
    virtual ZefResult OnFinalRelease();
    virtual ZefResult ApplyPosition(const XVector3& position) = 0;
    virtual ZefResult ApplyRotation(const XVector3& rotation) = 0;
    virtual ZefResult ApplyMatrix(const XMatrix43& matrix) = 0;
    virtual ZefResult ApplyScale(const XVector3& scale) = 0;
    virtual ZefResult ApplyVisible(bool visible) = 0;

    // 0 while the instance sits free in its pool.
    uint32_t GetRefCount() const { return m_RefCount & 0x3FFFu; }
    uint32_t GetInheritMask() const { return m_InheritMask; }
    const XMatrix43& GetParentMatrix() const { return m_ParentMatrix; }

protected:
    static constexpr uint8_t kFlagRealTime = 1;
    static constexpr uint8_t kFlagVisible = 2;

    enum class Placement
    {
        Position,
        Rotation,
        Scale
    };
    // The shared body of SetPosition, SetRotation and SetScale.
    ZefResult SetPlacement(Placement which, const XVector3& value, bool forced);
    // False once a whole matrix placed the instance: the next placement call is forced.
    virtual bool IsPlacementValid() const { return true; }
    virtual void SetPlacementValid() {}
    // Placement is ignored by the linked-mode update of this class's own children.
    virtual ZefResult ApplyPlacement(Placement which, const XVector3& value);
    // The world matrix and what each child inherits; then every child is refreshed.
    virtual ZefResult FullUpdate(Placement which);
    // Refreshes every child with the placement operation that triggered the update, forced.
    ZefResult RefreshChild(XGraphicalInstanceCore* child, Placement which);
    // Rotation rows in the order given, scaled, translated: the instance's own matrix.
    XMatrix43 OwnMatrix(uint32_t rotateOrder) const;
    // The matrix that children attached at the root receive under the inherit mask.
    XMatrix43 MaskedMatrix(uint32_t rotateOrder) const;
    // Detaches from the parent and every child; placement back to 0, 0, 0 / 1, 1, 1.
    ZefResult ResetCore();
    bool IsSimple() const { return m_pParent == nullptr && m_Children.empty(); }

    SceneBinIndex m_Bin = 0;
    uint16_t m_PoolIndex = 0xFFFF;
    uint16_t m_RefCount = 0; // the low 14 bits count
    uint8_t m_Flags = 0;
    XVector3 m_Position = {0.0f, 0.0f, 0.0f};
    XVector3 m_Rotation = {0.0f, 0.0f, 0.0f};
    XVector3 m_Scale = {1.0f, 1.0f, 1.0f};
    XGraphicalInstanceCore* m_pParent = nullptr;
    uint8_t m_InheritMask = kInheritAll;
    XMatrix43 m_ParentMatrix = XMatrix43::Identity;
    std::vector<XGraphicalInstanceCore*> m_Children;
    XResourceDescriptor* m_pDescriptor = nullptr; // held
};
