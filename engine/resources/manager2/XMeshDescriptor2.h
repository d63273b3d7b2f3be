#pragma once
// The scene-graph records of the second resource manager.
//
// XMeshDescriptor2: a graph ("Graph") that every instance shows, shared, under its own root,
// animated from the record's clip library ("ClipLibrary") by an animation instance and
// scheduler of its own.
// XLightDescriptor2: a light ("Light"); it creates no instances.
#include "engine/resources/manager2/XBaseResourceDescriptor2.h"
#include "engine/resources/manager2/XGraphicalInstance2.h"

class XAnimClipLibrary;
class XAnimInstance;
class XAnimScheduler;
class XLight;
class XNode;

class XMeshDescriptor2 : public XBaseResourceDescriptor2
{
    ZEF_DECLARE_CLASS(XMeshDescriptor2, XBaseResourceDescriptor2, "{E70CE377-7E88-48DC-9029-903A7ADA2AD6}")
public:
    ~XMeshDescriptor2() override;

    ZefResult CreateInstance(XGraphicalInstance2** holder, uint8_t scene) override;

    XNode* m_Graph = nullptr;
    XAnimClipLibrary* m_ClipLibrary = nullptr;
};

class XLightDescriptor2 : public XBaseResourceDescriptor2
{
    ZEF_DECLARE_CLASS(XLightDescriptor2, XBaseResourceDescriptor2, "{1420A00D-8089-4EE2-81D1-43B902CB0454}")
public:
    ~XLightDescriptor2() override;

    ZefResult CreateInstance(XGraphicalInstance2** holder, uint8_t scene) override;

    XLight* m_Light = nullptr;
};

class XMeshInstance2 : public XGraphicalInstance2
{
public:
    ~XMeshInstance2() override;

    // Advances the animation; once every clip has ended the time starts again at 0 and a
    // registered instance leaves the update list. E_NOTIMPL as the other kinds answer.
    ZefResult Update(float seconds) override;

    ZefResult Init(XBaseResourceDescriptor2* record, uint8_t scene);
    XAnimScheduler* GetScheduler() const { return m_Scheduler.Get(); }
    XAnimInstance* GetAnimation() const { return m_Animation.Get(); }
    float GetAnimationTime() const { return m_Time; }

private:
    ZefPtr<XAnimScheduler> m_Scheduler;
    ZefPtr<XAnimInstance> m_Animation;
    uint8_t m_Scene = 0;
    float m_Time = 0.0f;
};
