#pragma once
// XGraphicalInstance: an instance with a private subgraph: a root XGroup whose XTransform core
// places everything below it. The root hangs under the bin node of the instance's scene bin;
// hiding moves it under a selector whose render bins are never drawn. Children attach at the
// root or at a named node of the subgraph and follow that node.
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

class XBinSelector;
class XGroup;
class XNode;
class XTransform;

class XGraphicalInstance : public XGraphicalInstanceCore
{
public:
    XGraphicalInstance();
    ~XGraphicalInstance() override;

    // Records bin and real-time and marks the placement valid; 0.
    ZefResult Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime) override;
    ZefResult AttachChild(XGraphicalInstanceCore* child, const char* nodeName) override;
    ZefResult DetachChild(XGraphicalInstanceCore* child) override;
    ZefResult OnFinalRelease() override;
    ZefResult ApplyPosition(const XVector3& position) override;
    ZefResult ApplyRotation(const XVector3& rotation) override;
    // Writes the whole matrix and stops the transform rebuilding it from its fields.
    ZefResult ApplyMatrix(const XMatrix43& matrix) override;
    ZefResult ApplyScale(const XVector3& scale) override;
    ZefResult ApplyVisible(bool visible) override;
    // A node of the subgraph with that name, or null; no reference added.
    virtual XNode* FindNode(const char* name);
    virtual XNode* FindNodeAgain(const char* name);
    // The transform's matrix, rebuilt first when out of date.
    virtual ZefResult GetWorldMatrix(XMatrix43* out);
    // Places the instance by a whole matrix (placement no longer valid) and refreshes children.
    virtual ZefResult SetMatrix(const XMatrix43& matrix);
    // As SetPosition then SetRotation (neither forced) would place it, with the children refreshed
    // once where both change.
    ZefResult SetPositionAndRotation(const XVector3& position, const XVector3& rotation);

    XGroup* GetRoot() const { return m_Root.Get(); }
    XTransform* GetTransform() const;
    XBinSelector* GetHiddenSelector() const { return m_HiddenSelector.Get(); }
    // The live count of instances that own a subgraph.
    static uint32_t GetLiveCount();

protected:
    // Builds the root group (named when a name is given) with a fresh transform holding the
    // current placement, stores the descriptor, hangs content under the root and the root in the
    // bin node; visible, no parent. E_FAIL when the scene bin does not exist.
    ZefResult BuildRoot(XResourceDescriptor* descriptor, const char* rootName, XNode* content);
    // The base part of the final release: detach, take the subgraph out of its bin node.
    ZefResult ReleaseSubgraph();
    ZefResult FullUpdate(Placement which) override;
    bool IsPlacementValid() const override { return m_PlacementValid != 0; }
    void SetPlacementValid() override { m_PlacementValid = 1; }
    // Refreshes child i from the current placement without touching this instance.
    ZefResult UpdateChild(size_t index);
    // The matrix child i inherits given this instance's world matrix.
    XMatrix43 ChildMatrix(size_t index, const XMatrix43& world, const XMatrix43& rootInherited);
    // Back to simple mode: the placement written into the transform's own fields.
    void WritePlacementToTransform();
    uint32_t RotateOrder() const;

    ZefPtr<XGroup> m_Root;
    ZefPtr<XBinSelector> m_HiddenSelector;
    // Parallel to the children: the nodes from the root down to the named node child i hangs
    // from, or none for a child at the root.
    std::vector<std::vector<ZefPtr<XNode>>> m_ChildChains;
    uint8_t m_PlacementValid = 1;
};
