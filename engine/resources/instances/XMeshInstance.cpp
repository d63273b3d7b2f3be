/*
 * Shows a mesh resource's geometry graph as one instance, with optional animation, tint and
 * lights. Init reads the resource, shares its graph or copies it when the instance needs to change
 * it, then hooks up colour, clips and light scope and builds the root. Playing a clip registers
 * the instance for updates; each Update advances the scheduler's time and then refreshes the
 * attached children. OnFinalRelease undoes this in turn and hands the instance back to its
 * descriptor last. Node lookups borrow a set of tools that all mesh instances share.
 */
#include "engine/resources/instances/XMeshInstance.h"

#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XMeshInstanceActions.h"
#include "engine/resources/instances/XMeshResource.h"
#include "engine/resources/instances/ZefGraphicalInstanceServices.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/actions/XCloneAction.h"
#include "engine/scene/actions/XGatherSceneAction.h"
#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/animation/XAnimClipLibrary.h"
#include "engine/scene/animation/XAnimInfo.h"
#include "engine/scene/animation/XAnimInstance.h"
#include "engine/scene/animation/XAnimScheduler.h"
#include "engine/scene/animation/XExpandedAnimInfo.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/shaders/XShader.h"
#include "engine/scene/data/textures/XTextureGen.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/display/XScene.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XLight.h"
#include "engine/scene/graph/XLightScope.h"
#include "engine/scene/graph/XProxy.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkinShape.h"
#include "engine/scene/graph/XTransform.h"
#include "engine/scene/graph/XViewPlaneAlignTransform.h"

#include <cstring>
#include <string>

namespace {

// Lies above the eight bits that the mesh flags are cast to, so CopyGraph can pack both into the
// one value CopyDecision receives.
constexpr uint32_t kTextureAnimationBit = 0x100;
// Deeper graphs are left as they are by the walks below (no model nests this far).
constexpr uint32_t kMeshInstanceMostDepth = 64;
// Still a finite float, whose largest value is about 3.4e38.
constexpr float kNeverCulledRadius = 1e38f;

// What GetNodeMatrix uses, shared by all mesh instances: made at first use, let go by the
// destructor of the last mesh instance.
struct NodeMatrixTools
{
    ZefPtr<XSearchAction> Search;
    ZefPtr<XScene> Scene;
    ZefPtr<XProxy> Proxy;
    ZefPtr<XGatherSceneAction> Gather;
};

// Counts constructed instances, not used ones: those sitting free in a pool keep the shared tools
// alive too.
uint32_t s_MeshInstanceCount = 0;
NodeMatrixTools* s_pNodeMatrixTools = nullptr;

// Answers null when one of the four objects cannot be made. The partial set is deleted and the
// static pointer stays null, so the next call tries again from the start.
NodeMatrixTools* Tools()
{
    if (s_pNodeMatrixTools != nullptr)
        return s_pNodeMatrixTools;
    auto* tools = new NodeMatrixTools;
    tools->Search = static_cast<XSearchAction*>(XSearchAction::sClass.CreateInstance());
    tools->Scene = static_cast<XScene*>(XScene::sClass.CreateInstance());
    tools->Proxy = static_cast<XProxy*>(XProxy::sClass.CreateInstance());
    tools->Gather = static_cast<XGatherSceneAction*>(XGatherSceneAction::sClass.CreateInstance());
    if (!tools->Search || !tools->Scene || !tools->Proxy || !tools->Gather) {
        delete tools;
        return nullptr;
    }
    // Cannot fail.
    (void)tools->Gather->SetScene(tools->Scene.Get());
    // Stored only once the set is complete, so a pointer that is not null means all four tools
    // exist.
    s_pNodeMatrixTools = tools;
    return tools;
}

// The result is empty when creation fails; callers test it before use.
template <class T> ZefPtr<T> NewObject()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// Null answers false and derived classes count as a match, so callers can test and cast without a
// separate null check.
bool MeshInstanceIsA(XContainer* object, const ZefClass& cls)
{
    return object != nullptr && object->GetClass()->IsDerivedFrom(&cls);
}

int32_t MeshInstanceIndexOfChild(XInteriorNode* parent, XNode* node)
{
    for (uint32_t i = 0; i < parent->GetChildCount(); ++i)
        if (parent->GetChild(i) == node)
            return int32_t(i);
    return -1;
}

} // namespace

