/*
 * Draws a text with a backing plate at a world point, through the separate screen camera.
 * Initialise makes the text and two plates, one for the normal view and one for the blimp's;
 * setters store state and pass it to the text when there is one. Each frame Update projects the
 * stored world position into the screen camera's space, places plates and text there, rescales the
 * text by its depth from the world camera and refits the plates. GetDistanceScale leaves that
 * depth in m_Depth, which TextPlace reads. Without a display the state and the countdown still
 * work.
 */
#include "code/brantle/hud/Text3DEntity.h"

#include "code/brantle/camera/CameraManagerService.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/hud/TextBacking.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/scene/display/XCamera.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(Text3DEntity, Entity)

namespace {

constexpr const char* kText3DFont = "FE.Font";
constexpr SceneBinIndex kText3DBin = 24; // drawn with the screen camera
constexpr int32_t kBlimpCameraKind = 3;

// The casts are not checked at run time, so the held object must really be an XCamera; null stays
// null.
XCamera* AsCamera(XUnknown* held)
{
    return held != nullptr ? static_cast<XCamera*>(static_cast<ZefObjectBase*>(held)) : nullptr;
}

// Null before the application data or its screen camera exists; callers each have a fallback for
// that.
XCamera* TextCamera()
{
    AppData* data = ZNPeekAppData();
    return data != nullptr ? AsCamera(data->ScreenCamera.Get()) : nullptr;
}

// The point through the matrix's first three columns, rows as the affine rows (row vectors).
XVector3 Text3DAffine(const XMatrix4& m, const XVector3& p)
{
    // The translation sits in row 3. The fourth column is ignored and nothing is divided by w,
    // even when the matrix is a projection.
    return {p.x * m.At(0, 0) + p.y * m.At(1, 0) + p.z * m.At(2, 0) + m.At(3, 0),
            p.x * m.At(0, 1) + p.y * m.At(1, 1) + p.z * m.At(2, 1) + m.At(3, 1),
            p.x * m.At(0, 2) + p.y * m.At(1, 2) + p.z * m.At(2, 2) + m.At(3, 2)};
}

// The same product for a matrix that keeps its rotation R and translation T apart.
XVector3 Text3DAffine43(const XMatrix43& m, const XVector3& p)
{
    return {p.x * m.R.m[0][0] + p.y * m.R.m[1][0] + p.z * m.R.m[2][0] + m.T.x,
            p.x * m.R.m[0][1] + p.y * m.R.m[1][1] + p.z * m.R.m[2][1] + m.T.y,
            p.x * m.R.m[0][2] + p.y * m.R.m[1][2] + p.z * m.R.m[2][2] + m.T.z};
}

float Text3DLength(const XVector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

// Without a camera director the view counts as not the blimp's.
bool ZNIsBlimpView()
{
    ZNCameraDirector* director = ZNGetCameraDirector();
    return director != nullptr && director->GetCurrentCameraKind() == kBlimpCameraKind;
}

Text3DEntity::~Text3DEntity()
{
    // Covers an entity destroyed without a clean-up message; after one, the pointers are already
    // empty.
    ReleaseGraphics();
}

ZefResult Text3DEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        ReleaseGraphics();
    return Entity::HandleMessage(message);
}

void Text3DEntity::Initialise()
{
    // The graphics come first because the scale and colours below go to the text they make.
    // Text2DEntity overrides this call, so its own flat text is made here, and it sets its own
    // scale afterwards.
    CreateGraphics();
    m_BaseScale = ZNDataFloatOr("HUD.3DText.Scale", 1.0f);
    if (m_Text)
        (void)m_Text->SetScale(m_BaseScale, m_BaseScale, m_BaseScale, false); // a live instance takes it
    SetColors({255, 255, 255, 255}, {0, 0, 0, 255});
    const TaskManager* tasks = ZefGetTaskManager();
    const uint32_t now = tasks != nullptr ? tasks->GetCurrentTime() : 0;
    // A tick is 20 ms: time 41 becomes 60, while 40 stays 40. StepCountdown subtracts this from
    // the time it is given, unsigned, so that time must not be earlier.
    m_LastCountTime = (now + 19u) / 20u * 20u; // the logic time: rounded up to a whole tick
}

void Text3DEntity::ScaleBase(float factor)
{
    // Factors build up: 1.5 twice gives 2.25 times the first scale. Zero, negative or non-finite
    // factors are ignored, as they could not be undone by a later one.
    if (!std::isfinite(factor) || factor <= 0.0f)
        return;
    m_BaseScale *= factor;
    if (m_Text)
        (void)m_Text->SetScale(m_BaseScale, m_BaseScale, m_BaseScale, false); // a live instance takes it
}

void Text3DEntity::ReleaseGraphics()
{
    m_Text.Reset();
    RemoveBacking();
}

void Text3DEntity::RemoveBacking()
{
    m_Backing[0].Reset();
    m_Backing[1].Reset();
}

ZefPtr<XSpriteSetInstance> Text3DEntity::MakeBacking(const char* resource, SceneBinIndex bin)
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    ZefPtr<XGraphicalInstanceCore> made;
    // The kind is tested before the cast below, which is valid only for a sprite set.
    if (resources == nullptr || ZefFailed(resources->CreateInstance(resource, made.Put(), bin, false)) || !made ||
        made->GetKind() != kResourceKindSpriteSet)
        return ZefPtr<XSpriteSetInstance>(); // no plate: the text is shown bare
    return ZefPtr<XSpriteSetInstance>(static_cast<XSpriteSetInstance*>(made.Get()));
}

