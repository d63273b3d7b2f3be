/*
 * Runs a fixed pool of flying lumps. Initialisation builds a group, transform and shape for each
 * slot and puts every slot on a free stack; Spawn pops a slot, attaches its shape and sets its
 * start, and Update moves the flying slots until they land or leave the bounds, then detaches the
 * shape and pushes the slot back. The attached shape is the only mark of a flying slot, so it and
 * the free stack have to change together.
 */
#include "code/brantle/land/LandBlobBlastEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/HeightmapPresentation.h"
#include "code/brantle/land/LandPresentation.h"
#include "code/brantle/land/LandShadowTables.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XLightingEnable.h"
#include "engine/scene/data/attributes/XMaterial.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/graph/XDirectionalLight.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XLightScope.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"

#include <cmath>

namespace {

// Indexed like m_Geometry: entries 0 to 2 are the ordinary blobs, 3 to 5 the smooth ones.
constexpr float kBlobScale[6] = {0.7f, 1.0f, 1.0f, 0.7f, 1.0f, 1.0f};
// Far beyond any landscape: a lump out here has been thrown away and is freed.
constexpr float kFlightBound = 100000.0f;

// A NaN coordinate fails its comparison and so counts as outside, which frees the lump.
bool IsInsideFlightBounds(const XVector3& p)
{
    return std::fabs(p.x) < kFlightBound && std::fabs(p.y) < kFlightBound && std::fabs(p.z) < kFlightBound;
}

template <class T> ZefPtr<T> Make()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

} // namespace

ZEF_IMPLEMENT_CLASS(LandBlobBlastEntity, Entity)

LandBlobBlastEntity::LandBlobBlastEntity() = default;

LandBlobBlastEntity::~LandBlobBlastEntity()
{
    CleanUp();
}

// The base class initialises first, and its failure leaves the debris sink uninstalled. At
// clean-up the order is reversed: the sink is withdrawn before the base class handles the message.
ZefResult LandBlobBlastEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp)
        CleanUp();
    return Entity::HandleMessage(message);
}

void LandBlobBlastEntity::Initialise()
{
    // These three attributes are shared by the shaders of all slots. The shader itself is made per
    // slot, because Spawn puts the lump's own texture into it.
    ZefPtr<XBlendModeGL> blend = Make<XBlendModeGL>();
    blend->m_SourceFactor = 1;
    blend->m_DestFactor = 0;
    ZefPtr<XLightingEnable> lighting = Make<XLightingEnable>();
    lighting->m_Enable = true;
    lighting->m_Normalize = 1;
    ZefPtr<XMaterial> material = Make<XMaterial>();
    material->m_Ambient = {1, 1, 1, 1};
    material->m_Diffuse = {1, 1, 1, 1};
    material->m_Emissive = {0, 0, 0, 0};
    material->m_Specular = {0, 0, 0, 0};
    material->m_Power = 20.0f;
    SetLandDebrisSink(this);

    m_Root = Make<XInteriorNode>();
    m_Blobs = Make<XGroup>();
    ZefPtr<XLightScope> scope = Make<XLightScope>();
    m_Blobs->SetCore(scope.Get());
    (void)m_Root->AddChild(m_Blobs.Get());
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        Slot& slot = m_Slots[i];
        // The first m_FreeCount entries are the free slots, so the first lump takes slot 299. The
        // shape is not attached here, which leaves the slot not flying.
        m_Free[i] = uint16_t(i);
        slot.Group = Make<XGroup>();
        slot.Transform = Make<XTransform>();
        slot.Group->SetCore(slot.Transform.Get());
        (void)m_Blobs->AddChild(slot.Group.Get());
        slot.Shape = Make<XShape>();
        ZefPtr<XSimpleShader> shader = Make<XSimpleShader>();
        (void)shader->m_Attributes.Append(blend.Get());
        (void)shader->m_Attributes.Append(lighting.Get());
        (void)shader->m_Attributes.Append(material.Get());
        slot.Shape->SetShader(shader.Get());
    }
    m_FreeCount = kSlotCount;
    // Plain pointers: the geometries must stay alive for as long as Spawn can use them.
    for (uint32_t i = 0; i < 6; ++i)
        m_Geometry[i] = GetLandPresentation()->GetBlobGeometry(i);

    m_Light = Make<XDirectionalLight>();
    m_Light->m_Scoped = true;
    (void)scope->m_Lights.Append(m_Light.Get());
    RefreshLight();
    GetLandPresentation()->AttachBlobRoot(m_Root.Get());
}

// Can run twice, from the clean-up message and from the destructor; a sink that another object has
// installed since is left in place.
void LandBlobBlastEntity::CleanUp()
{
    if (GetLandDebrisSink() == this)
        SetLandDebrisSink(nullptr);
}

void LandBlobBlastEntity::RefreshLight()
{
    if (!m_Light)
        return;
    // Starting from the light's present colours means that a value the lookup does not write stays
    // as it was.
    XVector3 ambient = m_Light->m_AmbientColor, diffuse = m_Light->m_DiffuseColor;
    (void)ZNGetDataVector("GlobalLight.Ambient", &ambient);
    (void)ZNGetDataVector("GlobalLight.Diffuse", &diffuse);
    m_Light->m_AmbientColor = ambient;
    m_Light->m_DiffuseColor = diffuse;
    m_Light->m_Direction = -GetSunLightDirection();
}