XMeshInstance::XMeshInstance()
{
    ++s_MeshInstanceCount;
}

XMeshInstance::~XMeshInstance()
{
    if (--s_MeshInstanceCount == 0) {
        delete s_pNodeMatrixTools;
        // Cleared so that a mesh instance constructed later makes new tools instead of using
        // deleted ones.
        s_pNodeMatrixTools = nullptr;
    }
}

// The filter XCloneAction is given by CopyGraph. It can only add to what the clone mode would
// copy, never take away, and skin shapes are copied whatever the flags. Example: with
// kPrivateShaders alone, shapes, shaders and texture maps are copied while an XGeoSet keeps the
// mode's own choice; with kConstantColour alone it is shapes and geometry.
bool XMeshInstance::CopyDecision(XContainer* object, bool wouldCopy, uint32_t value)
{
    if (wouldCopy || MeshInstanceIsA(object, XSkinShape::sClass))
        return true;
    const bool shapeOrGeometry = MeshInstanceIsA(object, XShape::sClass) || MeshInstanceIsA(object, XGeoSet::sClass);
    const bool shapeOrLooks = MeshInstanceIsA(object, XShape::sClass) || MeshInstanceIsA(object, XShader::sClass) ||
                              MeshInstanceIsA(object, XTextureMap::sClass);
    if ((value & kConstantColour) && shapeOrGeometry)
        return true;
    if ((value & (kAnimatedAlpha | kAnimatedColour)) &&
        (shapeOrGeometry || MeshInstanceIsA(object, XConstColorSet::sClass)))
        return true;
    if ((value & kPrivateShaders) && shapeOrLooks)
        return true;
    return (value & kTextureAnimationBit) && (shapeOrLooks || MeshInstanceIsA(object, XTextureGen::sClass));
}

// Users go before what they use: the scheduler was given the animation instance, and that was
// given the clip library.
void XMeshInstance::DropAnimationState()
{
    m_Scheduler.Reset();
    m_Animation.Reset();
    m_ClipLibrary.Reset();
}

// The groups belong to the graph m_Shown holds at the time of the call, so they must be collected
// again whenever m_Shown is replaced.
ZefResult XMeshInstance::CollectSelectorGroups()
{
    m_SelectorGroups.clear();
    ZefPtr<XSelectorGroupsAction> search = NewObject<XSelectorGroupsAction>();
    if (!search)
        return E_OUTOFMEMORY;
    const ZefResult r = search->Apply(m_Shown.Get());
    search->TakeGroups(&m_SelectorGroups);
    return r;
}

// m_Shown changes only on success; after a failure it still holds what it held before.
ZefResult XMeshInstance::CopyGraph(XNode* source)
{
    ZefPtr<XCloneAction> clone = NewObject<XCloneAction>();
    if (!clone)
        return E_OUTOFMEMORY;
    // Configuring an action cannot fail.
    (void)clone->SetCloneMode(XCloneAction::kCloneNodes);
    (void)clone->SetCloneFilter(&CopyDecision,
                                uint32_t(m_MeshFlags) | (m_TextureAnimation ? kTextureAnimationBit : 0u));
    const ZefResult r = clone->Apply(source);
    if (ZefFailed(r))
        return r;
    XContainer* copy = clone->GetResult();
    // The clone answers a general container, so its class is checked before the cast to a node.
    if (!MeshInstanceIsA(copy, XNode::sClass))
        return E_FAIL;
    m_Shown = static_cast<XNode*>(copy);
    m_MeshFlags |= kCopied;
    return S_OK;
}

