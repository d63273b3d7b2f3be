// The game's graphical resource tables as the program registers them: the empty node "NULL" that
// models, payload trails and the HUD hang things on is a null resource of the permanent section
// that hands out instances without a file, and the super bomber's counter icon is a bitmap of the
// match's section read from its picture; the lens flares are sprite sets of the game's and the front end's sections;
// the menus' depth-clear quad writes its depth over anything.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/flow/GameResourceTables.h"
#include "code/brantle/land/HeightmapGraphicEntity.h"
#include "engine/resources/descriptors/XBaseResourceDescriptor.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/XSpriteSetDescriptor.h"
#include "engine/resources/instances/XCustomInstance.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/data/sprites/XBillboardSpriteSet.h"
#include "engine/scene/data/sprites/XPlaneAlignedSpriteSet.h"
#include "engine/scene/graph/XInteriorNode.h"

#include <string>
#include <utility>

namespace {

class GameResourceTablesTest : public FlowTest
{
protected:
    XBaseResourceDescriptor* Registered(const char* name)
    {
        return static_cast<XBaseResourceDescriptor*>(Resources()->FindResource(name));
    }
};

TEST_F(GameResourceTablesTest, TheEmptyNodeIsANullResourceThatLoadsWithoutAFile)
{
    ASSERT_EQ(ZNRegisterGameResourceTables(Resources()), S_OK);
    XBaseResourceDescriptor* node = Registered("NULL");
    ASSERT_NE(node, nullptr) << "the name payloads, trails and the HUD look up";
    EXPECT_EQ(node->GetKind(), uint32_t(kResourceKindNull));
    EXPECT_EQ(node->GetSectionId(), 46);
    EXPECT_EQ(node->GetDefaultSceneBin(), 8);
    // Nothing to read: it loads with no file in the folder and then hands out bare transforms.
    ASSERT_EQ(node->Load(), S_OK);
    ASSERT_EQ(node->PostLoad(), S_OK);
    ZefPtr<XGraphicalInstanceCore> first, second;
    ASSERT_EQ(Resources()->CreateInstance("NULL", first.Put(), kDefaultSceneBin, false), S_OK);
    ASSERT_EQ(Resources()->CreateInstance("NULL", second.Put(), kDefaultSceneBin, false), S_OK);
    EXPECT_EQ(first->GetKind(), uint32_t(kResourceKindNull));
    EXPECT_NE(first.Get(), second.Get());
    // The name is matched exactly, as every lookup by name is.
    EXPECT_EQ(Registered("Null"), nullptr);
}

TEST_F(GameResourceTablesTest, TheLandTexturesAndLightGradientsAreBitmapsOfTheMatch)
{
    // The names the material files and the theme's gradient name use.
    ASSERT_EQ(ZNRegisterGameResourceTables(Resources()), S_OK);
    for (const char* name : {"Land.Rock", "Land.Grass", "Land.Soil", "Land.GrassFlowers", "Land.Bedrock", "Land.Ice",
                             "Land.Girder", "Land.Checker", "Test.HeightmapA", "Test.HeightmapB", "LightGradient_C_DAY",
                             "LightGradient_C_DAY_S", "LightGradient_W_NIGHT_S"}) {
        XBaseResourceDescriptor* found = Registered(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->GetKind(), uint32_t(kResourceKindBitmap)) << name;
        EXPECT_EQ(found->GetSectionId(), 47) << name;
    }
}

TEST_F(GameResourceTablesTest, TheHeightmapIsACustomResourceOfThePermanentSectionWhoseInstancesBuildTheTerrain)
{
    ASSERT_EQ(ZNRegisterGameResourceTables(Resources()), S_OK);
    XBaseResourceDescriptor* heightmap = Registered("Heightmap");
    ASSERT_NE(heightmap, nullptr) << "the terrain's drawable";
    EXPECT_EQ(heightmap->GetKind(), uint32_t(kResourceKindCustom));
    EXPECT_EQ(heightmap->GetSectionId(), 46);
    EXPECT_EQ(heightmap->GetDefaultSceneBin(), 5);
    ASSERT_EQ(heightmap->Load(), S_OK);
    ASSERT_EQ(heightmap->PostLoad(), S_OK);
    // Each instance builds the two layers when it is made (the level's textures are known then).
    ZefPtr<XGraphicalInstanceCore> shown;
    ASSERT_EQ(Resources()->CreateInstance("Heightmap", shown.Put(), kDefaultSceneBin, false), S_OK);
    ASSERT_EQ(shown->GetKind(), uint32_t(kResourceKindCustom));
    XNode* node = static_cast<XCustomInstance*>(shown.Get())->GetNode();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass));
    EXPECT_EQ(static_cast<XInteriorNode*>(node)->GetChildCount(), 2u) << "one bin selector per layer";
}

