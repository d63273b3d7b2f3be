#pragma once
// XMeshInstance: an instance of a mesh resource. It shows the resource's prepared graph under its
// own root transform: the graph itself while nothing about the instance can differ, otherwise a
// copy in which only what must differ is copied (shapes and geometry for a colour of its own,
// shaders and texture maps for private textures, cores for animation) and the rest is shared.
// It plays the resource's clips through a scheduler, gives the model a constant colour, holds
// lights in a light scope and reports the world matrix of a named node.
//
// Clip handles are the scheduler's; -1 names no clip.
#include "engine/resources/instances/XGraphicalInstance.h"

#include <vector>

class XAnimClipLibrary;
class XAnimInstance;
class XAnimScheduler;
class XContainer;
class XConstColorSet;
class XGraphSet;
class XLight;
class XLightScope;
class XMeshResource;

class XMeshInstance : public XGraphicalInstance
{
public:
    XMeshInstance();
    ~XMeshInstance() override;

    uint32_t GetKind() override { return kResourceKindMesh; }
    const char* GetClassName() override { return "XMeshInstance"; }
    ZefResult Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime) override;
    // Advances the clips; poses are applied unless the root carries the skip mark.
    ZefResult Update(float seconds) override;
    ZefResult OnFinalRelease() override;

    // The index of the first clip of that name; E_FAIL (index 0) without one.
    virtual ZefResult FindAnim(const char* name, uint32_t* index);
    // Plays at speed 1 / durationFactor after delay seconds, fading in over blendTime seconds.
    // An unknown name gives handle -1 and E_FAIL.
    virtual ZefResult PlayAnim(const char* name, int32_t* handle, float durationFactor, float delay, float blendTime,
                               bool looping, bool schedulerFlag);
    // The first play registers the instance for updates and shows the first pose at once.
    virtual ZefResult PlayAnimByIndex(uint32_t index, int32_t* handle, float durationFactor, float delay,
                                      float blendTime, bool looping, bool schedulerFlag);
    virtual ZefResult SetAnimLooping(int32_t handle, bool looping);
    // -1 stops every clip, -2 drops the queued ones.
    virtual ZefResult StopAnim(int32_t handle);
    virtual bool IsAnimFinished(int32_t handle);
    virtual bool IsAnimActive(int32_t handle);
    virtual ZefResult SetAnimTimeAndWeight(const char* name, float time, float weight);
    virtual ZefResult SetAnimTimeAndWeightByIndex(uint32_t index, float time, float weight);
    virtual ZefResult SetAnimWeightByIndex(uint32_t index, float weight);
    // Evaluates the clips now and refreshes the attached children.
    virtual ZefResult ApplyAnimation();
    // Seconds; an unknown name is logged and gives 0.
    virtual float GetAnimLength(const char* name);
    virtual float GetAnimLengthByIndex(uint32_t index);
    virtual uint32_t GetClipCount();
    // No reference added.
    virtual XGraphSet* GetGraphSet();
    // The world matrix of the named node below the root; E_FAIL (out unchanged) without one.
    virtual ZefResult GetNodeMatrix(const char* name, XMatrix43* out);
    // Needs mesh flag 0x01 (a colour set per instance); E_FAIL without it.
    virtual ZefResult SetConstantColor(float red, float green, float blue, float alpha);
    // Makes the bitmap resource's texture the first stage of every simple shader shown.
    virtual ZefResult SetTexture(const char* bitmapName);
    // Keeps the constant colour to the shapes at or below the named node: the others show the
    // model's own colours again. E_FAIL without a constant colour or without the node.
    virtual ZefResult TintOnlyUnder(const char* nodeName);
    // 0 for a lit mesh, else E_FAIL.
    virtual ZefResult IsLit();
    virtual ZefResult AddLight(XLight* light);
    virtual ZefResult RemoveAllLights();
    // Both instances use the other's list of lights from now on.
    virtual ZefResult ShareLights(XMeshInstance* other);
    virtual ZefResult SetRotateOrder(uint32_t order);
    // For a caller that writes the matrix itself: placement no longer valid, no rebuild.
    virtual XTransform* TakeTransform();
    virtual ZefResult SetNeverCulled();
    virtual ZefResult SetBoundsDynamic();
    virtual ZefResult ClearSkipAnimationFlag();

    // The graph shown below the root (and the light group), no reference added.
    XNode* GetShownGraph() const { return m_Shown.Get(); }
    bool IsCopy() const { return (m_MeshFlags & kCopied) != 0; }
    bool IsRegisteredForUpdate() const { return (m_MeshFlags & kRegistered) != 0; }
    const std::vector<ZefPtr<XGroup>>& GetSelectorGroups() const { return m_SelectorGroups; }
    XAnimScheduler* GetScheduler() const { return m_Scheduler.Get(); }
    XAnimInstance* GetAnimation() const { return m_Animation.Get(); }
    XConstColorSet* GetConstantColourSet() const { return m_ConstantColour.Get(); }
    XLightScope* GetLightScope() const;
    float GetAnimationTime() const { return m_AnimTime; }

    // Set on the root group by whoever wants the poses held; Update then skips applying them.
    static constexpr uint8_t kSkipAnimationMark = 0x20;

private:
    // The instance's own flags.
    static constexpr uint8_t kCopied = 0x01;
    static constexpr uint8_t kRegistered = 0x04;
    static constexpr uint8_t kConstantColour = 0x08;
    static constexpr uint8_t kPrivateShaders = 0x10;
    static constexpr uint8_t kLit = 0x20;
    static constexpr uint8_t kAnimatedAlpha = 0x40;
    static constexpr uint8_t kAnimatedColour = 0x80;

    // The clone action's question: copy this object of the shown graph? value holds the flags
    // and, in bit 8, the texture-animation flag.
    static bool CopyDecision(XContainer* object, bool wouldCopy, uint32_t value);
    // Registers for updates once; the manager's refusal is returned.
    ZefResult EnsureRegistered();
    void RefreshChildren();
    void DropAnimationState();
    ZefResult CopyGraph(XNode* source);
    ZefResult CollectSelectorGroups();

    uint8_t m_MeshFlags = 0;
    uint8_t m_TextureAnimation = 0;
    std::vector<ZefPtr<XGroup>> m_SelectorGroups;
    ZefPtr<XNode> m_Shown;
    ZefPtr<XGroup> m_LightGroup;
    ZefPtr<XConstColorSet> m_ConstantColour;
    ZefPtr<XAnimClipLibrary> m_ClipLibrary;
    ZefPtr<XAnimInstance> m_Animation;
    ZefPtr<XAnimScheduler> m_Scheduler;
    float m_AnimTime = 0.0f;
};