// Returns early on the first failure and leaves what was built so far in the members; the next
// Init or the final release clears it. The order matters: flags decide on the copy, the copy must
// exist before colour and clips are attached to it, and the root is built around the finished
// content.
ZefResult XMeshInstance::Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime)
{
    // The base keeps the bin and flags; its E_NOTIMPL only says it builds nothing.
    (void)XGraphicalInstance::Init(descriptor, bin, realTime);
    // A pooled instance may carry state from its last use, so all of it is cleared before the
    // first check can return.
    m_MeshFlags = 0;
    m_TextureAnimation = 0;
    m_ConstantColour.Reset();
    DropAnimationState();
    m_Shown.Reset();
    m_LightGroup.Reset();
    m_SelectorGroups.clear();
    m_AnimTime = 0.0f;
    if (descriptor == nullptr)
        return E_INVALIDARG;
    XMeshResource* resource = nullptr;
    // Also serves as the type check: a descriptor that does not answer the mesh interface is
    // refused as a bad argument.
    if (ZefFailed(descriptor->QueryInterface(XMeshResource::kIid, reinterpret_cast<void**>(&resource))))
        return E_INVALIDARG;
    XNode* graph = resource->GetGeometryGraph();
    const uint16_t meshFlags = resource->GetMeshFlags();
    XAnimClipLibrary* library = resource->GetClipLibrary();
    XExpandedAnimInfo* expanded = resource->GetExpandedAnimInfo();
    XAnimInfo* info = resource->GetAnimInfo();
    resource->Release(); // the descriptor holds what it answered
    if (graph == nullptr)
        return E_FAIL;

    // At this point the graph is still the resource's own, shared with other instances; it must
    // not be changed until CopyGraph has replaced it.
    m_Shown = graph;
    m_ClipLibrary = library;
    if (meshFlags & XMeshResource::kFlagInstanceColour)
        m_MeshFlags |= kConstantColour;
    if (meshFlags & XMeshResource::kFlagPrivateShaders)
        m_MeshFlags |= kPrivateShaders;
    if (meshFlags & XMeshResource::kFlagLit)
        m_MeshFlags |= kLit;
    // The expanded info wins when both exist, and only it can switch on texture animation.
    // Example: flags of 3 give animated alpha and texture animation, while flags of 2 give texture
    // animation alone, as (2 >> 1) & 1 is 1.
    if (expanded != nullptr) {
        if (expanded->m_Flags & 1)
            m_MeshFlags |= kAnimatedAlpha;
        m_TextureAnimation = uint8_t((expanded->m_Flags >> 1) & 1);
    } else if (info != nullptr) {
        if (info->m_HasAnimatedAlpha)
            m_MeshFlags |= kAnimatedAlpha;
        if (info->m_HasAnimatedColor)
            m_MeshFlags |= kAnimatedColour;
    }
    // This first pass runs on the shared graph, because whether it finds groups is one of the
    // reasons to copy.
    ZefResult r = CollectSelectorGroups();
    if (ZefFailed(r))
        return r;

    // Clips, a colour of its own, private shaders and selector groups each call for a graph this
    // instance has to itself. Without any of them it keeps showing the shared graph.
    if (m_ClipLibrary || (m_MeshFlags & (kConstantColour | kPrivateShaders)) || !m_SelectorGroups.empty()) {
        if (ZefFailed(r = CopyGraph(graph)))
            return r;
        if (m_MeshFlags & kConstantColour) {
            // One colour set per instance; SetConstantColor later writes to this object, so it has
            // to be the same one the action puts into the graph.
            m_ConstantColour = NewObject<XConstColorSet>();
            ZefPtr<XSetColourSetAction> colour = NewObject<XSetColourSetAction>();
            if (!m_ConstantColour || !colour)
                return E_OUTOFMEMORY;
            // Configuring an action cannot fail.
            (void)colour->SetColourSet(m_ConstantColour.Get());
            // A colour it cannot set leaves the mesh's own.
            (void)colour->Apply(m_Shown.Get());
        }
        if (m_ClipLibrary) {
            m_Animation = NewObject<XAnimInstance>();
            m_Scheduler = NewObject<XAnimScheduler>();
            if (!m_Animation || !m_Scheduler)
                return E_OUTOFMEMORY;
            // Configuring an action cannot fail.
            (void)m_Animation->SetClipLibrary(m_ClipLibrary.Get());
            (void)m_Animation->Attach(m_Shown.Get()); // a graph the clips do not fit still shows
            (void)m_Scheduler->SetInstance(m_Animation.Get());
        }
        // The groups found before point into the resource's graph. Without this second pass,
        // switching them would act on the shared nodes and not on the copy.
        if (ZefFailed(r = CollectSelectorGroups()))
            return r;
    }

    XNode* content = m_Shown.Get();
    // The light scope sits on a group around the graph, so even a shared graph can be lit
    // differently in each instance.
    if (m_MeshFlags & kLit) {
        m_LightGroup = NewObject<XGroup>();
        ZefPtr<XLightScope> scope = NewObject<XLightScope>();
        if (!m_LightGroup || !scope)
            return E_OUTOFMEMORY;
        m_LightGroup->SetCore(scope.Get());
        // Cannot fail below an array's limit.
        (void)m_LightGroup->AddChild(m_Shown.Get());
        content = m_LightGroup.Get();
    }
    const std::string rootName = std::string("Instance-") + descriptor->GetName();
    if (ZefFailed(r = BuildRoot(descriptor, rootName.c_str(), content)))
        return r;
    // The aligning transform takes the place of the core BuildRoot gave the root, so the current
    // placement is carried over first or it would be lost.
    if (meshFlags & XMeshResource::kFlagViewPlaneAlign) {
        ZefPtr<XViewPlaneAlignTransform> align = NewObject<XViewPlaneAlignTransform>();
        if (!align)
            return E_OUTOFMEMORY;
        align->SetTranslate(m_Position);
        align->SetRotate(m_Rotation);
        align->SetScale(m_Scale);
        m_Root->SetCore(align.Get());
    }
    m_AnimTime = 0.0f;
    return S_OK;
}

