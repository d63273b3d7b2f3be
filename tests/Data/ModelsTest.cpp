// The built models: every model of the manifest loads as a mesh resource the way the game
// registers its meshes, with the clips and nodes the manifest gives; the Grib has every clip,
// rig channel, locator and the "Blend" node the game looks up by name; the clips whose lengths
// the match logic relies on have them; and every model and clip a weapon record names exists.
#include "tests/Data/GribModelNames.h"
#include "tests/engine/resources/GraphicalResourceTestSupport.h"

#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/data/weapons/FlyingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/MeleeWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/render/resources/XResourceManager.h"
#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/data/shaders/XShader.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XShape.h"
#include "tools/zefmodel/ModelManifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Built output, with the Objects, Tweak and Language folders beneath it, while the manifest below
// comes from the source tree. A test that reads both compares what was built with what was asked
// for, so a stale build shows up as a failure.
const fs::path kModelsBuilt = ZEF_DATA_DIR;
const fs::path kManifest = fs::path(ZEF_SOURCE_DIR) / "Data" / "Models" / "Models.txt";

// Reads the whole file in one go and parses it. The check is an EXPECT because gtest's ASSERT
// macros need a function returning void, so after a failure the vector still goes back to the
// caller, and SetUp has to test it for being empty.
std::vector<ModelSpec> Manifest()
{
    std::ifstream in(kManifest, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<ModelSpec> models;
    std::string error;
    EXPECT_TRUE(ReadModelManifest(text, &models, &error)) << error;
    return models;
}

// Returns a pointer into the vector passed in, good only while that vector lives and is not
// resized. The first model of that name wins, and an unknown name gives null.
const ModelSpec* Find(const std::vector<ModelSpec>& models, const std::string& name)
{
    for (const ModelSpec& model : models)
        if (model.Name == name)
            return &model;
    return nullptr;
}

// The lowest and highest heights of a model's parts, in the model's own space (node places
// added up its parents; the models these tests read scale none of those nodes).
std::pair<float, float> PartHeights(const ModelSpec& model)
{
    // Takes the name by value because the walk overwrites it with each parent's name. A node at
    // height 2 under a root node at height 5 gives 2 + 5 = 7. An empty parent name ends the walk.
    auto nodeY = [&](std::string name) {
        float y = 0.0f;
        // The limit of 64 steps ends the walk even if the parents of a manifest form a ring.
        for (int depth = 0; !name.empty() && depth < 64; ++depth) {
            const ModelNode* found = nullptr;
            for (const ModelNode& node : model.Nodes)
                if (node.Name == name)
                    found = &node;
            // A name that no node carries ends the walk with the sum so far, so a part tied to an
            // unknown node is measured from height 0.
            if (found == nullptr)
                break;
            y += found->Position[1];
            name = found->Parent;
        }
        return y;
    };
    // The limits start the wrong way round so that the first part replaces both. A model without
    // parts returns them unchanged, and then both height checks of the caller fail instead of
    // passing by chance.
    float low = 1.0e9f, high = -1.0e9f;
    for (const ModelPart& part : model.Parts) {
        // The centre is relative to the part's node, and the size is the full extent, hence the
        // halves below. A node at height 7 with a part centred at 1 and 4 high spans 6 to 10.
        const float centre = nodeY(part.Node) + part.Centre[1];
        low = std::min(low, centre - part.Size[1] / 2.0f);
        high = std::max(high, centre + part.Size[1] / 2.0f);
    }
    return {low, high};
}

// Logic durations are clip lengths in seconds x 1000, truncated, in single precision.
uint32_t LogicMilliseconds(float seconds)
{
    // The cast drops the fraction: 2.25 s gives 2250, and 0.0019 s gives 1, not 2. Rounding here
    // would let a clip pass that comes out one millisecond short by this reckoning.
    return uint32_t(seconds * 1000.0f);
}

// Clips whose lengths the match logic assumes or takes over (name, model, milliseconds).
struct FixedClip
{
    const char* Model;
    const char* Clip;
    // The expected value after LogicMilliseconds, so it is compared as a whole number and needs no
    // tolerance.
    uint32_t Milliseconds;
};
// Each row ties a clip of one model to its length: a bombrun_start of 4.0 s must give 4000.
// Changing a clip's length in the manifest means changing its row here, and the logic that counts
// on it.
const FixedClip kFixedClips[] = {
    {"AlienAbduction", "AbductStart", 8333},      {"AlienAbduction", "AbductFail", 9833},
    {"AlienAbduction", "AbductViolate", 4665},    {"AlienAbduction", "AbductOpenDoors", 2250},
    {"AlienAbduction", "AbductCloseBeam", 2289},  {"AlienAbduction", "AbductEnd", 3250},
    {"BomberHelicopter", "bombrun_start", 4000},  {"BomberHelicopter", "bombrun_start2", 4000},
    {"BomberHelicopter", "bombrun_start3", 4000}, {"BomberHelicopter", "bombrun_start4", 4000},
    {"BomberHelicopter", "bombrun_end", 6250},    {"BomberHelicopter", "bombrun_end2", 6250},
    {"BomberHelicopter", "bombrun_end3", 6250},   {"BomberHelicopter", "bombrun_end4", 6250},
    {"BomberHelicopter", "bombrun_end6", 6250},   {"SuperAirstrike", "bombrun_start", 4000},
    {"SuperAirstrike", "bombrun_end6", 6250},
};

// Clips and locators other models are asked for by name.
struct Named
{
    // The model's name as the manifest gives it, which is also the name it is registered under.
    const char* Model;
    // A clip name in kObjectClips, a node name in kObjectNodes. The table decides which lookup the
    // pair goes through.
    const char* Name;
};
// Clips belong to one mesh, so a name such as "Idle" is listed once for each model that needs it.
// Finding it in the SentryGun says nothing about BubbleTrouble.
const Named kObjectClips[] = {
    {"SentryGun", "DeploySentrygun"},
    {"SentryGun", "Hit"},
    {"SentryGun", "Hit_Success"},
    {"SentryGun", "AimSentrygunUD"},
    {"SentryGun", "AimSentrygunLR"},
    {"SentryGun", "Idle"},
    {"SentryGun", "Reset"},
    {"SentryGun", "Death"},
    {"SentryGun", "Shoot"},
    {"SentryGun", "ShootStart"},
    {"SentryGun", "ShootEnd"},
    {"SentryGun", "Red"},
    {"SentryGun.Weapon", "Yellow"},
    {"MineFactory", "MineFactoryStart"},
    {"MineFactory", "MineFactoryFireStart"},
    {"MineFactory", "MineFactoryFireEnd"},
    {"Telepad", "On"},
    {"BubbleTrouble", "Idle"},
    {"BubbleTrouble.Bubble", "ZNM_Create"},
    {"BubbleTrouble.Bubble", "ZNM_Bobbing"},
    {"BubbleTrouble.Bubble", "ZNM_HitBounce"},
    {"AlienAbduction", "AbductLoop"},
    {"AlienAbduction", "AbductLoop2"},
    {"AlienAbduction", "BeamUpLoop"},
    {"AbductionWarpGate", "ZNM_DefSource"},
    {"SuperAirstrike", "OpenDoorsSource"},
    {"SuperBomber.Cursor.Mesh", "Aimer_Loop"},
    {"SuperBomber.Cursor.Mesh", "Aimer_Fire"},
    {"Weapon.FPSCursor.Mesh", "Aimer_Intro"},
    {"Weapon.FPSCursor.Mesh", "Aimer_Loop"},
    // The target cursors' clips.
    {"Airstrike.Cursor.Mesh", "Airstrike_Intro"},
    {"Airstrike.Cursor.Mesh", "Cursor_Loop"},
    {"Airstrike.Cursor.Mesh", "Cursor_Error"},
    {"Airstrike.Cursor.Mesh", "Dots_Loop"},
    {"Targeting.Cursor.Mesh", "Target_Intro"},
    {"Targeting.Cursor.Mesh", "Target_Loop"},
    {"Targeting.Cursor.Mesh", "Target_Error"},
    {"Homing.Cursor.Mesh", "Intro_Inner"},
    {"Homing.Cursor.Mesh", "Loop_Inner"},
    {"Homing.Cursor.SquareMesh", "Intro_Outer"},
    {"Homing.Cursor.SquareMesh", "Loop_Outer"},
    {"Homing.Cursor.SquareMesh", "Error_Outer"},
    {"Homing.Cursor.SquareMesh", "Lock_Outer"},
    {"Sniper.Cursor.Mesh", "In_Sniper"},
    {"Grib.Chute", "Base"},
    {"Grib.Chute", "ParachuteLR"},
    {"Grib.Chute", "ParachuteWobble"},
    {"Grib.Chute", "FireParachute"},
    {"Jetpack", "JetpackRotLR"},
    {"Starburst", "FireStarburst"},
    {"RedBullWings", "FlyRedBull"},
    {"Crate.Weapon", "Create"},
    {"Crate.Health", "Bounce"},
    {"Crate.Chute", "Open"},
    {"Crate.Chute", "Fall"},
    {"Crate.Chute", "Close"},
    {"OilDrum", "Bounce"},
    {"Grave.Cross", "Go"},
    {"BuffaloOfLies", "Fly"},
    {"BuffaloOfLies", "Spiral"},
    {"PoisonArrow.Weapon", "Windup"},
    {"PoisonArrow.Weapon", "FireBow"},
    {"PoisonArrow.Weapon", "DrawBow"},
    {"Flood.Weapon", "DrawFlood"},
};
// These are looked up in the loaded mesh's geometry graph, not in the manifest, so a node that was
// dropped while the mesh was built or loaded is caught as well.
const Named kObjectNodes[] = {
    {"BomberHelicopter", "rear_rotor"},
    {"BomberHelicopter", "top_rotor"},
    {"BomberHelicopter", "Chopper"},
    {"BomberHelicopter", "trail1"},
    {"BomberHelicopter", "trail2"},
    {"BomberHelicopter", "perspShape"},
    {"SuperAirstrike", "rear_rotor"},
    {"SuperAirstrike", "perspShape"},
    {"AlienAbduction", "CreatePoint"},
    {"AlienAbduction", "beam"},
    {"AlienAbduction", "perspShape"},
    {"Telepad", "emitter"},
    {"BubbleTrouble", "bubble"},
    {"SentryGun", "effect"},
    {"SentryGun", "Smoke1"},
    {"SentryGun", "Smoke2"},
    {"Jetpack", "JetLeft"},
    {"Jetpack", "JetRight"},
    {"Starburst", "locator1"},
    {"Grib.Chute", "Smoke"},
    {"Crate.Weapon", "Parachute"},
    {"Bazooka.Weapon", "Payload_Spawn"},
    {"MineFactory", "Payload_Spawn"},
    {"Weapon.FPSCursor.Mesh", "Aimer_Inner"},
    {"Weapon.FPSCursor.Mesh", "Aimer_Outer"},
    // Where the target cursors hang their pictures.
    {"Airstrike.Cursor.Mesh", "Aimer_Null"},
    {"Airstrike.Cursor.Mesh", "Dot_Null_01"},
    {"Airstrike.Cursor.Mesh", "Dot_Null_02"},
    {"Airstrike.Cursor.Mesh", "Dot_Null_03"},
    {"Airstrike.Cursor.Mesh", "Dot_Null_04"},
    {"Airstrike.Cursor.Mesh", "Dot_Null_05"},
    {"Targeting.Cursor.Mesh", "Target"},
    {"Targeting.Cursor.Mesh", "Target_Shadow"},
    {"Homing.Cursor.SquareMesh", "locator1"},
    {"Homing.Cursor.SquareMesh", "locator2"},
    {"Homing.Cursor.SquareMesh", "locator3"},
    {"Homing.Cursor.SquareMesh", "locator4"},
};
// Models the game creates by name.
const char* const kObjectModels[] = {
    "KQ.Grib",      "Test.Shadow",   "Random.Root",   "NinjaRope.Hook",  "NinjaRope.Rope",  "Laser.Beam",
    "RedBullWings", "Parachute.Hat", "JetpackHat",    "Rocket.Flames",   "HUD.Armour",      "Girder",
    "Landmine",     "LandmineLow",   "Fatkins.Food1", "Fatkins.Food2",   "Fatkins.Food3",   "Crate.Utility",
    "Crate.Target", "Crate.Mystery", "Statue",        "Trigger.Ball",    "Blob_1",          "Blob_6",
    "DirtBall",     "Grave.Arabian", "Grave.Brown",   "HUD.WindPointer", "HUD.WindBacking",
};

// gtest makes a new fixture for each test, so each one registers and loads the full manifest again
// and can create instances or play clips without affecting the next. Tests reach the loaded meshes
// through Mesh, HasClip, HasNode and HasShapeDrawnWith, and the manifest's own records through
// Find on m_Models.
class Models : public grmtest::GrmTest
{
protected:
    // The order matters: set the instance limit, initialise the manager, publish the Objects
    // storage, register the rows, then load the sections. Loading needs both the rows and the
    // storage in place. A fatal failure here makes gtest skip the test body.
    void SetUp() override
    {
        GrmTest::SetUp();
        m_Models = Manifest();
        // Manifest only records a parse failure and carries on. This stops the set-up before an
        // empty list is registered, which would leave the loops over the models with nothing to
        // check.
        ASSERT_FALSE(m_Models.empty());
        // Set before Initialise. The tests here hold at most two mesh instances at a time, so 8
        // leaves room.
        ASSERT_EQ(Grm->SetMaxInstances(kResourceKindMesh, 8), S_OK);
        ASSERT_EQ(Grm->Initialise(nullptr), S_OK);
        // The game finds its mesh files by their bare names in the mounted "Objects" folder.
        m_Previous = ZefGetDefaultStorage();
        // The storage in use has been saved above, before it is replaced, because TearDown and the
        // tests that load a data bank publish it again.
        EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
        // A path ending in "Objects" has no separator at its end, so one is added for the bare
        // file names to follow.
        m_Storage = ZefPtr<XFileStorage>(XFileStorage::Create(((kModelsBuilt / "Objects").string() + "/").c_str()));
        // The default storage is published as a plain pointer. The reference in m_Storage keeps
        // the object alive for as long as it can be the default.
        ZefPublishDefaultStorage(m_Storage.Get());
        // The rows hold c_str() pointers into m_Models, so from here on that vector and its
        // strings must not be changed. Each row is flagged as lit, whatever the model's own Lit
        // setting, and only tinted models also get the flag for a colour per instance.
        for (const ModelSpec& model : m_Models)
            m_Rows.push_back(
                {model.Name.c_str(), SectionId(model.Section), SceneBinIndex(model.Bin), model.File.c_str(),
                 uint16_t(XMeshResource::kFlagLit | (model.Tinted ? XMeshResource::kFlagInstanceColour : 0)), nullptr});
        ASSERT_EQ(Grm->RegisterMeshFileResources(m_Rows.data(), uint32_t(m_Rows.size())), S_OK);
        // Many models can share a section. Collecting the numbers in a set loads each section
        // once, in rising order.
        std::set<uint32_t> sections;
        for (const ModelSpec& model : m_Models)
            sections.insert(model.Section);
        for (uint32_t section : sections)
            ASSERT_EQ(Grm->LoadSection(SectionId(section)), S_OK) << section;
    }
    void TearDown() override
    {
        // The resource manager of the base fixture is torn down first, while the Objects storage
        // is still the default. The file resources are purged next, and the old storage comes back
        // last.
        GrmTest::TearDown();
        // There may be no file resource manager at this point, in which case there is nothing to
        // purge.
        if (XResourceManager* files = ZefGetResourceManager()) {
            EXPECT_TRUE(ZefSucceeded(files->Purge(true)));
        }
        EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
        // m_Storage itself is released later, when the fixture is destroyed. By then it is no
        // longer the default, so the published pointer does not outlast its object.
        ZefPublishDefaultStorage(m_Previous);
    }
    // Null passes through both casts, so callers have to check the result. The casts do not check
    // the type: the name must be that of a mesh, which holds for the rows SetUp registers.
    XMeshDescriptor* Mesh(const std::string& name)
    {
        return static_cast<XMeshDescriptor*>(static_cast<XBaseResourceDescriptor*>(Grm->FindResource(name.c_str())));
    }
    // Asks for the clip's length only to learn whether the clip exists, and drops the number. A
    // model that is not found counts as a missing clip, so a wrong model name fails the test
    // instead of crashing it.
    bool HasClip(const std::string& model, const std::string& clip)
    {
        float seconds = 0;
        XMeshDescriptor* mesh = Mesh(model);
        return mesh != nullptr && ZefSucceeded(mesh->GetAnimLength(clip.c_str(), &seconds));
    }
    // A shape drawn with the named shader hangs directly under the node.
    bool HasShapeDrawnWith(const std::string& model, const char* node, const char* shader)
    {
        XMeshDescriptor* mesh = Mesh(model);
        // A missing mesh, a mesh without a graph, a missing node and a node that cannot have
        // children all end up as a null group, and the loop below then does not run.
        auto* group = mesh == nullptr || mesh->GetGeometryGraph() == nullptr
                          ? nullptr
                          : dynamic_cast<XInteriorNode*>(XSearchAction::FindNode(mesh->GetGeometryGraph(), node));
        // Looks at direct children only. A shape deeper down does not count, and neither does one
        // whose shader is of another class or has a name that differs in any character.
        for (uint32_t i = 0; group != nullptr && i < group->GetChildCount(); ++i)
            if (auto* shape = dynamic_cast<XShape*>(group->GetChild(i)))
                if (auto* drawn = dynamic_cast<XShader*>(shape->m_Shader); drawn && drawn->m_Name == shader)
                    return true;
        return false;
    }
    // Accepts a node of any type at any place the search reaches, whereas HasShapeDrawnWith needs
    // an interior node with the right shape beneath it.
    bool HasNode(const std::string& model, const std::string& node)
    {
        XMeshDescriptor* mesh = Mesh(model);
        return mesh != nullptr && mesh->GetGeometryGraph() != nullptr &&
               XSearchAction::FindNode(mesh->GetGeometryGraph(), node.c_str()) != nullptr;
    }

    // Declared before m_Rows, whose pointers lead into these strings. Members are destroyed in
    // reverse order, so the rows go first.
    std::vector<ModelSpec> m_Models;
    std::vector<ZefMeshFileResourceRow> m_Rows;
    // The storage of the built Objects folder. Tests that load a bank swap it out for m_Previous
    // and publish it again afterwards.
    ZefPtr<XFileStorage> m_Storage;
    XStorage* m_Previous = nullptr; // the files by their given paths, for the banks
};

TEST_F(Models, EveryModelLoadsWithItsClipsAndNodes)
{
    for (const ModelSpec& model : m_Models) {
        XMeshDescriptor* mesh = Mesh(model.Name);
        // These three are ASSERTs because the checks below call through the mesh and its graph.
        // The first model that fails ends the test, while a wrong clip or node is reported and the
        // loop goes on.
        ASSERT_NE(mesh, nullptr) << model.Name;
        ASSERT_TRUE(mesh->IsLoaded()) << model.Name;
        ASSERT_NE(mesh->GetGeometryGraph(), nullptr) << model.Name;
        for (const ModelClip& clip : model.Clips) {
            // Starts at -1 so that a length the call did not write shows up as a mismatch below.
            float seconds = -1;
            EXPECT_EQ(mesh->GetAnimLength(clip.Name.c_str(), &seconds), S_OK) << model.Name << " " << clip.Name;
            // An exact comparison of floats: the length has to come through the build and the load
            // unchanged, not merely close.
            EXPECT_EQ(seconds, clip.Seconds) << model.Name << " " << clip.Name;
        }
        for (const ModelNode& node : model.Nodes)
            EXPECT_TRUE(HasNode(model.Name, node.Name)) << model.Name << " " << node.Name;
    }
}

TEST_F(Models, TheHudsTintedModelsTakeTheColourTheGameGivesEachInstance)
{
    // Two instances of the same mesh are given different colours, red and blue, and both are set
    // before either is read. If they shared one colour, the second call would overwrite the first
    // and the red check would find 0.
    for (const char* name : {"HUD.Flag", "HUD.GribSelect"}) {
        const ModelSpec* model = Find(m_Models, name);
        ASSERT_NE(model, nullptr) << name;
        // Tinted is what makes SetUp register the model with the flag for a colour per instance,
        // which the SetConstantColor calls below depend on.
        EXPECT_TRUE(model->Tinted && model->Overlay) << name;
        EXPECT_FALSE(model->Parts.empty()) << name << " shows nothing";
        grmtest::InstancePtr first = Create(name), second = Create(name);
        ASSERT_TRUE(first != nullptr && second != nullptr) << name;
        auto* a = static_cast<XMeshInstance*>(first.Get());
        auto* b = static_cast<XMeshInstance*>(second.Get());
        ASSERT_EQ(a->SetConstantColor(1.0f, 0.0f, 0.0f, 1.0f), S_OK) << name;
        ASSERT_EQ(b->SetConstantColor(0.0f, 0.0f, 1.0f, 1.0f), S_OK) << name;
        ASSERT_TRUE(a->GetConstantColourSet() != nullptr && b->GetConstantColourSet() != nullptr) << name;
        EXPECT_EQ(a->GetConstantColourSet()->m_Color.r, 1.0f) << name; // each line keeps its own
        EXPECT_EQ(b->GetConstantColourSet()->m_Color.b, 1.0f) << name;
    }
    // Untinted models keep their parts' colours.
    grmtest::InstancePtr armour = Create("HUD.Armour");
    ASSERT_NE(armour, nullptr);
    // Without the per-instance flag the call must be refused with E_FAIL. Success here would mean
    // that a caller could recolour a model meant to keep its own colours.
    EXPECT_EQ(static_cast<XMeshInstance*>(armour.Get())->SetConstantColor(1.0f, 0.0f, 0.0f, 1.0f), E_FAIL);
}

// Works on an instance because clips are looked up by index there. The channels at the end hold
// poses rather than movement: the time picks the angle, so -pi/2 is at 0 s, straight ahead at 1 s,
// pi/4 at 1.5 s and pi/2 at 2 s. A channel of another length could not hold that whole range.
TEST_F(Models, TheGribHasEveryClipLocatorAndTheBlendNodeTheGameLooksUp)
{
    grmtest::InstancePtr instance = Create("KQ.Grib");
    ASSERT_NE(instance, nullptr);
    auto* grib = static_cast<XMeshInstance*>(instance.Get());
    // Goes from name to index and from index to length, so both steps are covered. The length must
    // be above zero, since a clip that exists but lasts no time would otherwise pass.
    for (const char* clip : kGribClips) {
        uint32_t index = 0;
        EXPECT_EQ(grib->FindAnim(clip, &index), S_OK) << clip;
        EXPECT_GT(grib->GetAnimLengthByIndex(index), 0.0f) << clip;
    }
    for (const char* node : kGribNodes)
        EXPECT_TRUE(HasNode("KQ.Grib", node)) << node;
    // The rig poses rotation channels at 1 + angle / (pi / 2): they run from 0 to 2 seconds.
    for (const char* channel : {"HeadRotX", "HeadRotY", "Eyes_UD", "Eyes_LR", "TailAngle", "FPX"})
        EXPECT_EQ(grib->GetAnimLength(channel), 2.0f) << channel;
}

TEST_F(Models, ClipsTheLogicTimesHaveTheirLengths)
{
    for (const FixedClip& fixed : kFixedClips) {
        float seconds = 0;
        XMeshDescriptor* mesh = Mesh(fixed.Model);
        ASSERT_NE(mesh, nullptr) << fixed.Model;
        ASSERT_EQ(mesh->GetAnimLength(fixed.Clip, &seconds), S_OK) << fixed.Model << " " << fixed.Clip;
        // Compares milliseconds, not seconds, so a clip passes when the logic would count the same
        // time, even if its float length differs a little from the written one.
        EXPECT_EQ(LogicMilliseconds(seconds), fixed.Milliseconds) << fixed.Model << " " << fixed.Clip;
    }
}

// The three tables are checked in different ways: models against the manifest, clips and nodes
// against the loaded meshes. That a listed model also loads is left to
// EveryModelLoadsWithItsClipsAndNodes.
TEST_F(Models, TheObjectsHaveTheClipsAndLocatorsTheGameAsksFor)
{
    for (const char* model : kObjectModels)
        EXPECT_NE(Find(m_Models, model), nullptr) << model;
    for (const Named& clip : kObjectClips)
        EXPECT_TRUE(HasClip(clip.Model, clip.Name)) << clip.Model << " " << clip.Name;
    for (const Named& node : kObjectNodes)
        EXPECT_TRUE(HasNode(node.Model, node.Name)) << node.Model << " " << node.Name;
    // The model name is put together from the prefix and the kind, so "Cross" asks for
    // "Grave.Cross". All sixteen stones must have the same clip, "Go". A new kind of gravestone
    // needs its entry here.
    for (const char* grave : {"Arabian", "Building", "Camelot", "Cross", "Prehistoric", "Pyramid", "Space", "Temple",
                              "WildWest", "Grib", "Bulb", "Obelisk", "Marble", "SkullnBones", "Eye", "Brown"})
        EXPECT_TRUE(HasClip(std::string("Grave.") + grave, "Go")) << grave;
}

// The trophy room: the cabinet grows in and out and has a place for each award; each trophy has
// its focus clips.
TEST_F(Models, TheTrophyRoomHasItsClipsAndAPlaceForEachAward)
{
    // The cabinet and the trophies are checked by name in the loaded meshes, so a clip renamed in
    // the manifest alone fails here.
    EXPECT_TRUE(HasClip("ZN.Mesh.Cabinet", "Intro"));
    EXPECT_TRUE(HasClip("ZN.Mesh.Cabinet", "Outro"));
    // The places count from 1 and have no leading zero: locator1 up to locator15. One missing
    // number is reported by itself and the others are still checked.
    for (int award = 1; award <= 15; ++award)
        EXPECT_TRUE(HasNode("ZN.Mesh.Cabinet", "locator" + std::to_string(award))) << award;
    for (const char* cup : {"ZN.Mesh.Trophy1", "ZN.Mesh.Trophy2", "ZN.Mesh.Trophy3"})
        for (const char* clip : {"Cup_ON", "Cup_OFF"})
            EXPECT_TRUE(HasClip(cup, clip)) << cup << " " << clip;
    for (const char* clip : {"Question_On", "Question_Off"})
        EXPECT_TRUE(HasClip("ZN.Mesh.NoTrophy", clip)) << clip;
}

// The match keeps these objects' places where they stand on the land (a Grib's feet, the foot of
// an oil drum), so their models stand on their origin, neither sunk into the land nor floating.
TEST_F(Models, ObjectsPlacedByTheirFootStandOnTheirOrigin)
{
    // Reads the manifest's parts, not the built mesh, so a failure points to the numbers in
    // Models.txt.
    for (const char* name : {"OilDrum", "KQ.Grib"}) {
        const ModelSpec* model = Find(m_Models, name);
        ASSERT_NE(model, nullptr) << name;
        const auto [low, high] = PartHeights(*model);
        // Allows a hundredth of a unit for the error that builds up when node heights are added in
        // floats.
        EXPECT_NEAR(low, 0.0f, 0.01f) << name;
        // Makes sure there is a body above the foot. A low end of 0 alone would also fit a model
        // that is flat on the ground.
        EXPECT_GT(high, 10.0f) << name;
    }
}

// Checks the clips twice over: in the built mesh that they exist, and in the manifest that they
// scale the right node along the right axis between the right sizes. At the end one of them is
// played on an instance.
TEST_F(Models, TheFrontEndsDivideComesInAndGoesOutEitherWay)
{
    const ModelSpec* divide = Find(m_Models, "ZN.Mesh.BlueDivide");
    ASSERT_NE(divide, nullptr);
    EXPECT_TRUE(divide->Lit) << "lit by the front end's mesh light";
    EXPECT_EQ(divide->Section, 2u) << "the front end's section";
    EXPECT_EQ(divide->Bin, 31u) << "between the two depth-clear quads";
    // Each way in brings its node from out of sight (the rest scale 3) to 1, its way out back.
    const struct
    {
        const char* Clip;
        const char* Node;
        // Index into the node's Scale: 0 is x, used by the curve, and 1 is y, used by the split.
        uint32_t Axis;
        // Scales at the start and end of the clip. In_Split runs from 3 to 1 and Out_Split from 1
        // to 3, so the way out ends exactly where the next way in starts and nothing jumps.
        float From, To;
    } kClips[] = {{"In_Curve", "Curve", 0, 3, 1},
                  {"Out_Curve", "Curve", 0, 1, 3},
                  {"In_Split", "Split", 1, 3, 1},
                  {"Out_Split", "Split", 1, 1, 3}};
    for (const auto& want : kClips) {
        EXPECT_TRUE(HasClip(divide->Name, want.Clip)) << want.Clip;
        const ModelClip* clip = nullptr;
        for (const ModelClip& c : divide->Clips)
            if (c.Name == want.Clip)
                clip = &c;
        // Has to stop the test, since the checks below read through the pointer.
        ASSERT_NE(clip, nullptr) << want.Clip;
        EXPECT_EQ(clip->Node, want.Node) << want.Clip;
        EXPECT_EQ(clip->Motion, ClipMotion::Scale) << want.Clip;
        EXPECT_EQ(clip->Axis, want.Axis) << want.Clip;
        EXPECT_EQ(clip->From, want.From) << want.Clip;
        EXPECT_EQ(clip->To, want.To) << want.Clip;
        // The rest scale must equal the From of the way in, 3. If the node rested at 1, the divide
        // would be in view before any clip had been played.
        for (const ModelNode& node : divide->Nodes)
            if (node.Name == want.Node)
                EXPECT_EQ(node.Scale[want.Axis], 3.0f) << want.Node << " rests out of sight";
    }
    grmtest::InstancePtr shown = Create("ZN.Mesh.BlueDivide");
    ASSERT_NE(shown, nullptr);
    // Starts at -1 so that the last check shows PlayAnim handed out a handle and did not just
    // return S_OK.
    int32_t handle = -1;
    EXPECT_EQ(static_cast<XMeshInstance*>(shown.Get())->PlayAnim("In_Split", &handle, 1.0f, 0.0f, 0.0f, false, false),
              S_OK);
    EXPECT_GE(handle, 0);
}

// Walks the records of the accessory bank and checks each one's model. This is the opposite
// direction to EveryAccessoryTheGameCanPickHasItsRecordItsNameAndItsModel, which starts from the
// names in use and looks for their records.
TEST_F(Models, EveryAccessoryRecordNamesAModelThatSitsAtTheHatLocator)
{
    ZefPtr<XDataResourceManager> bank(
        static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
    // The bank is opened by its full path, which the storage rooted in the Objects folder is not
    // meant for. The saved storage is therefore published for the load, and the Objects storage
    // straight after it, so that later mesh lookups find their files.
    EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
    ZefPublishDefaultStorage(m_Previous);
    ASSERT_EQ(bank->LoadBank((kModelsBuilt / "Tweak" / "GribAttachments.xml").string().c_str(), 25, kADR_XmlFormat),
              S_OK);
    EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
    ZefPublishDefaultStorage(m_Storage.Get());
    // The cursor keeps the place in the bank between calls and must start at 0 to visit the
    // records from the beginning.
    uint32_t cursor = 0, count = 0;
    std::set<std::string> gloves;
    ZefPtr<XDataResource> resource;
    while (bank->GetNextResource(&cursor, &resource)) {
        // Resources that are not containers become null here and are skipped below together with
        // containers of other classes. The class check is what makes the cast to
        // ZNFE_GribAttachments valid.
        XContainer* record = resource->GetKind() == kDRK_Container ? resource->GetContainer() : nullptr;
        if (record == nullptr || !record->GetClass()->IsDerivedFrom(&ZNFE_GribAttachments::sClass))
            continue;
        const auto* accessory = static_cast<const ZNFE_GribAttachments*>(record);
        EXPECT_NE(Find(m_Models, accessory->m_MeshID.c_str()), nullptr) << resource->GetName();
        // The offsets are read from the record itself, so an accessory whose list was left empty
        // is reported by name.
        EXPECT_GE(accessory->m_Offsets.GetCount(), 1u) << resource->GetName();
        ++count;
        // Gloves are not worn at the locator: their hands replace the Grib's, found by shader.
        if (accessory->m_Type == kAttachmentGloves) {
            // Kept by name for the check after the loop, which asks for particular gloves and not
            // just for some gloves.
            gloves.insert(resource->GetName());
            for (const auto& [arm, shader] :
                 {std::pair{"LeftArm", "hand_leftShape_shaderl"}, std::pair{"RightArm", "hand_rightShape_shaderr"}})
                EXPECT_TRUE(HasShapeDrawnWith(accessory->m_MeshID.c_str(), arm, shader))
                    << resource->GetName() << " " << shader;
        }
    }
    // If the bank were empty or its records had another class, the loop would check nothing and
    // pass. The count rules that out.
    EXPECT_GE(count, 6u);
    // The gloves the quick start's teams are given at random.
    for (const char* name : {"ZNFE.A.Gloves.Bones", "ZNFE.A.Gloves.Cowboy", "ZNFE.A.Gloves.Knight",
                             "ZNFE.A.Gloves.Pirate", "ZNFE.A.Gloves.Punk", "ZNFE.A.Gloves.Ringed"})
        EXPECT_EQ(gloves.count(name), 1u) << name;
    EXPECT_TRUE(Find(m_Models, "KQ.Grib")->Private) << "one Grib's gloves stay on its own hands";
    // The Grib's own hands hang under the same two arm nodes as the hands in the glove models, but
    // have other shader names. The swap needs both sets to be found, so renaming a shader in
    // either model breaks it.
    EXPECT_TRUE(HasShapeDrawnWith("KQ.Grib", "LeftArm", "boggyhand_leftShape_boggyhand_shader"));
    EXPECT_TRUE(HasShapeDrawnWith("KQ.Grib", "RightArm", "boggyhand_rightShape_boggyhand_shader"));
    EXPECT_TRUE(HasNode("KQ.Grib", "HatLocator"));
}

// Every accessory name written anywhere in the game's code, tools or data (the quick start's
// random draws, the set-up teams' hats, the banks' team outfits) has its record in the accessory
// bank, an English name, and a model that loads.
std::set<std::string> AccessoryNamesInTree()
{
    // A plain text search, so names in comments and strings count as well as those in data. Only
    // the three folders below are read. This test's own folder is not among them, so the names it
    // lists further down cannot vouch for themselves.
    const std::string prefix = "ZNFE.A.";
    // Compared exactly, including case, so a file ending in ".XML" would be passed over.
    const std::set<std::string> kinds = {".cpp", ".h", ".lua", ".xml", ".txt"};
    // A set, so a name used in many files is checked once.
    std::set<std::string> names;
    for (const char* folder : {"code", "tools", "Data"})
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZEF_SOURCE_DIR) / folder)) {
            // The accessory bank itself holds the records being checked.
            if (!entry.is_regular_file() || kinds.count(entry.path().extension().string()) == 0 ||
                entry.path().filename() == "GribAttachments.xml")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Each search starts one character after the previous match, so several names on one
            // line are all found.
            for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
                // Runs on over letters, digits, underscores and dots. The cast is needed because
                // std::isalnum is undefined for negative values, which a plain char can hold when
                // a file has bytes above 127.
                size_t end = at + prefix.size();
                while (end < text.size() &&
                       (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_' || text[end] == '.'))
                    ++end;
                std::string found = text.substr(at, end - at);
                // A dot belongs to a name, but one at the end comes from a sentence:
                // "ZNFE.A.Hat.Alien." in a comment becomes "ZNFE.A.Hat.Alien".
                while (!found.empty() && found.back() == '.')
                    found.pop_back();
                // Drops the bare prefix, as in code that joins it to a name at run time. Having
                // lost its final dot above, "ZNFE.A." is then shorter than the prefix itself.
                if (found.size() > prefix.size())
                    names.insert(found);
            }
        }
    return names;
}