TEST_F(GameResourceTablesTest, TheSkyDomesAreMeshesOfTheirThemesSkySectionOfEveryTimeOfDay)
{
    ASSERT_EQ(ZNRegisterGameResourceTables(Resources()), S_OK);
    // "Land.SkyBoxResource" is "<THEME>.<TIME>Sky"; the section is the theme's sky at that time,
    // whichever theme a level or random land has and whichever time a random time picks.
    const std::pair<const char*, uint32_t> domes[] = {
        {"ARABIAN.DAYSky", 105},       {"BUILDING.DAYSky", 106},     {"CAMELOT.DAYSky", 107},
        {"PREHISTORIC.DAYSky", 108},   {"WILDWEST.DAYSky", 109},     {"ARABIAN.EVENINGSky", 110},
        {"CAMELOT.EVENINGSky", 112},   {"WILDWEST.EVENINGSky", 114}, {"ARABIAN.NIGHTSky", 115},
        {"PREHISTORIC.NIGHTSky", 118}, {"WILDWEST.NIGHTSky", 119}};
    for (const auto& [name, section] : domes) {
        XBaseResourceDescriptor* dome = Registered(name);
        ASSERT_NE(dome, nullptr) << name;
        EXPECT_EQ(dome->GetKind(), uint32_t(kResourceKindMesh)) << name;
        EXPECT_EQ(dome->GetSectionId(), section) << name;
        const std::string text(name);
        const size_t dot = text.find('.');
        EXPECT_EQ(std::string(ZNGetSectionName(section)),
                  "kSection" + text.substr(dot + 1, text.size() - dot - 4) + "_" + text.substr(0, dot) + "Sky");
    }
}

TEST_F(GameResourceTablesTest, TheBombCounterIconIsABitmapOfTheMatchReadFromItsPicture)
{
    ASSERT_EQ(ZNRegisterGameResourceTables(Resources()), S_OK);
    XBaseResourceDescriptor* icon = Registered("HUD.SASBomb");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetKind(), uint32_t(kResourceKindBitmap));
    EXPECT_EQ(icon->GetSectionId(), 47);
    EXPECT_EQ(icon->GetDefaultSceneBin(), 34) << "the counter's scene bin";
    // Without its picture it does not load; with it, it does.
    {
        ErrorReportCapture quiet;
        EXPECT_NE(icon->Load(), S_OK);
    }
    WriteTga("HUD_SASBomb.tga", 32, 32);
    icon->SetLoadFailed(false);
    ASSERT_EQ(icon->Load(), S_OK);
    ASSERT_EQ(icon->PostLoad(), S_OK);
    ZefPtr<XGraphicalInstanceCore> shown;
    ASSERT_EQ(Resources()->CreateInstance("HUD.SASBomb", shown.Put(), 34, false), S_OK);
    EXPECT_EQ(shown->GetKind(), uint32_t(kResourceKindBitmap));
}

// The HUD's weapon panels find their plates, pictures and marker, and the energy label its marks:
// each name is a resource of the match in the scene bin its panel draws it in.
TEST_F(GameResourceTablesTest, TheHudsWeaponPicturesAndEnergyMarksAreResourcesOfTheMatch)
{
    ASSERT_EQ(ZNRegisterGameResourceTables(Resources()), S_OK);
    const struct
    {
        const char* Name;
        uint32_t Kind;
        int Bin; // -1: the model's own
    } kHud[] = {
        {"HUD.GribInfoBack", kResourceKindBitmap, 31},     {"HUD.WeaponIcon", kResourceKindBitmap, 33},
        {"HUD.Melee.Hit", kResourceKindBitmap, 32},        {"HUD.SecondWeapon.Back", kResourceKindBitmap, 34},
        {"HUD.SecondWeaponIcon", kResourceKindBitmap, 35}, {"HUD.Armour", kResourceKindMesh, -1},
        {"HUD.ArmourBlimp", kResourceKindMesh, -1},        {"HUD.Vital", kResourceKindMesh, -1},
        {"HUD.VitalBlimp", kResourceKindMesh, -1},         {"HUD.Vampire", kResourceKindMesh, -1},
        {"HUD.VampireBlimp", kResourceKindMesh, -1},
    };
    for (const auto& hud : kHud) {
        XBaseResourceDescriptor* found = Registered(hud.Name);
        ASSERT_NE(found, nullptr) << hud.Name;
        EXPECT_EQ(found->GetKind(), hud.Kind) << hud.Name;
        EXPECT_EQ(found->GetSectionId(), 47) << hud.Name;
        if (hud.Bin >= 0)
            EXPECT_EQ(found->GetDefaultSceneBin(), hud.Bin) << hud.Name;
    }
}