// The argument is the time step, not the time: steps of 0.5 and 0.25 put the scheduler at 0.75.
// Without a scheduler nothing is counted and the call succeeds.
ZefResult XMeshInstance::Update(float seconds)
{
    if (!m_Scheduler)
        return S_OK;
    m_AnimTime += seconds;
    // The animation reports its own trouble.
    (void)m_Scheduler->SetTime(m_AnimTime);
    // Under the skip mark, or without a root, the scheduler still gets its time and its update but
    // is told not to apply. The clock therefore keeps running and a skipped mesh does not resume
    // from an old time.
    const bool apply = m_Root && (m_Root->GetInternalFlags() & kSkipAnimationMark) == 0;
    (void)m_Scheduler->Update(apply);
    // Children come after the scheduler's update, so they follow the nodes where this update has
    // put them.
    if (apply)
        RefreshChildren();
    return S_OK;
}

void XMeshInstance::RefreshChildren()
{
    // Each child reports its own trouble.
    for (size_t i = 0; i < m_Children.size(); ++i)
        (void)UpdateChild(i);
}

// Leaves the update service first, so no update is asked of an instance that is being taken apart.
// The descriptor gets it back at the very end, when nothing of the old use remains.
ZefResult XMeshInstance::OnFinalRelease()
{
    if (m_MeshFlags & kRegistered) {
        // An instance not registered is no failure here.
        if (ZefGraphicalInstanceServices* services = ZefGetGraphicalInstanceServices())
            (void)services->UnregisterForUpdate(this);
        m_MeshFlags = uint8_t(m_MeshFlags & ~kRegistered);
    }
    const ZefResult result = ReleaseSubgraph();
    m_ConstantColour.Reset();
    DropAnimationState();
    m_Shown.Reset();
    m_LightGroup.Reset();
    m_SelectorGroups.clear();
    // Handing the instance back to its descriptor cannot fail.
    if (m_pDescriptor != nullptr)
        (void)m_pDescriptor->ReleaseInstance(this);
    // Kept in a local, as the instance may already be free for its next user here.
    return result;
}

// May be called any number of times: once registered it returns at once. The flag is set only on
// success, so a failed attempt is repeated by the next caller.
ZefResult XMeshInstance::EnsureRegistered()
{
    if (m_MeshFlags & kRegistered)
        return S_OK;
    ZefGraphicalInstanceServices* services = ZefGetGraphicalInstanceServices();
    if (services == nullptr || ZefFailed(services->RegisterForUpdate(this)))
        return E_FAIL;
    m_MeshFlags |= kRegistered;
    return S_OK;
}

// The first clip with exactly this name wins, upper and lower case being different. A failed
// search also leaves 0 in the index, which is a valid clip, so callers must go by the result.
ZefResult XMeshInstance::FindAnim(const char* name, uint32_t* index)
{
    if (index != nullptr)
        *index = 0;
    if (!m_ClipLibrary || name == nullptr)
        return E_FAIL;
    for (uint32_t i = 0; i < m_ClipLibrary->GetClipCount(); ++i) {
        const XAnimClipInfo* info = m_ClipLibrary->GetClipInfo(i);
        if (info != nullptr && std::strcmp(info->Name.c_str(), name) == 0) {
            if (index != nullptr)
                *index = i;
            return S_OK;
        }
    }
    return E_FAIL;
}

