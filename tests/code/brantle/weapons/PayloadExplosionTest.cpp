// The explosion a payload sets off: the power-up multiplier, the big push, the source codes, and
// the record that reaches the land and the Gribs.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/PayloadExplosion.h"

namespace {

// Gives each magnitude and radius a different value, so that a mixed-up field shows in the
// results.
class PayloadExplosionTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        m_Record = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponBazooka");
        m_Record->SetGribDamageMagnitude(40.0f);
        m_Record->SetImpulseMagnitude(10.0f);
        m_Record->SetGribDamageRadius(5.0f);
        m_Record->SetLandDamageRadius(4.0f);
        m_Record->SetImpulseRadius(6.0f);
        m_Record->SetImpulseOffset(0.5f);
    }
    PayloadWeaponPropertiesContainer* m_Record = nullptr;
};

TEST_F(PayloadExplosionTest, ThePowerUpMultipliesEveryMagnitudeAndRadius)
{
    // The results fit 1 + second argument % first: 4 % 3 gives 2 and 5 % 3 gives 3. A first
    // argument of 0 yields 1, as it cannot be divided by.
    EXPECT_EQ(PayloadPowerUpMultiplier(0, 12345), 1u);
    EXPECT_EQ(PayloadPowerUpMultiplier(3, 0), 1u);
    EXPECT_EQ(PayloadPowerUpMultiplier(3, 4), 2u);
    EXPECT_EQ(PayloadPowerUpMultiplier(3, 5), 3u);

    // The multiplier of 3 is passed in ready-made, so 40 becomes 120 and the radii 5, 4 and 6
    // become 15, 12 and 18.
    const PayloadExplosionValues e =
        MakePayloadExplosion(*m_Record, "kWeaponBazooka", kPayloadDetonateNormal, 3, {1, 2, 3}, {0, 1, 0});
    EXPECT_EQ(e.GribDamageMagnitude, 120.0f);
    EXPECT_EQ(e.ImpulseMagnitude, 30.0f);
    EXPECT_EQ(e.GribDamageRadius, 15.0f);
    EXPECT_EQ(e.LandDamageRadius, 12.0f);
    EXPECT_EQ(e.ImpulseRadius, 18.0f);
    // The push is centred 0.5 along the given normal: 2 + 0.5 = 2.5. The offset is not multiplied,
    // which would give 3.5, and the damage stays centred on the point itself.
    EXPECT_EQ(e.ImpulseEpicentre.y, 2.5f);
    EXPECT_EQ(e.DamageEpicentre.y, 2.0f);
    EXPECT_EQ(e.SourceCode, 0);
}

TEST_F(PayloadExplosionTest, TheBigPushTradesDamageForPushAndNamesGiveTheSource)
{
    const PayloadExplosionValues e =
        MakePayloadExplosion(*m_Record, "kWeaponBazooka", kPayloadDetonateBigPush, 1, {0, 0, 0}, {0, 0, 0});
    // Damage and land radius drop to 0.3 of the record (40 to 12, 4 to 1.2), while the push and
    // its radius double.
    EXPECT_FLOAT_EQ(e.GribDamageMagnitude, 12.0f);
    EXPECT_FLOAT_EQ(e.LandDamageRadius, 1.2f);
    EXPECT_EQ(e.ImpulseMagnitude, 20.0f);
    EXPECT_EQ(e.ImpulseRadius, 12.0f);

    struct Case
    {
        const char* Name;
        int32_t Kind;
        int32_t Source;
    };
    // The source depends on the name and the kind together: the land mine gives 3 with clusters
    // and 0 without. A null name is allowed and gives 0.
    const Case cases[] = {{"kWeaponClusterBomb", kPayloadDetonateClusters, 2},
                          {"kWeaponFactory3", kPayloadDetonateNormal, 4},
                          {"kWeaponLandmine", kPayloadDetonateClusters, 3},
                          {"kWeaponLandmine", kPayloadDetonateNormal, 0},
                          {nullptr, kPayloadDetonateNormal, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MakePayloadExplosion(*m_Record, c.Name, c.Kind, 1, {0, 0, 0}, {0, 0, 0}).SourceCode, c.Source)
            << (c.Name != nullptr ? c.Name : "(none)");
}

TEST_F(PayloadExplosionTest, TheBroadcastReachesEveryListener)
{
    BroadcastPayloadExplosion(
        MakePayloadExplosion(*m_Record, "kWeaponBazooka", kPayloadDetonateNormal, 1, {0, 0, 0}, {0, 1, 0}));
    // The listener keeps a pair for each explosion: Grib damage first, then land radius. With a
    // multiplier of 1 both are the record's own values.
    ASSERT_EQ(m_Listener->m_Explosions.size(), 1u);
    EXPECT_EQ(m_Listener->m_Explosions[0].first, 40.0f);
    EXPECT_EQ(m_Listener->m_Explosions[0].second, 4.0f);
}

} // namespace
