#pragma once
// Text3DEntity: a short line of text standing for a point of the world (a label over a Grib, a
// damage number). The text is drawn in the screen camera's space at the place where the world
// camera sees the point, faces the player, and is rescaled every frame so that its size on screen
// stays within the limits the HUD's data values set; it can also count a number towards a target.
// Owners make it by class, add it as their child task, then set its colours, text and point.
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/resources/instances/XTextInstance.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cmath>
#include <cstdint>

class Text3DEntity : public Entity
{
    ZEF_DECLARE_CLASS(Text3DEntity, Entity, "{5e0c7b42-8a19-4f6d-93b1-2d7e4c8a0f15}")
public:
    ~Text3DEntity() override;
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The world point the text stands for; the text moves there at the next update.
    virtual void SetPosition(const XVector3& position);
    virtual void SetText(const char* text);
    virtual void SetVisible(bool on);
    virtual void CreateGraphics();
    // Sizes the plate behind the text to the text's present size.
    virtual void FitBacking();
    virtual void ApplyDistanceScale();

    // Multiplies the size the text has between the scaling distances ("HUD.3DText.Scale", read at
    // initialisation) by the factor: a payload's fuse text is drawn at its own scale.
    void ScaleBase(float factor);
    void SetColors(const Color4ub& text, const Color4ub& second);
    void SetGradientColors(const Color4ub& top, const Color4ub& bottom, const Color4ub& second);
    void SetAnimation(const char* resourceName);
    // The text goes on without its plate from now on.
    void RemoveBacking();
    // The size factor of a point: 1 between the near and far scaling distances, growing past the
    // far one and shrinking inside the near one so the text keeps its size on screen there. Also
    // keeps the measured depth along the world camera's line of sight.
    float GetDistanceScale(const XVector3& point);
    // The world point in the screen camera's space (no perspective division).
    static XVector3 ProjectToTextCamera(const XVector3& point);
    // Where a label over the base point stands: 25 up, then 4 plus the scaled height along the
    // screen's up direction.
    XVector3 GetLabelPosition(const XVector3& base, float height);
    // Where the text stands on the screen before any raise: its centre and half sizes in the screen
    // camera's view (y up); false without a text or a screen camera.
    bool GetScreenBox(float* x, float* y, float* halfWidth, float* halfHeight) const;
    // Moves the text (and its plate) up the screen by that much, as the labels' stack asks.
    void SetScreenRaise(float up) { m_ScreenRaise = std::isfinite(up) ? up : 0.0f; }
    float GetScreenRaise() const { return m_ScreenRaise; }
    // Moves the value towards the target at "HUD.3DText.CountdownSpeed" units per millisecond
    // since the last step (whole units), stopping exactly on the target.
    void StepCountdown(int32_t target, int32_t* value, uint32_t now);

    XTextInstance* GetTextInstance() const { return m_Text.Get(); }
    // Slot 0: the plate of the normal views; slot 1: the blimp view's. Either may be empty.
    XSpriteSetInstance* GetBacking(int slot) const { return slot == 0 || slot == 1 ? m_Backing[slot].Get() : nullptr; }
    const XVector3& GetWorldPosition() const { return m_WorldPosition; }
    bool IsShown() const { return m_Visible; }
    float GetDepth() const { return m_Depth; }
    float GetBaseScale() const { return m_BaseScale; }

protected:
    void Initialise();
    void ReleaseGraphics();
    // Where the text goes this frame: the projected point, floated towards the eye.
    XVector3 TextPlace() const;
    void ApplyDepthTest();
    // Shows the plate that fits the view (slot 1 in the blimp view), or hides both.
    void ShowBacking(bool shown);
    // An instance of the sprite resource in the bin, or null.
    static ZefPtr<XSpriteSetInstance> MakeBacking(const char* resource, SceneBinIndex bin);

    ZefPtr<XTextInstance> m_Text;
    ZefPtr<XSpriteSetInstance> m_Backing[2];
    XVector3 m_WorldPosition{0.0f, 0.0f, 0.0f};
    bool m_Visible = true;
    Color4ub m_TextColour{255, 255, 255, 255};
    Color4ub m_SecondColour{0, 0, 0, 255};
    uint32_t m_LastCountTime = 0;
    float m_BaseScale = 1.0f;
    float m_Depth = 0.0f;
    float m_ScreenRaise = 0.0f;
};

// True while the current named camera is the blimp view (none without a camera director).
bool ZNIsBlimpView();