// An unknown name sets the handle to -1, as a refused play does in PlayAnimByIndex, so the caller
// can test either the handle or the result.
ZefResult XMeshInstance::PlayAnim(const char* name, int32_t* handle, float durationFactor, float delay, float blendTime,
                                  bool looping, bool schedulerFlag)
{
    uint32_t index = 0;
    if (ZefFailed(FindAnim(name, &index))) {
        if (handle != nullptr)
            *handle = -1;
        return E_FAIL;
    }
    return PlayAnimByIndex(index, handle, durationFactor, delay, blendTime, looping, schedulerFlag);
}

ZefResult XMeshInstance::PlayAnimByIndex(uint32_t index, int32_t* handle, float durationFactor, float delay,
                                         float blendTime, bool looping, bool schedulerFlag)
{
    // Set before the checks, so no early return leaves an old handle with the caller.
    if (handle != nullptr)
        *handle = -1;
    if (!m_Scheduler)
        return E_FAIL;
    // A factor of 0 or less (or not a number) names no speed.
    if (!(durationFactor > 0.0f))
        return E_INVALIDARG;
    // The factor stretches the duration and the scheduler wants a speed, hence the reciprocal: a
    // factor of 2 plays at 0.5 and takes twice as long.
    const int32_t played =
        m_Scheduler->Play(index, looping, false, delay, 1.0f / durationFactor, blendTime, schedulerFlag);
    if (handle != nullptr)
        *handle = played;
    if (played == -1)
        return E_FAIL;
    // Only the play that first registers the instance runs an update itself. With a step of 0 it
    // moves no time but lets the clip take effect now, not at the next regular update.
    if (!(m_MeshFlags & kRegistered)) {
        if (ZefFailed(EnsureRegistered()))
            return E_FAIL;
        // The first update reports its own trouble.
        (void)Update(0.0f);
    }
    return S_OK;
}

ZefResult XMeshInstance::SetAnimLooping(int32_t handle, bool looping)
{
    return m_Scheduler && m_Scheduler->SetLoop(handle, looping) ? S_OK : E_FAIL;
}

// Having no scheduler is no failure: there is nothing to stop, so the result is S_OK either way.
ZefResult XMeshInstance::StopAnim(int32_t handle)
{
    if (m_Scheduler)
        m_Scheduler->Stop(handle);
    return S_OK;
}

// Without a scheduler the answer is true, so code waiting for the end of a clip does not wait
// forever.
bool XMeshInstance::IsAnimFinished(int32_t handle)
{
    return !m_Scheduler || !m_Scheduler->IsActive(handle);
}

// Asks the scheduler for IsPlaying where IsAnimFinished asks for IsActive, so the two are not
// simply opposites. Without a scheduler this one is false.
bool XMeshInstance::IsAnimActive(int32_t handle)
{
    return m_Scheduler && m_Scheduler->IsPlaying(handle);
}

ZefResult XMeshInstance::SetAnimTimeAndWeight(const char* name, float time, float weight)
{
    uint32_t index = 0;
    if (ZefFailed(FindAnim(name, &index)))
        return E_FAIL;
    return SetAnimTimeAndWeightByIndex(index, time, weight);
}

// Sets the clip on the animation instance directly and does not start it in the scheduler. The
// time is set first, and stays set if the weight is then refused.
ZefResult XMeshInstance::SetAnimTimeAndWeightByIndex(uint32_t index, float time, float weight)
{
    if (!m_Animation)
        return E_FAIL;
    ZefResult r = m_Animation->SetClipTime(index, time, 0.0f);
    if (ZefSucceeded(r))
        r = m_Animation->SetClipWeight(index, weight);
    if (ZefFailed(r))
        return r;
    // A refusal only means no updates.
    (void)EnsureRegistered(); // a refusal only means no updates
    return S_OK;
}

// Leaves the clip's time alone; otherwise it works like the call that sets both, registration
// included.
ZefResult XMeshInstance::SetAnimWeightByIndex(uint32_t index, float weight)
{
    if (!m_Animation)
        return E_FAIL;
    const ZefResult r = m_Animation->SetClipWeight(index, weight);
    if (ZefFailed(r))
        return r;
    (void)EnsureRegistered();
    return S_OK;
}