void Text3DEntity::CreateGraphics()
{
    m_Text.Reset();
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr)
        return; // no display: nothing to draw, the counting still runs
    ZefPtr<XGraphicalInstanceCore> made;
    if (ZefFailed(resources->CreateInstance(kText3DFont, made.Put(), kText3DBin, false)) || !made ||
        made->GetKind() != kResourceKindText)
        return;
    m_Text = ZefPtr<XTextInstance>(static_cast<XTextInstance*>(made.Get()));
    (void)m_Text->SetDepthTested(true); // a live text takes it
    // Slot 0 is the plate for the normal view and slot 1 the blimp's; ShowBacking relies on this
    // order.
    const char* const plates[2] = {"Text.Backing", "Text.BackingBlimp"};
    for (int slot = 0; slot < 2; ++slot) {
        m_Backing[slot] = MakeBacking(plates[slot], kText3DBin);
        XSpriteSetInstance* plate = m_Backing[slot].Get();
        // The counts are set before the arrays are fetched, since the loop below writes three
        // entries straight into them. A plate that fails any part is dropped, and the text goes
        // without it.
        if (plate == nullptr || ZefFailed(plate->SetFrameCount(3)) || ZefFailed(plate->SetSpriteCount(3)) ||
            plate->GetFrames() == nullptr || plate->GetFrameCoords() == nullptr || plate->GetFrameSizes() == nullptr) {
            m_Backing[slot].Reset();
            continue;
        }
        (void)plate->SetScale(1.0f, 1.0f, 1.0f, false); // a live instance takes it
        // Sprite i shows frame i, its own cut of the plate's picture. Sizes and positions depend
        // on the text and are left to FitBacking.
        for (int i = 0; i < 3; ++i) {
            const TextBackingFrame cut = TextBackingFrame3D(i);
            plate->GetFrames()[i] = uint8_t(i);
            plate->GetFrameCoords()[i] = ZefVec2f{cut.x, 0.0f};
            plate->GetFrameSizes()[i] = ZefVec2f{cut.width, 1.0f};
        }
    }
}