TEST_F(Models, EveryAccessoryTheGameCanPickHasItsRecordItsNameAndItsModel)
{
    ZefPtr<XDataResourceManager> bank(
        static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
    // The same change of storage as in the test of the accessory records: the saved one for the
    // bank, then the Objects folder again, because Mesh is called below.
    EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
    ZefPublishDefaultStorage(m_Previous);
    ASSERT_EQ(bank->LoadBank((kModelsBuilt / "Tweak" / "GribAttachments.xml").string().c_str(), 25, kADR_XmlFormat),
              S_OK);
    EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
    ZefPublishDefaultStorage(m_Storage.Get());
    // Read with a standard stream and a full path, so it does not matter which storage is
    // published.
    std::ifstream in(kModelsBuilt / "Language" / "EngFE.xml", std::ios::binary);
    const std::string english((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const std::set<std::string> names = AccessoryNamesInTree();
    // The quick start alone draws from 23 hats, gloves, moustaches and glasses.
    EXPECT_GE(names.size(), 23u);
    // One name or more from each kind, to prove that the search still reaches the places where
    // they are written. Without this, a search that lost a whole kind could still reach 23 names.
    for (const char* drawn : {"ZNFE.A.Hat.Alien", "ZNFE.A.Hat.Terminator", "ZNFE.A.Mustache.Viking",
                              "ZNFE.A.Glasses.Rayban2", "ZNFE.A.Gloves.Ringed"})
        EXPECT_EQ(names.count(drawn), 1u) << drawn << " is no longer found by the search";
    for (const std::string& wanted : names) {
        ZefPtr<XDataResource> resource;
        // The conditions run left to right, so the kind is asked for only when the lookup
        // succeeded and gave a resource. Any failure ends as null.
        XContainer* record = ZefSucceeded(bank->GetResource(wanted.c_str(), &resource)) && resource &&
                                     resource->GetKind() == kDRK_Container
                                 ? resource->GetContainer()
                                 : nullptr;
        // Stops at the first name without a record, since what follows reads through the pointer.
        // Names after it in the set are not reported until it is put right.
        ASSERT_TRUE(record != nullptr && record->GetClass()->IsDerivedFrom(&ZNFE_GribAttachments::sClass))
            << wanted << " has no accessory record";
        const auto* accessory = static_cast<const ZNFE_GribAttachments*>(record);
        // Cuts the name after its kind. The search for a dot starts behind the 7 characters of
        // "ZNFE.A.", so for "ZNFE.A.Hat.Alien" it finds the one at index 10 and leaves
        // "ZNFE.A.Hat". With no further dot the whole name is kept.
        const std::string prefix = wanted.substr(0, wanted.find('.', std::string("ZNFE.A.").size()));
        const auto type = accessory->m_Type;
        // Hats may be of two types, full or partial. Whatever is neither hat, gloves nor glasses
        // has to be a moustache, so a new kind of accessory fails here until it gets a branch of
        // its own.
        if (prefix == "ZNFE.A.Hat")
            EXPECT_TRUE(type == kAttachmentHat || type == kAttachmentPartialHat) << wanted;
        else if (prefix == "ZNFE.A.Gloves")
            EXPECT_TRUE(type == kAttachmentGloves) << wanted;
        else if (prefix == "ZNFE.A.Glasses")
            EXPECT_TRUE(type == kAttachmentGlasses) << wanted;
        else
            EXPECT_TRUE(type == kAttachmentMustache) << wanted;
        const std::string text = accessory->m_MeshTextNameID.c_str();
        // The quotes are part of the search so that an id does not match a longer one that begins
        // the same way. It relies on the language file writing its ids in single quotes.
        EXPECT_NE(english.find("id='" + text + "'"), std::string::npos) << wanted << " has no English name " << text;
        // The manifest must list the model, and the next check wants it registered with the
        // resource manager too.
        EXPECT_NE(Find(m_Models, accessory->m_MeshID.c_str()), nullptr) << wanted;
        EXPECT_NE(Mesh(accessory->m_MeshID.c_str()), nullptr) << wanted << " model does not load";
    }
}

// ---------------------------------------------------------------------------------------------
// The weapon bank against the models

class WeaponLooks : public Models
{
protected:
    // The base set-up has to come first: it fills m_Previous and m_Storage, which are swapped
    // around the load of the weapon bank here.
    void SetUp() override
    {
        Models::SetUp();
        m_Bank = ZefPtr<XDataResourceManager>(
            static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
        EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
        ZefPublishDefaultStorage(m_Previous);
        ASSERT_EQ(m_Bank->LoadBank((kModelsBuilt / "Tweak" / "WeapTwk.xml").string().c_str(), 7, kADR_XmlFormat), S_OK);
        EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
        ZefPublishDefaultStorage(m_Storage.Get());
    }
    // Every weapon record of the bank.
    std::vector<std::pair<std::string, BaseWeaponContainer*>> Records()
    {
        // Pairs each record's name with a plain pointer to the container in the bank. The pointers
        // hold no reference, so they are for use while m_Bank is alive.
        std::vector<std::pair<std::string, BaseWeaponContainer*>> records;
        uint32_t cursor = 0;
        ZefPtr<XDataResource> resource;
        while (m_Bank->GetNextResource(&cursor, &resource)) {
            XContainer* record = resource->GetKind() == kDRK_Container ? resource->GetContainer() : nullptr;
            // The bank may hold other kinds of record. The class check leaves them out and makes
            // the cast valid for weapon classes of any depth.
            if (record != nullptr && record->GetClass()->IsDerivedFrom(&BaseWeaponContainer::sClass))
                records.emplace_back(resource->GetName(), static_cast<BaseWeaponContainer*>(record));
        }
        return records;
    }

    // A member, so the containers that Records points to last through the whole test body.
    ZefPtr<XDataResourceManager> m_Bank;
};

// The first mesh of a held-weapon list ("mesh,locator,..." for the weapon factory).
std::string FirstMesh(const XString& list)
{
    // "Bazooka.Weapon,locator1" gives "Bazooka.Weapon". With no comma, find returns npos and
    // substr keeps the whole text.
    const std::string text = list.c_str();
    return text.substr(0, text.find(','));
}

TEST_F(WeaponLooks, EveryModelAndClipAWeaponNamesExists)
{
    const auto records = Records();
    // Guards against a bank that loads but yields few weapons, where the loop below would pass
    // having checked next to nothing.
    ASSERT_GE(records.size(), 40u);
    for (const auto& [name, w] : records) {
        // A weapon may leave this empty, and then there is no held mesh to look for. Most optional
        // names below are treated alike: empty is accepted, a name that leads nowhere is not.
        if (!w->m_WeaponGraphicsResourceID.IsEmpty()) {
            EXPECT_NE(Find(m_Models, FirstMesh(w->m_WeaponGraphicsResourceID)), nullptr) << name;
        }
        // These clips move the Grib holding the weapon, so they are looked up in its model and not
        // in the weapon's. The list holds pointers so that the strings are not copied.
        for (const XString* clip : {&w->m_ZNAnimDraw, &w->m_ZNAnimAim, &w->m_ZNAnimFire, &w->m_ZNAnimHolding,
                                    &w->m_ZNAnimEndFire, &w->m_ZNAnimTaunt, &w->m_ZNAnimTargetSelected})
            if (!clip->IsEmpty()) {
                EXPECT_TRUE(HasClip("KQ.Grib", clip->c_str())) << name << " " << clip->c_str();
            }
        // The record's class decides which further fields it has. Each cast below follows a check
        // of that class.
        ZefClass* cls = w->GetClass();
        if (cls->IsDerivedFrom(&MeleeWeaponPropertiesContainer::sClass)) {
            const XString& windup = static_cast<MeleeWeaponPropertiesContainer*>(w)->m_ZNAnimWindup;
            if (!windup.IsEmpty()) {
                EXPECT_TRUE(HasClip("KQ.Grib", windup.c_str())) << name;
            }
        }
        // What follows concerns payloads only, so other weapons are finished here.
        if (!cls->IsDerivedFrom(&PayloadWeaponPropertiesContainer::sClass))
            continue;
        auto* p = static_cast<PayloadWeaponPropertiesContainer*>(w);
        // From here on the clips belong to the payload's own model, unlike the ones above that
        // belong to the Grib.
        std::string model = p->m_PayloadGraphicsResourceID.c_str();
        // The record names a group, not a model, and the manifest has no need of an entry called
        // "Fatkins.Food". The first of the three stands for it here, and kObjectModels asks for
        // all three.
        if (model == "Fatkins.Food")
            model = "Fatkins.Food1"; // the graphic picks one of three
        // With no model there is nothing to look up clips or nodes in, so the remaining checks are
        // left out for this weapon.
        if (model.empty())
            continue;
        EXPECT_NE(Find(m_Models, model), nullptr) << name << " " << model;
        for (const XString* clip : {&p->m_AnimTravel, &p->m_AnimSmallJump, &p->m_AnimBigJump, &p->m_AnimArm,
                                    &p->m_AnimImpact, &p->m_AnimIntermediate})
            if (!clip->IsEmpty()) {
                EXPECT_TRUE(HasClip(model, clip->c_str())) << name << " " << clip->c_str();
            }
        // A trail runs between two nodes of the payload's model; without either there is none.
        if (!p->m_TrailBitmap.IsEmpty()) {
            // Both ends are looked up in the payload's model, since the trail has to move with the
            // shot. Only records with a trail picture are held to this.
            EXPECT_TRUE(HasNode(model, p->m_TrailLocator1.c_str())) << name << " " << p->m_TrailLocator1.c_str();
            EXPECT_TRUE(HasNode(model, p->m_TrailLocator2.c_str())) << name << " " << p->m_TrailLocator2.c_str();
            // A length of 4 passes and 3 fails.
            EXPECT_GT(p->m_TrailLength, 3u) << name << ": below 4 it is a short trail, which nothing draws";
        }
        // A flying payload has a second model for its flight. Its four clips are looked up without
        // a test for empty names, so all of them must be given, unlike the optional clips above.
        if (cls->IsDerivedFrom(&FlyingPayloadWeaponPropertiesContainer::sClass)) {
            auto* f = static_cast<FlyingPayloadWeaponPropertiesContainer*>(w);
            const std::string flying = f->m_FlyingGraphicsResourceID.c_str();
            EXPECT_NE(Find(m_Models, flying), nullptr) << name;
            for (const XString* clip : {&f->m_AnimYaw, &f->m_AnimRoll, &f->m_AnimFly, &f->m_AnimFall})
                EXPECT_TRUE(HasClip(flying, clip->c_str())) << name << " " << clip->c_str();
        }
    }
}

// A shot that flies out of view is followed by a camera: the launched and thrown weapons name
// cameras, and each camera a weapon names is a camera record of the camera bank.
TEST_F(WeaponLooks, TheFlyingShotsNameCamerasTheCameraBankHolds)
{
    // A bank of its own beside m_Bank: the weapons hold only the cameras' names, and the test
    // joins the two by looking each name up.
    ZefPtr<XDataResourceManager> cameras(
        static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
    EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
    ZefPublishDefaultStorage(m_Previous);
    ASSERT_EQ(cameras->LoadBank((kModelsBuilt / "Tweak" / "CamTwk.xml").string().c_str(), 8, kADR_XmlFormat), S_OK);
    EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
    ZefPublishDefaultStorage(m_Storage.Get());
    // Weapons that name at least one camera. A weapon with an empty list causes no failure in the
    // loop and is missed only if the list at the end asks for it.
    std::set<std::string> named;
    for (const auto& [name, w] : Records()) {
        if (!w->GetClass()->IsDerivedFrom(&PayloadWeaponPropertiesContainer::sClass))
            continue;
        const auto* p = static_cast<PayloadWeaponPropertiesContainer*>(w);
        for (uint32_t i = 0; i < p->m_CameraId.GetCount(); ++i) {
            // Noted before the lookup, so a weapon whose camera is missing is reported for that
            // alone and not a second time as naming none.
            named.insert(name);
            ZefPtr<XDataResource> camera;
            EXPECT_EQ(cameras->GetResource(p->m_CameraId[i].c_str(), &camera), S_OK)
                << name << " " << p->m_CameraId[i].c_str();
        }
    }
    // The loop above is content with a weapon that names no camera. This list is what requires
    // one, so a new weapon whose shot leaves the view should be added here.
    for (const char* flying : {"kWeaponBazooka", "kWeaponGrenade", "kWeaponClusterGrenade", "kWeaponBananaBomb",
                               "kWeaponGasCanister", "kWeaponHomingMissile"})
        EXPECT_EQ(named.count(flying), 1u) << flying;
}

// The shell of the bazooka and the thrown grenades leave a smoke trail, so the shot can be followed
// on its way even where the shell itself is small.
TEST_F(WeaponLooks, TheLaunchedAndThrownShellsLeaveATrail)
{
    // Gathers the payload weapons that have a trail picture. Whether the trail's nodes and length
    // are right is checked in EveryModelAndClipAWeaponNamesExists.
    std::set<std::string> trailed;
    for (const auto& [name, w] : Records())
        if (w->GetClass()->IsDerivedFrom(&PayloadWeaponPropertiesContainer::sClass) &&
            !static_cast<const PayloadWeaponPropertiesContainer*>(w)->m_TrailBitmap.IsEmpty())
            trailed.insert(name);
    // Only these three are required to have a trail. Others may have one or not without failing
    // the test.
    for (const char* shell : {"kWeaponBazooka", "kWeaponGrenade", "kWeaponClusterGrenade"})
        EXPECT_EQ(trailed.count(shell), 1u) << shell;
}

} // namespace