// Brings the pose up to date at once, past the scheduler and without moving m_AnimTime. It suits
// callers that set times and weights themselves; the children are refreshed even when the update
// fails.
ZefResult XMeshInstance::ApplyAnimation()
{
    if (!m_Animation)
        return E_FAIL;
    const ZefResult r = m_Animation->Update();
    RefreshChildren();
    return r;
}

// An unknown name is reported and answers 0. The empty strings stand in for null, which must not
// reach a %s.
float XMeshInstance::GetAnimLength(const char* name)
{
    uint32_t index = 0;
    if (ZefFailed(FindAnim(name, &index))) {
        ZefReportErrorF("Anim not found: %s is not part of mesh %s\r\n", name != nullptr ? name : "",
                        m_pDescriptor != nullptr ? m_pDescriptor->GetName() : "");
        return 0.0f;
    }
    return GetAnimLengthByIndex(index);
}

// Stays silent where the call by name reports: no library or no clip info simply gives 0.
float XMeshInstance::GetAnimLengthByIndex(uint32_t index)
{
    const XAnimClipInfo* info = m_ClipLibrary ? m_ClipLibrary->GetClipInfo(index) : nullptr;
    return info != nullptr ? info->Duration : 0.0f;
}

uint32_t XMeshInstance::GetClipCount()
{
    return m_ClipLibrary ? m_ClipLibrary->GetClipCount() : 0;
}

// Null when there is no descriptor or when it does not answer the mesh interface.
XGraphSet* XMeshInstance::GetGraphSet()
{
    XMeshResource* resource = nullptr;
    if (m_pDescriptor == nullptr ||
        ZefFailed(m_pDescriptor->QueryInterface(XMeshResource::kIid, reinterpret_cast<void**>(&resource))))
        return nullptr;
    XGraphSet* graphSet = resource->GetGraphSet();
    resource->Release(); // the descriptor, held by this instance, keeps it
    return graphSet;
}

// Hangs the shared proxy under the named node, gathers the graph into the private scene and reads
// the world matrix recorded there for the proxy. The walk starts at the root, so the instance's
// own placement is included. The output is written only on success.
ZefResult XMeshInstance::GetNodeMatrix(const char* name, XMatrix43* out)
{
    if (name == nullptr || out == nullptr || !m_Root)
        return E_FAIL;
    NodeMatrixTools* tools = Tools();
    // The search must answer exactly S_OK; any other code, even a success code, counts as not
    // found.
    if (tools == nullptr || ZefFailed(tools->Search->SetSearchName(name)) || tools->Search->Apply(m_Root.Get()) != S_OK)
        return E_FAIL;
    XNode* found = tools->Search->GetFound();
    // Only an interior node can take the proxy as a child, so the name of a shape fails here.
    if (!MeshInstanceIsA(found, XInteriorNode::sClass))
        return E_FAIL;
    auto* parent = static_cast<XInteriorNode*>(found);
    // Cannot fail below an array's limit.
    (void)parent->AddChild(tools->Proxy.Get());
    // A gather that fails leaves the matrix unknown; checked below.
    (void)tools->Gather->Apply(m_Root.Get());
    const uint32_t root = tools->Gather->GetRootValue(m_Root.Get());
    const XMatrix43* world = nullptr;
    const ZefResult r = tools->Scene->GetWorldMatrix(XScene::kProxies, tools->Proxy.Get(), root, &world);
    // Copied now, because the pointer refers to the scene's data and the scene is cleared below.
    if (ZefSucceeded(r) && world != nullptr)
        *out = *world;
    // The proxy has to come out whether or not a matrix was found. All mesh instances share it,
    // and one left behind would stay in this graph and turn up in the next gather.
    const int32_t at = MeshInstanceIndexOfChild(parent, tools->Proxy.Get());
    // The index was found above.
    if (at >= 0)
        (void)parent->m_Children.Remove(uint32_t(at));
    tools->Scene->Clear();
    return ZefSucceeded(r) && world != nullptr ? S_OK : E_FAIL;
}

// Works only when the resource asked for instance colour, as only then does Init make the set. One
// write reaches all geometry that refers to it, and the mark announces the change.
ZefResult XMeshInstance::SetConstantColor(float red, float green, float blue, float alpha)
{
    if (!m_ConstantColour)
        return E_FAIL;
    m_ConstantColour->m_Color = {red, green, blue, alpha};
    ZefMarkModified(m_ConstantColour.Get());
    return S_OK;
}

