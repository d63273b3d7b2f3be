#pragma once
// XPVSGenerator: fills the visibility matrix (PVS) of a KD group made by XTreeCullAction. From
// random points inside every leaf region it shoots random rays, notes which tree nodes own the
// shapes the rays hit first (front faces only), and writes that set as the leaf's row; an
// interior region's row is the union of its children's rows. Row i, bit j says that node j may be
// seen from somewhere inside node i.
//
// The generator draws from its own random sequence, seeded with a constant, so the same group
// always gives the same matrix; the sequence carries on from one Generate to the next.
#include "engine/resources/convert/ZefShuffledRandom.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class XGroup;
class XRayTraceAction;

// Told how far a Generate has come, in percent.
class XPVSProgressSink
{
public:
    virtual void OnProgress(float percent) = 0;

protected:
    ~XPVSProgressSink() = default;
};

class XPVSGenerator : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XPVSGenerator, ZefNoParent, "{69BA7BEF-DA0D-4BC1-9178-3B8DED746E46}")
public:
    // More rays than this from one leaf would keep a Generate busy for days.
    static constexpr uint32_t kMaxRaysPerLeaf = 10000000;

    XPVSGenerator();
    ~XPVSGenerator() override;

    // S_OK after filling the matrix; S_FALSE when the group's core is not a tree node (nothing
    // changed); E_FAIL (one log line, nothing changed) when the tree's arrays do not describe a
    // tree or the ray tracer cannot be made.
    virtual ZefResult Generate(XGroup* group);
    // The first count is kept but not used. More rays per leaf than kMaxRaysPerLeaf: E_INVALIDARG.
    virtual ZefResult SetRayCounts(uint32_t firstRays, uint32_t raysPerLeaf);
    virtual ZefResult SetSettingA(float value);
    virtual ZefResult SetSettingB(int32_t value);
    virtual ZefResult SetSettingC(float value);
    // Whether a leaf's row is cleared before the leaf's hits are written (default 1).
    virtual ZefResult SetClearRows(uint32_t clear);
    // Not held.
    virtual ZefResult SetProgressSink(XPVSProgressSink* sink);

    XRayTraceAction* GetRayTracer() const { return m_rayTracer.Get(); }

private:
    uint32_t m_firstRays = 10000;
    uint32_t m_raysPerLeaf = 25000;
    float m_settingA = 100.0f;
    int32_t m_settingB = 100;
    float m_settingC = 0.0f;
    uint32_t m_clearRows = 1;
    XPVSProgressSink* m_progress = nullptr;
    ZefPtr<XRayTraceAction> m_rayTracer;
    ZefShuffledRandom m_random;
};
