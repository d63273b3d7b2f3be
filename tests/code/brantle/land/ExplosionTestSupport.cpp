/*
 * Gives explosion and heightmap tests a land whose inputs and side effects they control. The
 * constructor registers the data values and only then puts the recording sounds and world in the
 * land's global slots, so whatever a test triggers ends up in m_Sounds and m_World. A test then
 * builds a frame or adds a heightmap, broadcasts an explosion through the message service, and
 * reads the results back from the land, the recorders or the data values.
 */
#include "tests/code/brantle/land/ExplosionTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

namespace {

constexpr uint32_t kExplosionTestSupportSection = 14;

void AddFloat(XDataResourceManager* data, const char* name, float value)
{
    EXPECT_EQ(data->AddResource(XString(name), value, kExplosionTestSupportSection, 0), S_OK) << name;
}

void AddVector(XDataResourceManager* data, const char* name)
{
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(data->AddResource(XString(name), zero, kExplosionTestSupportSection, 0), S_OK) << name;
}

} // namespace

ExplosionFixture::ExplosionFixture()
{
    EXPECT_EQ(m_Data->AddResource(XString("DoubleDamage"), int32_t(0), kExplosionTestSupportSection, 0), S_OK);
    EXPECT_EQ(m_Data->AddResource(XString("ZND.PreviewScene"), int32_t(0), kExplosionTestSupportSection, 0), S_OK);
    AddVector(m_Data, "Explosion.DamageEpicentre");
    AddVector(m_Data, "Explosion.ImpulseEpicentre");
    for (const char* name : {"Explosion.GribDamageMagnitude", "Explosion.ImpulseMagnitude",
                             "Explosion.GribDamageRadius", "Explosion.LandDamageRadius", "Explosion.ImpulseRadius"})
        AddFloat(m_Data, name, 0.0f);
    SetLandPresentation(&m_Sounds);
    SetLandWorld(&m_World);
}

ExplosionFixture::~ExplosionFixture()
{
    // The members are destroyed right after this body, before the base fixture's own teardown, so
    // the land must stop pointing at m_World here.
    SetLandWorld(nullptr);
}

void ExplosionFixture::Explode(const XVector3& centre, float landRadius, const XVector3& direction)
{
    // The one centre and the one radius stand in for each of their kinds, so damage and impulse
    // share an epicentre and a reach.
    ExplosionMessage explosion(centre, centre, direction, 50.0f, 1.0f, landRadius, landRadius, landRadius, 1000, 0, 0);
    EXPECT_EQ(MessageRegistrationService::SendMessage(&explosion), S_OK);
}

HeightmapLogicEntity* ExplosionFixture::AddHeightmap()
{
    ZefPtr<HeightmapLogicEntity> heightmap(
        static_cast<HeightmapLogicEntity*>(HeightmapLogicEntity::sClass.CreateInstance()));
    EXPECT_NE(ZNAddChildEntity(m_Land.Get(), heightmap.Get()), kNoTask);
    EXPECT_EQ(GetHeightmapLogicEntity(), heightmap.Get());
    // The local reference ends on return; the raw pointer relies on the land keeping the entity as
    // its child.
    return heightmap.Get();
}

LandFramePseudoEntity* ExplosionFixture::BuildFrame(LandFrameStore* store)
{
    ZefPtr<LandFrameStore> root = MakeRoot("", {store});
    Build(root.Get());
    // Drop what the build itself recorded, so that a test sees only the effects of its own
    // explosions.
    m_Builder->Reset();
    m_Debris.clear();
    return Frame(0);
}

int32_t ExplosionFixture::DataInt(const char* name)
{
    // Starting at -1 rather than the registered 0 keeps a read that wrote nothing from passing for
    // a real zero.
    int32_t value = -1;
    EXPECT_EQ(ZNGetDataInt(name, &value), S_OK) << name;
    return value;
}

float ExplosionFixture::DataFloat(const char* name)
{
    float value = -1.0f;
    EXPECT_EQ(ZNGetDataFloat(name, &value), S_OK) << name;
    return value;
}