ZefResult XMeshInstance::SetTexture(const char* bitmapName)
{
    ZefGraphicalInstanceServices* services = ZefGetGraphicalInstanceServices();
    if (services == nullptr || bitmapName == nullptr || !m_Root)
        return E_FAIL;
    // Needed only to get at the texture; this holder lets the bitmap instance go when the method
    // returns.
    ZefPtr<XGraphicalInstanceCore> bitmap;
    ZefResult r = services->CreateInstance(bitmapName, bitmap.Put(), kDefaultSceneBin, false);
    if (ZefFailed(r))
        return r;
    // The name may belong to another kind of resource, so the kind must be checked before the cast
    // to XBitmapInstance below.
    if (bitmap->GetKind() != kResourceKindBitmap)
        return E_INVALIDARG;
    XContainer* texture = static_cast<XBitmapInstance*>(bitmap.Get())->GetTexture();
    if (!MeshInstanceIsA(texture, XTextureStage::sClass))
        return E_FAIL;
    ZefPtr<XSetFirstTextureAction> action = NewObject<XSetFirstTextureAction>();
    if (!action)
        return E_OUTOFMEMORY;
    // Configuring an action cannot fail.
    (void)action->SetTexture(static_cast<XTextureStage*>(texture));
    return action->Apply(m_Root.Get());
}

namespace {

// Gives the copied geometry of the shown graph's shapes outside the kept node the colours of the
// same shapes in the resource's graph, which the shown graph copies child for child.
void MeshInstanceUntint(XNode* shown, XNode* source, const XNode* kept, uint32_t depth)
{
    // The walk stops at the kept node, so that node and all below it stay tinted.
    if (shown == nullptr || source == nullptr || shown == kept || depth > kMeshInstanceMostDepth)
        return;
    if (MeshInstanceIsA(shown, XShape::sClass) && MeshInstanceIsA(source, XShape::sClass)) {
        XContainer* mine = static_cast<XShape*>(shown)->m_Geometry;
        XContainer* own = static_cast<XShape*>(source)->m_Geometry;
        // Shared geometry was never tinted: it is the resource's own.
        if (mine == own || !MeshInstanceIsA(mine, XGeoSet::sClass) || !MeshInstanceIsA(own, XGeoSet::sClass))
            return;
        auto* set = static_cast<XGeoSet*>(mine);
        const auto* from = static_cast<const XGeoSet*>(own);
        // The geometry now refers to the resource's colour set instead of the instance's, so later
        // calls to SetConstantColor no longer reach it.
        set->SetColorSet(from->m_ColorSet);
        constexpr uint8_t mark = XMeshResource::kVaryingColoursMark;
        // Takes the one mark from the source and leaves the other flags alone. Were the mark 4,
        // own flags of 1 and source flags of 6 would give 5.
        set->SetInternalFlags(uint8_t((set->GetInternalFlags() & ~mark) | (from->GetInternalFlags() & mark)));
        ZefMarkModified(set);
        return;
    }
    if (!MeshInstanceIsA(shown, XInteriorNode::sClass) || !MeshInstanceIsA(source, XInteriorNode::sClass))
        return;
    auto* a = static_cast<XInteriorNode*>(shown);
    auto* b = static_cast<XInteriorNode*>(source);
    // Nodes are paired by index. Where the counts differ the pairs could be wrong, so such a
    // branch keeps its tint.
    if (a->GetChildCount() != b->GetChildCount())
        return;
    for (uint32_t i = 0; i < a->GetChildCount(); ++i)
        MeshInstanceUntint(a->GetChild(i), b->GetChild(i), kept, depth + 1);
}

} // namespace

// Works by taking the tint away everywhere else, and nothing here puts it back: a second call with
// another node does not tint that node again if the first call cleared it.
ZefResult XMeshInstance::TintOnlyUnder(const char* nodeName)
{
    if (!m_ConstantColour || !m_Shown || nodeName == nullptr || m_pDescriptor == nullptr)
        return E_FAIL;
    // Searched in the shown graph, not in the resource's, since the walk recognises the kept node
    // by its address.
    XNode* kept = XSearchAction::FindNode(m_Shown.Get(), nodeName);
    if (kept == nullptr)
        return E_FAIL;
    XMeshResource* resource = nullptr;
    if (ZefFailed(m_pDescriptor->QueryInterface(XMeshResource::kIid, reinterpret_cast<void**>(&resource))))
        return E_FAIL;
    XNode* source = resource->GetGeometryGraph();
    resource->Release(); // the descriptor holds its graph
    // If both are the same graph nothing was copied, and the walk would have nothing to restore
    // from.
    if (source == nullptr || source == m_Shown.Get())
        return E_FAIL;
    MeshInstanceUntint(m_Shown.Get(), source, kept, 0);
    return S_OK;
}

