// The weapon accessory entity over a resource manager without a display holding the built Grib
// model: which handlers the weapon ids put into the held, hat and pack slots, what each handler
// is given when the weapon changes, the thrown weapon's lob and throw, and the taunts' acting ids.
#include "tests/code/brantle/grib/GribModelResources.h"
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/grib/graphics/ZNGribGraphicEntity.h"
#include "code/brantle/weapons/graphics/WeaponAccessoryEntity.h"

namespace {

using A = WeaponAccessoryEntity;

class WeaponAccessory : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        m_Models = std::make_unique<GribModelResources>(
            std::vector<GribModelResources::Model>{{"RedBullWings", "redbullwings.zef", 47, 8}});
        m_Graphic = ZefPtr<ZNGribGraphicEntity>(
            static_cast<ZNGribGraphicEntity*>(ZNGribGraphicEntity::sClass.CreateInstance()));
        ASSERT_NE(AddTask(m_Graphic.Get()), kNoTask);
        m_Graphic->BindToGrib(0, kNoTask);
        ASSERT_NE(m_Graphic->GetModel(), nullptr);
        m_Graphic->SetActiveGraphic(true);
        m_Accessory = ZefPtr<A>(static_cast<A*>(A::sClass.CreateInstance()));
        ASSERT_NE(AddTask(m_Accessory.Get()), kNoTask);
    }
    void TearDown() override
    {
        m_Kernel.m_Manager->RemoveAllTasks();
        m_Accessory.Reset();
        m_Graphic.Reset();
        m_Models.reset();
        WeaponsFixture::TearDown();
    }
    void Select(int32_t id)
    {
        Grib()->SetWeaponIndex(WeaponNameEnum(id));
        Send("Weapon.ActivateAccessory");
    }
    std::vector<std::string> Deliveries()
    {
        std::vector<std::string> seen;
        for (const A::Delivery& d : m_Accessory->GetDeliveries()) {
            const char* name = nullptr;
            (void)m_Registry->GetMessageName(d.Message, &name); // unnamed ids show as "?"
            seen.push_back(std::string(A::HandlerName(d.Target)) + ": " + (name != nullptr ? name : "?"));
        }
        m_Accessory->ClearDeliveries();
        return seen;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_Time += 20;
            (void)m_Accessory->Update(m_Time); // every frame answers 0
        }
    }

    std::unique_ptr<GribModelResources> m_Models;
    ZefPtr<ZNGribGraphicEntity> m_Graphic;
    ZefPtr<A> m_Accessory;
};

TEST_F(WeaponAccessory, TheBazookaAfterTheJetpackReplacesThePackAndHelmetAndInitialisesTheHeldWeapon)
{
    Select(kUtilityJetpack);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHeld), A::kHandlerNone);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHat), A::kHandlerJetpackHat);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotPack), A::kHandlerJetpackPack);
    (void)Deliveries();
    Select(kWeaponBazooka);
    EXPECT_EQ(Deliveries(),
              (std::vector<std::string>{"jetpack hat: Weapon.ActivateAccessory",
                                        "jetpack pack: Weapon.ActivateAccessory", "generic held: Accessory.Init"}));
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHeld), A::kHandlerGenericHeld);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHat), A::kHandlerNone);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotPack), A::kHandlerNone);
}

TEST_F(WeaponAccessory, TheGirderLeavesEverySlotAsItWas)
{
    Select(kUtilityRedbull);
    (void)Deliveries();
    Select(kUtilityGirder);
    EXPECT_EQ(Deliveries(), (std::vector<std::string>{"generic held: Weapon.ActivateAccessory",
                                                      "wings pack: Weapon.ActivateAccessory"}));
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHeld), A::kHandlerGenericHeld);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotPack), A::kHandlerWingsPack);
    ASSERT_NE(m_Accessory->GetWings(), nullptr);
    EXPECT_FALSE(m_Accessory->GetWings()->IsVisible());
    Send("PackAccessory.Wield");
    EXPECT_TRUE(m_Accessory->GetWings()->IsVisible());
    Send("Grib.CleanUpOnDeactivate");
    EXPECT_EQ(m_Accessory->GetWings(), nullptr);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotPack), A::kHandlerNone);
}

TEST_F(WeaponAccessory, AShortWindUpLobsAndALongOneThrows)
{
    const struct
    {
        int Frames;
        const char* Fire;
    } cases[] = {{25, "LobThrown"}, {35, "FireThrown"}};
    for (const auto& c : cases) {
        Select(kWeaponGrenade);
        ASSERT_EQ(m_Accessory->GetHandler(A::kSlotHeld), A::kHandlerThrownHeld);
        EXPECT_EQ(m_Accessory->GetPoseState(), A::kPoseHeld);
        Frames(1);
        Send("Weapon.PoweringUpStart");
        EXPECT_EQ(m_Accessory->GetPoseState(), A::kPoseWindingUp);
        Frames(c.Frames);
        Send("Weapon.PlayFireAnim");
        EXPECT_EQ(m_Accessory->GetFireAnimName(), XString(c.Fire)) << c.Frames;
        EXPECT_EQ(m_Accessory->GetPoseState(), A::kPoseThrowing);
        EXPECT_EQ(m_Graphic->GetWeaponPose(), 1);
        // The throw plays its clip to the end, then the weapon is stowed.
        Frames(40);
        EXPECT_EQ(m_Accessory->GetPoseState(), A::kPoseStowed);
    }
}

TEST_F(WeaponAccessory, TauntsPostTheirWeaponsActingEventAndIdsBeyondTheTablesHaveNone)
{
    EXPECT_EQ(A::ActingIdOf(kWeaponGrenade), 35);
    EXPECT_EQ(A::ActingIdOf(kWeaponBazooka), 36);
    EXPECT_EQ(A::ActingIdOf(kWeaponAirstrike), 37);
    EXPECT_EQ(A::ActingIdOf(kUtilityNinjaRope), 48);
    EXPECT_EQ(A::ActingIdOf(65), 48);
    for (int slot = 0; slot < A::kSlotCount; ++slot) {
        EXPECT_EQ(A::TableEntry(slot, -1), A::kHandlerNone);
        EXPECT_EQ(A::TableEntry(slot, 65), A::kHandlerNone);
        EXPECT_EQ(A::TableEntry(slot, 1000), A::kHandlerNone);
    }
    Grib()->SetWeaponIndex(WeaponNameEnum(70));
    Send("Weapon.ActivateAccessory");
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHeld), A::kHandlerNone);
}

TEST_F(WeaponAccessory, WithoutAnActiveGribGraphicNothingIsActivated)
{
    m_Graphic->SetActiveGraphic(false);
    Select(kWeaponGrenade);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHeld), A::kHandlerNone);
}

} // namespace