// Lays the three pieces of each plate out around the text's present width and height, so it must
// run after the text or its scale changes. Both plates get the same layout, so a change of view
// needs no refit.
void Text3DEntity::FitBacking()
{
    if (!m_Text || (!m_Backing[0] && !m_Backing[1]))
        return;
    XVector3 ratio{1.0f, 1.0f, 1.0f};
    (void)ZNGetDataVector("HUD.3DText.TextToBackRatio", &ratio); // missing: the plate hugs the text
    const TextBackingLayout layout = TextBackingFor3D(m_Text->GetWidth(), m_Text->GetHeight(), ratio.x, ratio.y,
                                                      ZNDataFloatOr("HUD.3DText.BackEndWidth", 2.0f));
    for (const ZefPtr<XSpriteSetInstance>& plate : m_Backing) {
        if (!plate || plate->GetSizes() == nullptr || plate->GetPositions() == nullptr)
            continue;
        for (int i = 0; i < 3; ++i) {
            plate->GetSizes()[i] = ZefVec2f{layout.width[i], layout.height[i]};
            plate->GetPositions()[i] = layout.position[i];
        }
    }
}

// At most one plate shows at a time, chosen by the view at the moment of the call.
void Text3DEntity::ShowBacking(bool shown)
{
    const bool blimp = ZNIsBlimpView();
    if (m_Backing[0])
        (void)m_Backing[0]->SetVisible(shown && !blimp);
    if (m_Backing[1])
        (void)m_Backing[1]->SetVisible(shown && blimp);
}

void Text3DEntity::SetPosition(const XVector3& position)
{
    // Only stored: the graphics move at the next Update, which projects the point with the cameras
    // of that frame.
    m_WorldPosition = position;
}

void Text3DEntity::SetColors(const Color4ub& text, const Color4ub& second)
{
    // Kept even when there is no text, because SetText applies the stored colours each time.
    m_TextColour = text;
    m_SecondColour = second;
    if (!m_Text)
        return;
    // Colours on a live text always take.
    (void)m_Text->SetColor({text.r, text.g, text.b, text.a});
    (void)m_Text->SetShadowColor({second.r, second.g, second.b, second.a});
}

// The gradient is not stored, and SetText applies the colours kept by SetColors, so set the
// gradient after the text.
void Text3DEntity::SetGradientColors(const Color4ub& top, const Color4ub& bottom, const Color4ub& second)
{
    if (!m_Text)
        return;
    const ZefColor4ub a{top.r, top.g, top.b, top.a}, b{bottom.r, bottom.g, bottom.b, bottom.a};
    (void)m_Text->SetGradientColors(&a, &b); // colours on a live text always take
    (void)m_Text->SetShadowColor({second.r, second.g, second.b, second.a});
}

void Text3DEntity::SetAnimation(const char* resourceName)
{
    if (m_Text && resourceName != nullptr)
        (void)m_Text->SetAnimation(resourceName); // without the resource the text stands still
}

void Text3DEntity::SetText(const char* text)
{
    if (!m_Text || text == nullptr)
        return;
    (void)m_Text->SetText(text); // a text the font cannot show keeps the old one
    (void)m_Text->SetColor({m_TextColour.r, m_TextColour.g, m_TextColour.b, m_TextColour.a});
    (void)m_Text->SetShadowColor({m_SecondColour.r, m_SecondColour.g, m_SecondColour.b, m_SecondColour.a});
    // A new string has a new width, so the plates are cut to it at once rather than at the next
    // Update.
    FitBacking();
}

void Text3DEntity::SetVisible(bool on)
{
    // Update reads this flag to decide whether to show the plates again, so it is kept even
    // without a text.
    m_Visible = on;
    if (!m_Text)
        return;
    (void)m_Text->SetVisible(on); // never fails on a live instance
    ShowBacking(on);
}