// Answers a result code and not a bool, so test it with ZefSucceeded.
ZefResult XMeshInstance::IsLit()
{
    return (m_MeshFlags & kLit) ? S_OK : E_FAIL;
}

// Read from the group each time instead of being remembered, so a scope put there by ShareLights
// is found as well. Null for a mesh that is not lit.
XLightScope* XMeshInstance::GetLightScope() const
{
    if (!m_LightGroup || !MeshInstanceIsA(m_LightGroup->GetCore(), XLightScope::sClass))
        return nullptr;
    return static_cast<XLightScope*>(m_LightGroup->GetCore());
}

// The light goes into the scope, so after ShareLights it also lights the other mesh. Adding the
// same light twice lists it twice.
ZefResult XMeshInstance::AddLight(XLight* light)
{
    XLightScope* scope = GetLightScope();
    if (scope == nullptr || light == nullptr)
        return E_FAIL;
    // Cannot fail below an array's limit.
    (void)scope->m_Lights.Append(light);
    return S_OK;
}

// Empties the scope itself, which means every mesh sharing it loses its lights too.
ZefResult XMeshInstance::RemoveAllLights()
{
    XLightScope* scope = GetLightScope();
    if (scope == nullptr)
        return E_FAIL;
    // Emptying an array cannot fail.
    (void)scope->m_Lights.Remove(0, scope->m_Lights.GetCount());
    return S_OK;
}

// Both meshes then refer to one scope, not to copies: a light added through either shows on both.
// This mesh no longer uses the lights of its former scope.
ZefResult XMeshInstance::ShareLights(XMeshInstance* other)
{
    if (!(m_MeshFlags & kLit) || !m_LightGroup) {
        ZefReportErrorF("Mesh not setup for lighting: %s\r\n",
                        m_pDescriptor != nullptr ? m_pDescriptor->GetName() : "");
        return E_FAIL;
    }
    XLightScope* scope = other != nullptr ? other->GetLightScope() : nullptr;
    if (scope == nullptr)
        return E_INVALIDARG;
    m_LightGroup->SetCore(scope);
    return S_OK;
}

// Changes the scene transform only; the stored rotation angles stay as they are.
ZefResult XMeshInstance::SetRotateOrder(uint32_t order)
{
    XTransform* transform = GetTransform();
    if (transform == nullptr)
        return E_FAIL;
    transform->SetRotateOrder(order);
    return S_OK;
}

// For a caller that writes the transform itself. The stored position, rotation and scale may then
// no longer match it, which the cleared m_PlacementValid records, even when there is no transform
// to give.
XTransform* XMeshInstance::TakeTransform()
{
    m_PlacementValid = 0;
    XTransform* transform = GetTransform();
    if (transform != nullptr)
        ZefClearModified(transform);
    return transform;
}

// The bound mode is switched along with the sphere, so that the huge radius set here is not
// replaced by a computed one.
ZefResult XMeshInstance::SetNeverCulled()
{
    if (!m_Root)
        return E_FAIL;
    m_Root->m_BoundMode = kUpdateModeIgnore;
    m_Root->m_Bounds.Centre = {0.0f, 0.0f, 0.0f};
    m_Root->m_Bounds.Radius = kNeverCulledRadius;
    return S_OK;
}

// Ends SetNeverCulled. Only the mode changes here; the stored sphere keeps its last value until
// the bounds are computed again.
ZefResult XMeshInstance::SetBoundsDynamic()
{
    if (!m_Root)
        return E_FAIL;
    m_Root->m_BoundMode = kUpdateModeDynamic;
    return S_OK;
}

// From the next Update on, the scheduler is told to apply its result again. The other internal
// flags are kept, and an instance without a root has nothing to clear and succeeds.
ZefResult XMeshInstance::ClearSkipAnimationFlag()
{
    if (m_Root)
        m_Root->SetInternalFlags(uint8_t(m_Root->GetInternalFlags() & ~kSkipAnimationMark));
    return S_OK;
}