// The chat's telephone shows in the lobbies and in the match alike, and blinks between two frames.
TEST_F(GameResourceTablesTest, TheChatTelephoneIsATwoFrameBitmapOfTheWholeRun)
{
    ASSERT_EQ(ZNRegisterGameResourceTables(Resources()), S_OK);
    XBaseResourceDescriptor* phone = Registered("Chat.Indicator.Bitmap");
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->GetKind(), uint32_t(kResourceKindBitmap));
    EXPECT_EQ(phone->GetSectionId(), 46) << "the section that stays for the whole run";
    WriteTga("Chat_Indicator.tga", 64, 32);
    ASSERT_EQ(phone->Load(), S_OK);
    ASSERT_EQ(phone->PostLoad(), S_OK);
    auto* bitmap = static_cast<XBitmapDescriptor*>(phone);
    EXPECT_EQ(bitmap->GetFrameCount(), 2u);
    EXPECT_EQ(bitmap->GetSpriteWidth(), 32);
    EXPECT_EQ(bitmap->GetSpriteHeight(), 32);
}

// The menus' depth-clear quad: a plain picture of the whole run that writes its depth, and only
// its depth, wherever it is drawn, whatever was drawn there before.
TEST_F(GameResourceTablesTest, TheMenusDepthClearQuadIsABitmapThatWritesItsDepth)
{
    ASSERT_EQ(ZNRegisterGameResourceTables(Resources()), S_OK);
    XBaseResourceDescriptor* quad = Registered("ZNFE.ZBuffer");
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->GetKind(), uint32_t(kResourceKindBitmap));
    EXPECT_EQ(quad->GetSectionId(), 46) << "the pause menu uses it too";
    const uint16_t flags = static_cast<XBitmapDescriptor*>(quad)->GetFlags();
    EXPECT_NE(flags & kBitmapDepthWrites, 0);
    EXPECT_NE(flags & kBitmapDepthOnly, 0) << "it leaves the picture alone";
    EXPECT_EQ(flags & kBitmapDepthTest, 0) << "drawn over any depth";
    WriteTga("HUD_Bar.tga", 16, 16);
    ASSERT_EQ(quad->Load(), S_OK);
    ASSERT_EQ(quad->PostLoad(), S_OK);
    ZefPtr<XGraphicalInstanceCore> shown;
    ASSERT_EQ(Resources()->CreateInstance("ZNFE.ZBuffer", shown.Put(), 30, false), S_OK);
}

// The ninja rope's trail finds its texture under this name.
TEST_F(GameResourceTablesTest, TheRopeTrailIsAPictureOfTheMatch)
{
    ASSERT_EQ(ZNRegisterGameResourceTables(Resources()), S_OK);
    XBaseResourceDescriptor* rope = Registered("Weapon.Trail");
    ASSERT_NE(rope, nullptr);
    EXPECT_EQ(rope->GetKind(), uint32_t(kResourceKindBitmap));
    EXPECT_EQ(rope->GetSectionId(), 47);
    WriteTga("RopeTrail.tga", 64, 16);
    ASSERT_EQ(rope->Load(), S_OK);
    ASSERT_EQ(rope->PostLoad(), S_OK);
    ZefPtr<XGraphicalInstanceCore> shown;
    ASSERT_EQ(Resources()->CreateInstance("Weapon.Trail", shown.Put(), 255, false), S_OK);
    EXPECT_EQ(shown->GetKind(), uint32_t(kResourceKindBitmap));
}