// Before initialisation the free count is 0, so a call does nothing.
void LandBlobBlastEntity::Spawn(const XVector3& position, const XVector3& velocity, uint32_t texture, bool smooth)
{
    // A lump thrown by a broken blast (a direction of infinity or NaN) would never come down to be freed.
    if (m_FreeCount == 0 || !IsFiniteVector(position) || !IsFiniteVector(velocity))
        return;
    Slot& slot = m_Slots[m_Free[--m_FreeCount]];
    // A random value of 7 gives blob 1, or 4 when smooth.
    const uint32_t blob = ZefGraphicsRandom() % 3 + (smooth ? 3 : 0);
    (void)slot.Group->AddChild(slot.Shape.Get());
    // The heightmap's craters throw lumps of the terrain's own textures.
    HeightmapPresentation* heightmap = GetHeightmapPresentation();
    XTextureStage* stage = texture >= kHeightmapDebrisTexture && heightmap != nullptr
                               ? heightmap->GetLayerTexture(texture)
                               : GetLandPresentation()->GetDebrisTexture(texture);
    // Without a texture the slot keeps the one from its previous lump. Stage 0 is replaced on
    // reuse, as appending each time would pile up stages.
    if (stage != nullptr) {
        auto* shader = static_cast<XSimpleShader*>(slot.Shape->m_Shader);
        if (shader->m_TextureStages.GetCount() > 0)
            (void)shader->m_TextureStages.Set(0, stage);
        else
            (void)shader->m_TextureStages.Append(stage);
    }
    slot.Shape->SetGeometry(m_Geometry[blob]);
    const float r1 = ZefGraphicsRandomFloat(), r2 = ZefGraphicsRandomFloat(), r3 = ZefGraphicsRandomFloat();
    // The small offset gives the axis a length to normalise even when all three random values are
    // 0.
    XVector3 axis = {r3, r2, r1 + 0.001f};
    axis.Normalise();
    slot.Spin.SetRotationAxis(axis, ZefGraphicsRandomFloat() * 0.4f);
    slot.Velocity = velocity;
    XMatrix43& m = slot.Transform->m_Matrix;
    // Update multiplies the spin into this matrix, so the turn left by the slot's previous lump
    // has to be overwritten.
    m.R.SetScale(kBlobScale[blob], kBlobScale[blob], kBlobScale[blob]);
    m.T = position;
    // The matrix is written directly: the transform must not derive it from its source fields.
    ZefClearModified(slot.Transform.Get());
}

int32_t LandBlobBlastEntity::Update(uint32_t timeMs)
{
    const uint32_t dt = m_LastUpdate == 0 ? 1 : timeMs - m_LastUpdate;
    // Stored before the early return, so that idle time does not count: a lump thrown after a long
    // pause does not jump ahead on its first update.
    m_LastUpdate = timeMs;
    if (dt == 0 || m_FreeCount == kSlotCount)
        return kTaskEveryFrame;
    float gravity = -0.0005f, multiplier = 1.0f;
    (void)ZNGetDataFloat("Gravity", &gravity);
    (void)ZNGetDataFloat("Low.Gravity.Multiplier", &multiplier);
    // Velocities are per millisecond: with the defaults, 20 ms change the vertical speed by -0.01.
    const float g = float(dt) * gravity * multiplier;
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        if (!IsFlying(i))
            continue;
        Slot& slot = m_Slots[i];
        XMatrix43& m = slot.Transform->m_Matrix;
        // The spin is applied once per update, whatever the time step.
        m.R.Multiply(m.R, slot.Spin);
        // The position moves by the old velocity before gravity changes it: at a vertical speed of
        // 0.1, 20 ms raise the lump by 2 and leave a speed of 0.09.
        m.T += slot.Velocity * float(dt);
        slot.Velocity.y += g;
        ZefClearModified(slot.Transform.Get());
        if (m.T.y < 0.0f || !IsInsideFlightBounds(m.T)) {
            (void)slot.Group->m_Children.Remove(0, slot.Group->GetChildCount());
            // Runs once per flight, since the slot no longer counts as flying after the removal; a
            // second push would hand the same slot to two lumps.
            m_Free[m_FreeCount++] = uint16_t(i);
        }
    }
    return kTaskEveryFrame;
}

// Slots out of range or not yet initialised count as not flying, so Update may run before
// initialisation.
bool LandBlobBlastEntity::IsFlying(uint32_t slot) const
{
    return slot < kSlotCount && m_Slots[slot].Group && m_Slots[slot].Group->GetChildCount() > 0;
}

// A landed slot still reports where its last lump ended.
XVector3 LandBlobBlastEntity::GetSlotPosition(uint32_t slot) const
{
    return slot < kSlotCount && m_Slots[slot].Transform ? m_Slots[slot].Transform->m_Matrix.T : XVector3{0, 0, 0};
}

XNode* LandBlobBlastEntity::GetRoot() const
{
    return m_Root.Get();
}