// Returns 1 between the two distances and the ratio to the nearer limit outside them: with limits
// 100 and 400, depth 800 gives 2, depth 50 gives 0.5 and depth 200 gives 1. It also stores
// m_Depth, except on the early returns, which leave the old depth. Zero means that the camera's
// eye and target coincide, so it has no direction; ApplyDistanceScale turns that into 1.
float Text3DEntity::GetDistanceScale(const XVector3& point)
{
    XCamera* world = AsCamera(GetWorldCamera());
    if (world == nullptr)
        return 1.0f;
    const XVector3 eye = world->GetPosition();
    const XVector3 d = world->GetTarget() - eye;
    const float dLength = Text3DLength(d);
    if (dLength == 0.0f)
        return 0.0f;
    const XVector3 v = point - eye;
    const float vLength = Text3DLength(v);
    if (vLength == 0.0f)
        return 1.0f;
    // Depth is measured along the view direction, not straight to the point: 300 to the side and
    // 800 ahead is depth 800. The absolute value makes a point behind the camera count like one in
    // front.
    m_Depth = std::fabs((v.x * d.x + v.y * d.y + v.z * d.z) / (vLength * dLength)) * vLength;
    const float far = ZNDataFloatOr("HUD.3DText.MaxScalingDist", 400.0f);
    const float near = ZNDataFloatOr("HUD.3DText.MinScalingDist", 100.0f);
    if (far > 0.0f && m_Depth > far)
        return m_Depth / far;
    if (near > 0.0f && m_Depth < near)
        return m_Depth / near;
    return 1.0f;
}

// Goes through the world camera's view and projection, then back out through the screen camera's
// inverse projection and inverse view. The result is a place in the screen camera's world that it
// sees where the world camera sees the point. Lacking either camera, the point comes back
// unchanged.
XVector3 Text3DEntity::ProjectToTextCamera(const XVector3& point)
{
    XCamera* world = AsCamera(GetWorldCamera());
    XCamera* text = TextCamera();
    if (world == nullptr || text == nullptr)
        return point;
    XVector3 p = Text3DAffine(world->GetViewMatrix(), point);
    p = Text3DAffine(world->GetProjectionMatrix(), p);
    p = Text3DAffine43(text->GetInverseProjection(), p);
    return Text3DAffine(text->GetInverseViewMatrix(), p);
}

XVector3 Text3DEntity::GetLabelPosition(const XVector3& base, float height)
{
    XCamera* world = AsCamera(GetWorldCamera());
    XVector3 up{0.0f, 1.0f, 0.0f};
    if (world != nullptr) {
        const XMatrix4& inverse = world->GetInverseViewMatrix();
        // Row 1 of the inverse view matrix is the camera's up axis in the world, so the label
        // rises up the screen even when the camera is tilted.
        up = {inverse.At(1, 0), inverse.At(1, 1), inverse.At(1, 2)};
    }
    // This call also overwrites m_Depth with the depth of the base point.
    const float f = GetDistanceScale(base);
    const CameraManagerService* cameras = CameraManagerService::Get();
    const float ratio = cameras != nullptr ? cameras->GetZoomRatio() : 1.0f;
    const float zoom = std::isfinite(ratio) && ratio > 0.0f ? ratio : 1.0f; // 1 at the normal zoom
    // With scale 1, zoom 1 and height 10, a level camera puts the label 25 + 14 = 39 above the
    // base.
    return base + XVector3{0.0f, 25.0f, 0.0f} + up * (4.0f + f * zoom * height);
}

void Text3DEntity::StepCountdown(int32_t target, int32_t* value, uint32_t now)
{
    const uint32_t elapsed = now - m_LastCountTime;
    // The time moves on even when the value is already at its target, so idle time does not add to
    // a later step.
    m_LastCountTime = now;
    // At speed 0.05, 100 ms give a step of 5: 30 counting down to 10 becomes 25, and 12 stops at
    // 10. The sums below use 64 bits so that a large step cannot overflow before it is held at the
    // target.
    const float step = std::trunc(ZNDataFloatOr("HUD.3DText.CountdownSpeed", 0.05f) * float(elapsed));
    // A step beyond any count reaches the target at once.
    const int64_t whole = std::isfinite(step) ? int64_t(std::fmin(std::fabs(step), 2147483647.0f)) : 2147483647;
    if (*value < target)
        *value = int32_t(std::min<int64_t>(int64_t(*value) + whole, target));
    else if (*value > target)
        *value = int32_t(std::max<int64_t>(int64_t(*value) - whole, target));
}