// Particles and weather are seen from every heading: the puffs (snow's flakes among them) face the
// camera by themselves, and rain's streaks lie in a plane the rain turns to face it. The white
// strand of the tracers and rocket trails is a picture of its own.
TEST_F(GameResourceTablesTest, TheParticleSpritesFaceTheCameraAndTheWhiteStrandIsAPicture)
{
    ASSERT_EQ(ZNRegisterGameResourceTables(Resources()), S_OK);
    WriteTga("ParticlePuff.tga", 64, 64);
    WriteTga("TrailSprite_W.tga", 64, 16);
    for (const char* name : {"Particle.Puff", "Particle.RainStreak", "Particle.TrailSprite_W"}) {
        XBaseResourceDescriptor* found = Registered(name);
        ASSERT_NE(found, nullptr) << name;
        ASSERT_EQ(found->Load(), S_OK) << name;
        ASSERT_EQ(found->PostLoad(), S_OK) << name;
    }
    ZefPtr<XGraphicalInstanceCore> puff;
    ASSERT_EQ(Resources()->CreateInstance("Particle.Puff", puff.Put(), 255, false), S_OK);
    ASSERT_EQ(puff->GetKind(), uint32_t(kResourceKindSpriteSet));
    XSpriteSet* flakes = static_cast<XSpriteSetInstance*>(puff.Get())->GetSprites();
    ASSERT_NE(flakes, nullptr);
    EXPECT_TRUE(flakes->GetClass()->IsDerivedFrom(&XBillboardSpriteSet::sClass));
    ZefPtr<XGraphicalInstanceCore> streak;
    ASSERT_EQ(Resources()->CreateInstance("Particle.RainStreak", streak.Put(), 255, false), S_OK);
    ASSERT_EQ(streak->GetKind(), uint32_t(kResourceKindSpriteSet));
    auto* rain = static_cast<XSpriteSetInstance*>(streak.Get());
    EXPECT_TRUE(rain->GetSprites()->GetClass()->IsDerivedFrom(&XPlaneAlignedSpriteSet::sClass));
    EXPECT_EQ(rain->SetPlaneAxes(XVector3{0.0f, 0.0f, 1.0f}, XVector3{0.0f, 1.0f, 0.0f}), S_OK);
    XBaseResourceDescriptor* strand = Registered("Particle.TrailSprite_W");
    EXPECT_EQ(strand->GetKind(), uint32_t(kResourceKindBitmap));
    EXPECT_EQ(strand->GetSectionId(), 47) << "the match's, like the rope's strand";
    ZefPtr<XGraphicalInstanceCore> shown;
    ASSERT_EQ(Resources()->CreateInstance("Particle.TrailSprite_W", shown.Put(), 255, false), S_OK);
}

// The flare's colours fade toward black as it dims: only added to the picture do they fade out
// instead of darkening the sky.
TEST_F(GameResourceTablesTest, TheLensFlaresAreAddedSpriteSetsOfTheGameAndTheFrontEndReadFromTheirPicture)
{
    ASSERT_EQ(ZNRegisterGameResourceTables(Resources()), S_OK);
    WriteTga("LensFlares.tga", 256, 256);
    const std::pair<const char*, uint32_t> rows[] = {{"Lens.Flares", 5}, {"FE.Lens.Flares", 2}};
    for (const auto& [name, section] : rows) {
        XBaseResourceDescriptor* flares = Registered(name);
        ASSERT_NE(flares, nullptr) << name;
        EXPECT_EQ(flares->GetKind(), uint32_t(kResourceKindSpriteSet)) << name;
        EXPECT_EQ(flares->GetSectionId(), section) << name;
        EXPECT_EQ(flares->GetDefaultSceneBin(), 19) << name;
        EXPECT_TRUE(static_cast<XSpriteSetDescriptor*>(flares)->GetAdditiveBlending()) << name;
        ASSERT_EQ(flares->Load(), S_OK) << name;
        ASSERT_EQ(flares->PostLoad(), S_OK) << name;
        ZefPtr<XGraphicalInstanceCore> shown;
        ASSERT_EQ(Resources()->CreateInstance(name, shown.Put(), kDefaultSceneBin, false), S_OK) << name;
        EXPECT_EQ(shown->GetKind(), uint32_t(kResourceKindSpriteSet)) << name;
    }
}

} // namespace
