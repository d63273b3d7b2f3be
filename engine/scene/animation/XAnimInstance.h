#pragma once
// XAnimInstance: plays one clip library on one scene graph. Attaching binds every entry of the
// library's attribute map to a field of a container in the graph (a node, a group's core, a
// colour set or a texture generator). Each clip has a state {weight, offset, rate} and plays at
// rate x T + offset; Update evaluates every clip of non-zero weight, blends the channels per
// binding and writes the results into the bound fields (their modified marks set).
//
// Usual set-up: create by class GUID, SetClipLibrary, Attach(model root), then hand the
// instance to a scheduler (XAnimScheduler) or set clip states directly; Update once a frame.
// Main thread only.
#include "engine/runtime/object/ZefClass.h"
#include "engine/scene/animation/ZefAnimNodeSearch.h"

#include <cstdint>
#include <vector>

class XAnimClipLibrary;
class XContainer;
class XField;
class XNode;

struct XAnimClipState
{
    float Weight = 0.0f;
    float Offset = 0.0f;
    float Rate = 1.0f;
};

struct XAnimBinding
{
    XContainer* Target = nullptr; // held
    uint8_t Flags = 0;            // low byte of the map entry's flags (0 after AttachToNode)
    uint8_t FieldIndex = 0;
    uint8_t SubEntry = 0; // component of the field
    const XField* Field = nullptr;
};

class XAnimInstance : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XAnimInstance, ZefNoParent, "{d2049281-6cdc-4a5d-b381-00fbfae67494}")
    ZEF_DECLARE_INTERFACES()
public:
    // The animation-instance interface: the object itself.
    static constexpr ZefGuid kIid = ZefMakeGuid("{714D905E-BDB7-4C0D-B7DE-D1E9E46292BA}");

    XAnimInstance() = default;
    ~XAnimInstance() override;

    // Holds the library; clip states follow its clip count (new ones {0, 0, 1}).
    virtual ZefResult SetClipLibrary(XAnimClipLibrary* library);
    virtual XAnimClipLibrary* GetClipLibrary();
    // The node search the next Attach uses (null: the installed one); Attach lets go of it.
    virtual ZefResult SetSearchAction(ZefAnimNodeSearch search);
    // Binds the map below root. Every failure is reported and returns E_FAIL; the bindings made
    // so far stay and the instance may be attached again.
    virtual ZefResult Attach(XNode* root);
    // Binds every map entry to node itself (its core or its geometry's colour set by the flags),
    // without blending flags.
    virtual ZefResult AttachToNode(XNode* node);
    // Evaluates, blends and writes; E_FAIL without bindings.
    virtual ZefResult Update();
    // Writes the end pose of one clip; E_FAIL without bindings.
    virtual ZefResult ApplyClip(uint32_t clip);
    virtual ZefResult SetTime(float time);
    virtual float GetTime();
    // Null past the clip count.
    virtual const XAnimClipState* GetClipState(uint32_t clip);
    virtual ZefResult SetClipWeight(uint32_t clip, float weight);
    virtual ZefResult SetClipTime(uint32_t clip, float offset, float rate);
    virtual XNode* GetRoot();
    // Null past the binding count.
    virtual XContainer* GetBindingTarget(uint32_t binding);

    uint32_t GetBindingCount() const { return uint32_t(m_bindings.size()); }
    // True when a clip's weight has turned zero or non-zero since the bindings that clips of
    // non-zero weight animate were last worked out.
    bool IsContributionStale() const { return m_stale; }

private:
    void ReleaseBindings();
    void PrepareBindings(uint32_t count);
    void ResetSearch();
    ZefResult BindField(uint32_t index, XContainer* target, uint8_t flags, int failLine, int arrayLine);
    void AccumulateClip(uint32_t clip, float weight, float time, bool first);
    void RecomputeContributing();
    void WriteBindings();

    float m_time = 0.0f;
    std::vector<float> m_values;
    std::vector<float> m_weights;
    std::vector<XAnimClipState> m_states;
    std::vector<XAnimBinding> m_bindings;
    XAnimClipLibrary* m_library = nullptr;
    ZefAnimNodeSearch m_search = nullptr;
    std::vector<uint8_t> m_contributing; // one flag per binding
    bool m_stale = true;
    XNode* m_root = nullptr;
};