// The screen camera's up axis in its own world, or plain up without one.
static XVector3 Text3DScreenUp()
{
    XCamera* text = TextCamera();
    if (text == nullptr)
        return {0.0f, 1.0f, 0.0f};
    const XMatrix4& view = text->GetViewMatrix();
    // Column 1 of the view matrix is the camera's up axis, the same axis GetLabelPosition reads as
    // row 1 of the inverse.
    return {view.At(0, 1), view.At(1, 1), view.At(2, 1)};
}

XVector3 Text3DEntity::TextPlace() const
{
    const XVector3 q = ProjectToTextCamera(m_WorldPosition) + Text3DScreenUp() * m_ScreenRaise;
    // The text is moved this far towards the eye so that it lies in front of its plate; for a
    // depth under 50 the gap is only 0.05. m_Depth comes from the latest GetDistanceScale call,
    // which in Update runs after this one.
    const float k = m_Depth < 50.0f ? 0.05f : 1.0f;
    XCamera* text = TextCamera();
    if (text == nullptr)
        return q;
    // The screen camera's depth axis, from its target towards the eye.
    const XMatrix4& view = text->GetViewMatrix();
    return q + XVector3{view.At(0, 2), view.At(1, 2), view.At(2, 2)} * k;
}

void Text3DEntity::ApplyDistanceScale()
{
    float f = GetDistanceScale(m_WorldPosition);
    // A scale of 0 would make the text vanish, so a camera without a direction leaves it at its
    // base size.
    if (f == 0.0f)
        f = 1.0f;
    if (m_Text)
        (void)m_Text->SetScale(m_BaseScale * f, m_BaseScale * f, m_BaseScale * f, false); // a live instance takes it
    // After the scale, so that the plates are measured against the text's new size.
    FitBacking();
}

void Text3DEntity::ApplyDepthTest()
{
    // From the blimp the text draws over everything.
    if (m_Text)
        (void)m_Text->SetDepthTested(!ZNIsBlimpView());
}

// The box is in the screen camera's view space: its centre and half its size, so a text 40 wide
// gives 20. The centre is the projected position without m_ScreenRaise. On false the outputs are
// left untouched.
bool Text3DEntity::GetScreenBox(float* x, float* y, float* halfWidth, float* halfHeight) const
{
    XCamera* text = TextCamera();
    if (!m_Text || text == nullptr)
        return false;
    const XVector3 seen = Text3DAffine(text->GetViewMatrix(), ProjectToTextCamera(m_WorldPosition));
    *x = seen.x;
    *y = seen.y;
    *halfWidth = 0.5f * std::fabs(m_Text->GetWidth());
    *halfHeight = 0.5f * std::fabs(m_Text->GetHeight());
    return true;
}

int32_t Text3DEntity::Update(uint32_t)
{
    const XVector3 raise = Text3DScreenUp() * m_ScreenRaise;
    // The plates stand at the projected point itself, while TextPlace adds the small step towards
    // the eye for the text.
    const XVector3 plate = ProjectToTextCamera(m_WorldPosition) + raise;
    for (const ZefPtr<XSpriteSetInstance>& backing : m_Backing)
        if (backing)
            (void)backing->SetPosition(plate.x, plate.y, plate.z, false); // a live instance takes it
    const XVector3 at = TextPlace();
    if (m_Text)
        (void)m_Text->SetPosition(at.x, at.y, at.z, false); // a live instance takes it
    ApplyDistanceScale();
    ApplyDepthTest();
    // Repeated each frame because the view may have changed between the blimp and another camera.
    // A hidden text needs nothing here, as SetVisible has already hidden both plates.
    if (m_Visible)
        ShowBacking(true);
    return 0;
}
