// The Grib's graphic over a graphical resource manager without a display, with the built "KQ.Grib"
// model: the animation states that the physics events lead to, the hide reasons, the camera that
// comes too close, the voice bank, the clip lengths read from the loaded model, and the rig's
// look lag and lip sync.
#include "tests/code/brantle/grib/GribGraphicSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/GribSayMessage.h"
#include "code/brantle/grib/GribPresentation.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/grib/graphics/GribLabel.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/animation/XAnimInstance.h"
#include "engine/scene/data/attributes/XMaterial.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/display/XCamera.h"
#include "engine/scene/graph/XShape.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

// Stands in for the HUD's label over a Grib: registered under the label's class GUID.
class GribLabelProbe : public Entity, public GribLabel
{
    ZEF_DECLARE_CLASS(GribLabelProbe, Entity, "{9c4e2a61-5d38-4f0b-a7c1-3e6b8d02f5a9}")
public:
    void SetGrib(int32_t slot) override { Slot = slot; }
    // Starts at -1 so that a label that was told nothing can't pass for the label of slot 0.
    int32_t Slot = -1;
};
ZEF_IMPLEMENT_CLASS(GribLabelProbe, Entity)

namespace {

// One degree in radians, for the tables below that give their angles in degrees.
constexpr float kDegree = 0.017453292f;

// Adds the two steps that the tests repeat: making a Grib together with its graphic, and running
// one 20 ms update of that graphic. Events posted between two frames are handled in the later one,
// so a test posts first, runs a frame and then looks.
class GribGraphic : public GribGraphicFixture
{
protected:
    // Places the Gribs 40 units apart along x, so slot 1 asks for x = 40 and slot 2 for x = 80;
    // the world camera test aims at these places. A missing graphic or model is reported with
    // EXPECT, since ASSERT can't be used in a function that returns a value.
    ZNGribGraphicEntity* Graphic(int32_t slot, bool active = false)
    {
        ZNGribLogicEntity* grib = AddGrib(slot, {float(slot) * 40.0f, 0.0f, 0.0f}, 0, active);
        ZNGribGraphicEntity* graphic = ZNGribGraphicEntity::Of(grib->GetGraphic());
        EXPECT_NE(graphic, nullptr);
        EXPECT_NE(graphic != nullptr ? graphic->GetModel() : nullptr, nullptr);
        return graphic;
    }
    // Moves the clock shared by the whole fixture and updates this one graphic, nothing else. When
    // two graphics take turns, each sees the other's time as well: after frames for A, B and A
    // again, 40 ms have passed between A's two updates.
    void Frame(ZNGribGraphicEntity* graphic)
    {
        m_Time += 20;
        graphic->Update(m_Time);
    }
};

// Both events are posted before a single frame, so the flight begins and ends within one update.
// The recovery must still be chosen from the flight that the first event set, although no frame
// ever showed that flight.
TEST_F(GribGraphic, EventsThirteenThenFifteenInOneFrameRecoverByTheFlightMode)
{
    struct Case
    {
        std::vector<std::pair<int32_t, float>> Events;
        const char* Flight;
        std::vector<const char*> Recoveries; // either may be drawn
        const char* Heard;
    };
    // The sign of event 13's value picks the flight: 1 gives "Blastflight4" and -1 gives
    // "Blastflight5", and both recover from the front. Event 14 flies the other way and may
    // recover with either of two clips. Event 7 sets no flight clip, so the same landing becomes
    // the buried recovery and trigger 6 is heard instead of 5.
    const Case cases[] = {
        {{{13, 1.0f}, {15, 0.0f}}, "Blastflight4", {"RecoverFront1"}, "Acting.Trigger 5"},
        {{{13, -1.0f}, {15, 0.0f}}, "Blastflight5", {"RecoverFront1"}, "Acting.Trigger 5"},
        {{{14, 0.0f}, {15, 0.0f}}, "Blastflight3", {"RecoverBack1", "RecoverBack2"}, "Acting.Trigger 5"},
        {{{22, 0.0f}, {15, 0.0f}}, "Skid", {"RecoverFront1"}, "Acting.Trigger 5"},
        {{{7, 0.0f}, {15, 0.0f}}, "", {"RecoverBurried1"}, "Acting.Trigger 6"},
    };
    int32_t slot = 0;
    for (const Case& c : cases) {
        // A new slot for each case keeps the flight and recovery names of the last case from
        // satisfying this one.
        ZNGribGraphicEntity* graphic = Graphic(slot++);
        Frame(graphic);
        // Cleared after the first frame, so that the count below sees just what the two events set
        // off.
        m_Heard.clear();
        for (const auto& [id, value] : c.Events)
            graphic->PostAnimEvent(id, value);
        Frame(graphic);
        EXPECT_EQ(graphic->GetAnimState(), kGribAnimRecover);
        // An empty name in the table means that the flight clip isn't checked.
        if (c.Flight[0] != '\0') {
            EXPECT_STREQ(graphic->GetFlightAnimName(), c.Flight);
        }
        bool known = false;
        for (const char* recovery : c.Recoveries)
            known = known || std::string(graphic->GetRecoverAnimName()) == recovery;
        EXPECT_TRUE(known) << graphic->GetRecoverAnimName();
        EXPECT_EQ(Count(c.Heard), 1) << c.Heard;
    }
}

TEST_F(GribGraphic, TheRecoveryEndsInWalkingAfterItsClipFromTheModel)
{
    ZNGribGraphicEntity* graphic = Graphic(0);
    graphic->PostAnimEvent(7, 0.0f);
    graphic->PostAnimEvent(15, 0.0f);
    Frame(graphic);
    ASSERT_EQ(graphic->GetAnimState(), kGribAnimRecover);
    // "RecoverBurried1" lasts 1.5 s: 75 frames of 20 ms.
    for (int i = 0; i < 74; ++i)
        Frame(graphic);
    // 74 frames of 20 ms make 1480 ms, still short of the clip's 1500 ms.
    EXPECT_EQ(graphic->GetAnimState(), kGribAnimRecover);
    // The 75th frame reaches 1500 ms, and one more is allowed for the change of state to show.
    Frame(graphic);
    Frame(graphic);
    EXPECT_EQ(graphic->GetAnimState(), kGribAnimWalk);
}

// A value above 0 adds its bits to the hide flags, while a negative one is a mask that keeps the
// bits it has set. The model may be seen again once the last reason is gone, not when the first is
// taken back.
TEST_F(GribGraphic, HideReasonsAddAndClearBitByBit)
{
    ZNGribGraphicEntity* graphic = Graphic(0);
    XMeshInstance* model = graphic->GetModel();
    // Traced through: 1 gives 1, then 2 gives 1 | 2 = 3. -2 is ~1, so 3 & ~1 leaves 2, and -3 is
    // ~2, so 2 & ~2 leaves 0.
    const struct
    {
        int32_t Value;
        int32_t Flags;
    } steps[] = {{1, 1}, {2, 3}, {-2, 2}, {-3, 0}};
    for (const auto& step : steps) {
        graphic->SetHideFlags(step.Value);
        EXPECT_EQ(graphic->GetHideFlags(), step.Flags) << step.Value;
        EXPECT_EQ(model->IsVisible(), step.Flags == 0) << step.Value;
    }
    // Hiding counts the face as hidden once, showing gives it back.
    EXPECT_EQ(graphic->GetFaceHideCount(), 0);
}

// The fixture's camera stands 5000 units up by default, well out of range, so other tests don't
// meet this hide reason unless they move it.
TEST_F(GribGraphic, ACameraWithinTenUnitsOfThePointAboveAGribHidesIt)
{
    ZNGribGraphicEntity* graphic = Graphic(1);
    const XVector3 above = Grib(1)->GetPosition() + XVector3{0.0f, 15.0f, 0.0f};
    // 9 units to the side of the point is inside the limit of ten, and the 11 further down is
    // outside it. The distance counts from 15 units above the Grib, not from its position.
    m_Camera.Position = above + XVector3{9.0f, 0.0f, 0.0f};
    Frame(graphic);
    EXPECT_EQ(graphic->GetHideFlags(), kGribHideCameraClose);
    EXPECT_FALSE(graphic->GetModel()->IsVisible());
    m_Camera.Position = above + XVector3{11.0f, 0.0f, 0.0f};
    Frame(graphic);
    EXPECT_EQ(graphic->GetHideFlags(), 0);
    EXPECT_TRUE(graphic->GetModel()->IsVisible());
}

// An attachment record named in the data: its mesh, type, face switches and offset entries.
ZefPtr<ZNFE_GribAttachments> AttachmentCaseRecord(XDataResourceManager* data, const char* name, const char* mesh,
                                                  AttachmentTypeEnum type, bool glasses, bool tash)
{
    ZefPtr<ZNFE_GribAttachments> record(
        static_cast<ZNFE_GribAttachments*>(ZNFE_GribAttachments::sClass.CreateInstance()));
    record->m_MeshID = mesh;
    record->SetType(type);
    record->SetGlasses(glasses);
    record->SetTash(tash);
    // No record made here leaves room for eyebrows, which is why the hat test expects 0 for them.
    record->SetEyebrow(false);
    // The two entries differ so that a test can tell which was used: entry 0 sits at height 1
    // without a turn, entry 1 at height 2 with a turn of 0.25. The scale of 1.5 is the same in
    // both.
    for (int i = 0; i < 2; ++i) {
        ZefPtr<ZNFE_AttachmentOffsets> offset(
            static_cast<ZNFE_AttachmentOffsets*>(ZNFE_AttachmentOffsets::sClass.CreateInstance()));
        offset->SetPositionOffset({0.0f, 1.0f + float(i), 0.5f});
        offset->SetScaleOffset({1.5f, 1.5f, 1.5f});
        offset->SetOrientationOffset({0.0f, 0.25f * float(i), 0.0f});
        EXPECT_EQ(record->m_Offsets.Append(offset.Get()), S_OK);
    }
    EXPECT_EQ(data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), 14, 0), S_OK);
    return record;
}

TEST_F(GribGraphic, AHatSitsOnTheHatLocatorAtItsOffsetAndHidesWithTheGrib)
{
    (void)AttachmentCaseRecord(m_Data, "Att.TopHat", "JetpackHat", kAttachmentHat, false, true);
    (void)AttachmentCaseRecord(m_Data, "Att.Specs", "JetpackHat", kAttachmentGlasses, true, true);
    (void)AttachmentCaseRecord(m_Data, "Att.Tash", "JetpackHat", kAttachmentMustache, true, true);
    GameDataWriteHandle handle;
    // The number after the colon picks the offset entry, here the second, which gives the height
    // of 1 + 1 = 2 and the turn of 0.25 expected below.
    ZNGetGribDataForWrite(0, &handle)->SetATT_Hat("Att.TopHat:1");
    ZNGetGribDataForWrite(0, &handle)->SetATT_Glasses("None");
    // What the Grib leaves out (or sets to "None") its team gives, unless the hat forbids it.
    ZNGetTeamDataForWrite(0, &handle)->SetATT_Glasses("Att.Specs");
    ZNGetTeamDataForWrite(0, &handle)->SetATT_Tash("Att.Tash");
    ZNGetTeamDataForWrite(0, &handle)->SetATT_Hat("Att.Missing");

    // The hat is there as soon as the graphic exists, before a frame has run, so the attachment
    // names have to be written to the data before this call.
    ZNGribGraphicEntity* graphic = Graphic(0);
    XMeshInstance* model = graphic->GetModel();
    // The team names a hat that doesn't exist. Finding one here shows that the Grib's own name
    // came first.
    XGraphicalInstanceCore* hat = graphic->GetHat();
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(graphic->GetGlasses(), nullptr); // the hat has no room for glasses
    ASSERT_NE(graphic->GetMoustache(), nullptr);
    // The top hat was recorded without room for glasses but with room for a moustache. One of the
    // two switches is enough for it to hide with the face; the hat in the next test has neither
    // and doesn't.
    EXPECT_TRUE(graphic->HatHides());
    EXPECT_TRUE(graphic->HatHidesWithFace());
    EXPECT_EQ(graphic->HatShowsEyebrows(), 0);
    EXPECT_EQ(hat->GetParent(), model);
    // Placed at offset entry 1 below the model's hat locator.
    const float* p = hat->GetPosition();
    EXPECT_EQ((XVector3{p[0], p[1], p[2]}), (XVector3{0.0f, 2.0f, 0.5f}));
    EXPECT_FLOAT_EQ(hat->GetScale()[0], 1.5f);
    EXPECT_FLOAT_EQ(hat->GetRotation()[1], 0.25f);
    Frame(graphic);
    XMatrix43 locator;
    ASSERT_EQ(model->GetNodeMatrix("HatLocator", &locator), S_OK);
    XMatrix43 world;
    ASSERT_EQ(hat->GetLocalMatrix(&world), S_OK);
    XMatrix43 at;
    // The expected place is built by hand: the offset's translation is carried through the
    // locator's matrix. The scale and turn of the entry are left out because they don't move the
    // hat's own origin.
    at.SetTranslation(0.0f, 2.0f, 0.5f);
    at.Multiply(at, locator);
    const XVector3 expected = at.T;
    EXPECT_NEAR(world.T.x, expected.x, 1e-3f);
    EXPECT_NEAR(world.T.y, expected.y, 1e-3f);
    EXPECT_NEAR(world.T.z, expected.z, 1e-3f);

    // Hiding the Grib hides what it wears; showing it gives them back.
    graphic->SetHideFlags(kGribHidePayload);
    EXPECT_FALSE(hat->IsVisible());
    EXPECT_FALSE(graphic->GetMoustache()->IsVisible());
    // The complement is the negative mask that clears this one reason and leaves other bits alone.
    graphic->SetHideFlags(~kGribHidePayload);
    EXPECT_TRUE(hat->IsVisible());
    EXPECT_TRUE(graphic->GetMoustache()->IsVisible());
    // A face hidden by a weapon hides the moustache and (the hat leaving room for it) the hat too.
    graphic->HideAccessories(false, true);
    EXPECT_FALSE(hat->IsVisible());
    // Takes back the request above with the same arguments. The requests are counted, so a pair
    // that didn't match would leave the hat or the face hidden.
    graphic->ShowAccessories(false, true);
    EXPECT_TRUE(hat->IsVisible());
}

TEST_F(GribGraphic, APartialHatThatLeavesTheFaceFreeStillHidesWithTheGrib)
{
    // Neither counted with the Grib's hiding (partial) nor with its face (no room for either).
    (void)AttachmentCaseRecord(m_Data, "Att.Cap", "JetpackHat", kAttachmentPartialHat, false, false);
    GameDataWriteHandle handle;
    ZNGetGribDataForWrite(0, &handle)->SetATT_Hat("Att.Cap");
    ZNGribGraphicEntity* graphic = Graphic(0);
    XGraphicalInstanceCore* hat = graphic->GetHat();
    ASSERT_NE(hat, nullptr);
    EXPECT_FALSE(graphic->HatHides());
    EXPECT_FALSE(graphic->HatHidesWithFace());
    graphic->SetHideFlags(kGribHideAbducted);
    // The hat isn't counted with the Grib's hiding, so it has to follow the visibility of the
    // model itself.
    EXPECT_FALSE(hat->IsVisible());
    // A weapon's hiding of hat and face leaves it alone while the Grib stays hidden or shown.
    graphic->HideAccessories(true, true);
    graphic->ShowAccessories(true, true);
    // Hiding and showing the accessories cancel out, but the Grib still has a hide reason, so the
    // hat must not come back with them.
    EXPECT_FALSE(hat->IsVisible());
    graphic->SetHideFlags(~kGribHideAbducted);
    EXPECT_TRUE(hat->IsVisible());
    graphic->HideAccessories(true, true);
    // With both switches off and a partial type, a request to hide hat and face passes this hat
    // by.
    EXPECT_TRUE(hat->IsVisible());
    // Hides the model directly, without a hide reason, to show that the hat follows the model on
    // this path too.
    graphic->ShowModel(false);
    EXPECT_FALSE(hat->IsVisible());
    graphic->ShowModel(true);
    EXPECT_TRUE(hat->IsVisible());
}

TEST_F(GribGraphic, AnAttachmentWhoseRecordOrMeshIsMissingIsLeftOut)
{
    (void)AttachmentCaseRecord(m_Data, "Att.NoMesh", "NoSuchMesh", kAttachmentPartialHat, true, false);
    // A plain number is stored under the name, so the lookup does find something. It has to turn
    // it down because it isn't an attachment record.
    EXPECT_EQ(m_Data->AddResource(XString("Att.NotARecord"), int32_t(3), 14, 0), S_OK);
    GameDataWriteHandle handle;
    // The record exists but its mesh doesn't, and the index 7 lies beyond its two offset entries.
    // No hat may come of it, and nothing may fail.
    ZNGetGribDataForWrite(0, &handle)->SetATT_Hat("Att.NoMesh:7");
    ZNGetGribDataForWrite(0, &handle)->SetATT_Glasses("Att.NotARecord");
    ZNGetGribDataForWrite(0, &handle)->SetATT_Tash("Att.Tash"); // the partial hat leaves no room
    ZNGetGribDataForWrite(0, &handle)->SetATT_Gloves("Att.NoMesh");
    ZNGribGraphicEntity* graphic = Graphic(0);
    EXPECT_EQ(graphic->GetHat(), nullptr);
    EXPECT_EQ(graphic->GetGlasses(), nullptr);
    EXPECT_EQ(graphic->GetMoustache(), nullptr);
    // The record still tells what the hat hides.
    EXPECT_FALSE(graphic->HatHides());
    // The glasses switch of the record is on, and one switch is enough, even though no hat mesh
    // was made.
    EXPECT_TRUE(graphic->HatHidesWithFace());
    // Hiding and showing a Grib that wears nothing must still leave both counts balanced at 0.
    graphic->SetHideFlags(kGribHideAbducted);
    graphic->SetHideFlags(~kGribHideAbducted);
    EXPECT_EQ(graphic->GetHatHideCount(), 0);
    EXPECT_EQ(graphic->GetFaceHideCount(), 0);
}

// The shadow is a stack of three blobs on the ground. They show while the Grib is in a flying
// physics state and off the ground, and their size falls with the height above the ground.
TEST_F(GribGraphic, TheActiveGribFlyingOverTheGroundCastsThreeFadingShadows)
{
    BuildGround();
    ZNGribGraphicEntity* graphic = Graphic(0, true);
    ASSERT_EQ(ZNGribGraphicEntity::GetActive(), graphic);
    struct Case
    {
        ZNGribPhysicsStateEnum Physics;
        float Height;
        bool Shown;
    };
    // With the ground at 0, a height of 50 is 500 steps of a tenth: (3000 - 500) / 3000 gives a
    // shade of about 0.833. A height of 1.6 is 16 steps, under the 20 of the fade: 2984 / 3000 *
    // 16 * 0.05 gives about 0.796. The last two rows fail on the state and on the height in turn.
    const Case cases[] = {
        {kGPS_Ballistic, 50.0f, true},
        {kGPS_Override, 1.6f, true},     // close: fading in
        {kGPS_Ambulatory, 50.0f, false}, // not flying
        {kGPS_Ballistic, 0.5f, false},   // on the ground
    };
    for (const Case& c : cases) {
        GameDataWriteHandle handle;
        GribDataContainer* d = ZNGetGribDataForWrite(0, &handle);
        d->SetPhysicsState(c.Physics);
        d->SetPosition({0.0f, c.Height, 0.0f});
        Frame(graphic);
        // The ground the sweep met, in tenths of a unit below the Grib (the land's top is near 0).
        const float ground = graphic->GetShadowBlob(0)->GetPosition()[1];
        EXPECT_NEAR(ground, 0.0f, 0.5f) << c.Height;
        // Uses the ground height that the graphic itself found, as a small error in it would
        // change the count of steps and with it the expected scale.
        const float steps = std::round((c.Height - ground) * 10.0f);
        float shade = (3000.0f - steps) / 3000.0f * (steps < 20.0f ? steps * 0.05f : 1.0f);
        for (int32_t i = 0; i < 3; ++i) {
            XGraphicalInstanceCore* blob = graphic->GetShadowBlob(i);
            ASSERT_NE(blob, nullptr);
            EXPECT_EQ(blob->IsVisible(), c.Shown) << c.Height << " blob " << i;
            if (c.Shown) {
                EXPECT_EQ(blob->GetPosition()[1], ground);
                // The blob is half as wide along x as along z: at a shade of 0.833 that is about
                // 0.417 by 0.833.
                EXPECT_NEAR(blob->GetScale()[0], 0.5f * shade, 1e-4f) << c.Height << " blob " << i;
                EXPECT_NEAR(blob->GetScale()[2], shade, 1e-4f) << c.Height << " blob " << i;
            }
            // Each further blob is a tenth smaller than the one before, as in 0.833, 0.75 and
            // 0.675.
            shade *= 0.9f;
        }
    }
}

TEST_F(GribGraphic, TheTailLiesOnTheGroundBehindTheGribAndDropsToGroundLower)
{
    BuildGround();
    ZNGribGraphicEntity* graphic = Graphic(0);
    // At height 3 the sweep starts 3 higher and takes nine steps: atan(2 / 6) over a quarter turn
    // is 0.2048. At height -3 it takes three steps, and atan(-4 / 6) gives -0.3743. A positive
    // angle therefore means ground lower than the Grib's own, a negative one ground that is
    // higher.
    struct Case
    {
        float Height; // of the Grib
        float Angle;  // atan((steps down - 7) / 6) over a quarter turn
    };
    // From 7 over a Grib standing at 0 the sweep meets this ground at its sixth step.
    for (const Case& c : {Case{0.0f, -0.1051f}, Case{3.0f, 0.2048f}, Case{-3.0f, -0.3743f}}) {
        {
            GameDataWriteHandle handle;
            ZNGetGribDataForWrite(0, &handle)->SetPosition({50.0f, c.Height, 50.0f});
        }
        // Forced by a landing, then blended over the frames in which it is this Grib's turn.
        graphic->PostAnimEvent(8, 0.0f);
        // 400 frames are 8 seconds, long enough for the blend to come within the tolerance of
        // 0.002 although it doesn't advance on each frame.
        for (int i = 0; i < 400; ++i)
            Frame(graphic);
        EXPECT_NEAR(graphic->GetTailAngle(), c.Angle, 0.002f) << c.Height;
        EXPECT_EQ(graphic->GetTailInAir(), 0.0f);
    }
}

// The recording voice doesn't end a speech by itself. An entry that no longer plays has therefore
// been released by the graphic, which keeps hold of one thud at a time.
TEST_F(GribGraphic, ALandingThudsAtTheGribAndTheNextReleasesTheLast)
{
    ZNGribGraphicEntity* graphic = Graphic(0);
    graphic->PostAnimEvent(23, 0.0f);
    Frame(graphic);
    ASSERT_EQ(m_Voice.Made, std::vector<std::string>{"Thud"});
    EXPECT_TRUE(m_Voice.Playing[0]);
    graphic->PostAnimEvent(23, 0.0f);
    Frame(graphic);
    ASSERT_EQ(m_Voice.Made.size(), 2u);
    EXPECT_FALSE(m_Voice.Playing[0]);
    EXPECT_TRUE(m_Voice.Playing[1]);
}

TEST_F(GribGraphic, AJumpingGribLooksThirtyUnitsBeyondWhereItWillLand)
{
    BuildGround();
    ZNGribGraphicEntity* graphic = Graphic(0);
    {
        GameDataWriteHandle handle;
        GribDataContainer* d = ZNGetGribDataForWrite(0, &handle);
        d->SetPosition({0.0f, 30.0f, 0.0f});
        // Velocity is in units a millisecond and acceleration in units a squared millisecond. From
        // sqrt(2 * 30 / 0.0006), about 316 ms, the drift along x is 0.05 * 316 = 15.8.
        d->SetVelocity({0.05f, 0.0f, 0.0f});
        d->SetAcceleration({0.0f, -0.0006f, 0.0f});
    }
    graphic->PostAnimEvent(3, 0.0f);
    Frame(graphic);
    // One frame was enough to find the ground here, so the search is over and the look target has
    // been placed.
    EXPECT_FALSE(graphic->IsLandingLookPending());
    // Down 30 at 0.0006 a squared millisecond: about 316 ms, 15.8 along x.
    const GribActor* target = m_Scenes->GetActor(graphic->GetTargetActorSlot());
    ASSERT_NE(target, nullptr);
    EXPECT_NEAR(target->Position.x, 15.8f, 0.5f);
    EXPECT_NEAR(target->Position.y, 0.0f, 0.5f);
    EXPECT_NEAR(target->Position.z, 30.0f, 0.5f); // along the heading (0: +z)
    // A jump over nothing looks nowhere, after a bounded search.
    {
        GameDataWriteHandle handle;
        ZNGetGribDataForWrite(0, &handle)->SetPosition({5000.0f, 30.0f, 0.0f});
    }
    graphic->PostAnimEvent(3, 0.0f);
    // The search is spread over several frames: after four it is still pending, and the fifth
    // gives it up. Without that limit the look would stay pending over a drop with no ground.
    for (int i = 0; i < 4; ++i)
        Frame(graphic);
    EXPECT_TRUE(graphic->IsLandingLookPending());
    Frame(graphic);
    EXPECT_FALSE(graphic->IsLandingLookPending());
}

// The query is a lambda without captures, so the answer it gives must live in static storage
// rather than in the test.
bool sGribGraphicThinking = false;

TEST_F(GribGraphic, TheActiveGribOfAThinkingComputerPlayerShowsItsThinkingOverItsHead)
{
    ZNSetComputerThinkingQuery([] { return sGribGraphicThinking; });
    ZNGribGraphicEntity* graphic = Graphic(0, true);
    ZNGribGraphicEntity* other = Graphic(1);
    sGribGraphicThinking = true;
    Frame(graphic);
    Frame(other);
    // A second frame of the active Grib while the player is still thinking must keep the effect it
    // has. The count of one below fails if it starts another.
    Frame(graphic);
    ASSERT_NE(graphic->GetThinkingEffect(), 0u);
    EXPECT_EQ(other->GetThinkingEffect(), 0u);
    EXPECT_EQ(std::count(m_Particles.Made.begin(), m_Particles.Made.end(), "ZNP_GribThinking"), 1);
    sGribGraphicThinking = false;
    Frame(graphic);
    EXPECT_EQ(graphic->GetThinkingEffect(), 0u);
    // The effect is deleted, not just suspended, once the thinking ends, and the graphic's handle
    // goes back to 0.
    EXPECT_TRUE(m_Particles.Deleted.back());
    // The query is global and not part of the fixture, so it is taken out by hand to keep it from
    // reaching later tests.
    ZNSetComputerThinkingQuery(nullptr);
}

TEST_F(GribGraphic, AGribInTheWorldCamerasViewIsOnScreenAndAHeadCameraAimedAtItTargetsIt)
{
    (void)Graphic(0, true); // holding the bazooka
    ZNGribGraphicEntity* graphic = Graphic(1);
    ZefPtr<XCamera> camera(static_cast<XCamera*>(XCamera::sClass.CreateInstance()));
    ASSERT_EQ(camera->SetFrustum({-0.64f, 0.64f, -0.48f, 0.48f, 5.0f, 15000.0f, false}), S_OK);
    ASSERT_EQ(camera->SetUp({0.0f, 1.0f, 0.0f}), S_OK);
    // The graphic finds this camera through the application's global data, which outlives the
    // test. That is why the last line of the test drops it again.
    GetAppData()->WorldCamera = ZefPtr<XUnknown>(static_cast<ZefObjectBase*>(camera.Get()));
    GribActor* actor = m_Scenes->GetActor(graphic->GetActorSlot());
    ASSERT_NE(actor, nullptr);
    struct Case
    {
        XVector3 Eye, Target;
        int32_t Kind;
        bool OnScreen, Targeted;
    };
    // The Grib of slot 1 stands at x = 40, straight ahead of the first two cameras. The rows have
    // to run in this order: the last two still find the Grib targeted because the second row set
    // the flag and its cooldown hasn't run out. Being on screen has no such delay and goes at
    // once.
    const Case cases[] = {
        {{40, 0, 200}, {40, 0, 0}, 0, true, false},     // seen, but not through the head camera
        {{40, 0, 200}, {40, 0, 0}, 1, true, true},      // in the head camera's sights
        {{40, 0, 200}, {40, 0, 400}, 1, false, true},   // behind the camera; the cooldown holds the flag
        {{200, 0, 200}, {400, 0, 200}, 0, false, true}, // looking away
    };
    for (const Case& c : cases) {
        ASSERT_EQ(camera->SetPosition(c.Eye), S_OK);
        ASSERT_EQ(camera->SetTarget(c.Target), S_OK);
        m_Camera.Kind = c.Kind;
        // Eight frames are 160 ms, which gives the flags time to change but stays within the
        // cooldown of the targeted flag across the last two rows.
        for (int i = 0; i < 8; ++i)
            Frame(graphic);
        EXPECT_EQ(actor->Has(kActorOnScreen), c.OnScreen) << c.Eye.x << " " << c.Target.z;
        EXPECT_EQ(actor->Has(kActorTargeted), c.Targeted) << c.Eye.x << " " << c.Target.z;
    }
    GetAppData()->WorldCamera.Reset();
}

// The ripple effect is made once, suspended, together with the graphic. Wading then switches it on
// and off, so the record stays at one effect and just its suspended flag changes.
TEST_F(GribGraphic, AWadingGribRipplesTheWaterAheadOfItAndStopsWhenStill)
{
    ASSERT_EQ(ZNSetDataFloat("Water.Level", 20.0f), S_OK);
    ZNGribGraphicEntity* graphic = Graphic(0);
    ASSERT_EQ(m_Particles.Made.size(), 1u);
    EXPECT_EQ(m_Particles.Made[0], "ZNP_WadeRipples");
    EXPECT_TRUE(m_Particles.Suspended[0]);
    struct Case
    {
        float Height;
        XVector3 Velocity;
        bool Ripples;
    };
    // The level is 20. A Grib still counts as wet 1.4 above it but not 2 above it, and at height 1
    // it is too deep to ripple. Depth alone isn't enough, as the second row has the depth of the
    // first but no speed.
    const Case cases[] = {
        {10.0f, {0.1f, 0.0f, 0.0f}, true},  // knee deep and walking
        {10.0f, {0.0f, 0.0f, 0.0f}, false}, // standing still
        {1.0f, {0.1f, 0.0f, 0.0f}, false},  // under water
        {21.4f, {0.0f, 0.0f, 0.1f}, true},  // just wet
        {22.0f, {0.0f, 0.0f, 0.1f}, false}, // dry
    };
    for (const Case& c : cases) {
        GameDataWriteHandle handle;
        GribDataContainer* d = ZNGetGribDataForWrite(0, &handle);
        d->SetPosition({5.0f, c.Height, 0.0f});
        d->SetVelocity(c.Velocity);
        Frame(graphic);
        EXPECT_EQ(graphic->AreRipplesOn(), c.Ripples) << c.Height;
        EXPECT_EQ(m_Particles.Suspended[0], !c.Ripples) << c.Height;
        if (c.Ripples) {
            const float* at = graphic->GetRippleCarrier()->GetPosition();
            // The carrier runs ahead by 80 ms of movement: at a speed of 0.1 it lies at 5 + 8 =
            // 13. In the row that walks along z the x stays at 5.
            EXPECT_FLOAT_EQ(at[0], 5.0f + 80.0f * c.Velocity.x);
            EXPECT_FLOAT_EQ(at[1], SnapToOddSixteenth(20.0f) + 0.1f);
        }
    }
    // Removing the tasks ends the graphic while the particle service is still installed, so the
    // deletion can reach the record.
    m_Manager->RemoveAllTasks();
    EXPECT_TRUE(m_Particles.Deleted[0]);
}

// The light hangs 10 units above the Grib and starts as a copy of the global light's colour.
// Poison blends in a tint taken from the data, which must be there under its name.
TEST_F(GribGraphic, TheLightAboveASickGribTakesTheSickColour)
{
    const Color4ub green{0, 255, 0, 255};
    ASSERT_EQ(m_Data->AddResource(XString("Sick.Colour"), &green, 14, 0), S_OK);
    ZNGribGraphicEntity* graphic = Graphic(2);
    const XPointLight* light = graphic->GetLight();
    ASSERT_NE(light, nullptr);
    Frame(graphic);
    EXPECT_EQ(light->m_Position, Grib(2)->GetPosition() + (XVector3{0.0f, 10.0f, 0.0f}));
    EXPECT_EQ(light->m_DiffuseColor, (XVector3{0.8f, 0.8f, 0.75f})); // the global light untinted
    {
        GameDataWriteHandle handle;
        ZNGetGribDataForWrite(2, &handle)->SetPoisonRate(5);
    }
    // The tint comes on by a twentieth an update.
    for (int i = 0; i < 20; ++i)
        Frame(graphic);
    EXPECT_NEAR(light->m_DiffuseColor.x, 0.0f, 1e-5f);
    // The tint scales the light channel by channel. Full green doubles the 0.8 to 1.6, while the
    // zero red and blue of the colour take their channels down to 0.
    EXPECT_NEAR(light->m_DiffuseColor.y, 0.8f * 2.0f, 1e-5f);
    EXPECT_NEAR(light->m_DiffuseColor.z, 0.0f, 1e-5f);
}

TEST_F(GribGraphic, HopAndFlightLandingsRaiseTheirPoofs)
{
    ZNGribGraphicEntity* graphic = Graphic(1);
    // Making the graphic has already recorded its ripple effect. It is dropped here so that index
    // 0 is the first landing.
    m_Particles.Made.clear();
    m_Particles.Positions.clear();
    // Event 8 raises the hop's poof and event 15 the flight's. Both run in one frame, and the
    // effects come in the order in which the events were posted.
    graphic->PostAnimEvent(8, 0.1f);
    graphic->PostAnimEvent(15, 0.0f);
    Frame(graphic);
    ASSERT_EQ(m_Particles.Made.size(), 2u);
    EXPECT_EQ(m_Particles.Made[0], "ZNP_Grib_Hop_Poof");
    EXPECT_EQ(m_Particles.Made[1], "ZNP_Grib_Land_Poof");
    EXPECT_EQ(m_Particles.Positions[0], Grib(1)->GetPosition());
}

TEST_F(GribGraphic, EachGribHasTheHudsLabelAsItsChildToldItsSlot)
{
    // The graphic makes its label from this class GUID without knowing the class. If the two
    // differed, the probe would not be the one created and the checks below would say nothing
    // about it.
    ASSERT_TRUE(GribLabelProbe::kClassGuid == kGribHealthNameEntityGuid);
    ZNGribGraphicEntity* graphic = Graphic(5);
    const TaskId labelTask = graphic->GetLabelTask();
    ASSERT_NE(labelTask, kNoTask);
    auto* label = dynamic_cast<GribLabelProbe*>(m_Manager->GetTask(labelTask));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Slot, 5);
    // The label has to be a child task of the graphic, because it is that tie which removes it
    // along with its parent.
    EXPECT_EQ(m_Manager->GetFirstChildTask(graphic->GetTaskId()), labelTask);
    // It goes with the Grib's graphic.
    m_Manager->RemoveTask(graphic->GetTaskId());
    EXPECT_EQ(m_Manager->GetTask(labelTask), nullptr);
}

TEST_F(GribGraphic, TheClassicVoiceIsTheClassicBankAndSilenceWithVoicesOff)
{
    ZNGribGraphicEntity* graphic = Graphic(0);
    EditGrib(0)->SetSfxBankName("Classic");
    m_Edit.EndEdit();
    // With the option at 0 the request ends before a speech is made at all, so the record stays
    // empty rather than holding a silent entry.
    ASSERT_EQ(ZNSetDataInt("Opt.VoicesOn", 0), S_OK);
    graphic->Say("Jump");
    EXPECT_TRUE(m_Voice.Made.empty());
    ASSERT_EQ(ZNSetDataInt("Opt.VoicesOn", 1), S_OK);
    graphic->Say("Jump");
    ASSERT_EQ(m_Voice.Made.size(), 1u);
    // The bank name "Classic" reaches the voice as the prefix "voclassi", joined to the line by a
    // dot.
    EXPECT_EQ(m_Voice.Made[0], "voclassi.Jump");
    EXPECT_EQ(graphic->GetRig()->GetLipSyncRate(), 25.0f);
    // A second Grib stays silent while the first speaks.
    ZNGribGraphicEntity* other = Graphic(1);
    other->Say("Jump");
    // The recorder goes on reporting the first speech as playing, and this is what holds the
    // second Grib back.
    EXPECT_EQ(m_Voice.Made.size(), 1u);
}

TEST_F(GribGraphic, ClipLengthsComeFromTheLoadedModelWithoutADisplay)
{
    Graphic(0, true);
    // Starts at a value that neither lookup gives back: a clip that is found sets 0 or more and an
    // unknown one sets -1. An index left untouched would show.
    int32_t index = -2;
    EXPECT_EQ(GetActiveGribAnimationLength("TelepadAppear", &index), 1.0f);
    EXPECT_GE(index, 0);
    EXPECT_EQ(GetActiveGribAnimationLength("NoSuchClip", &index), 0.0f);
    EXPECT_EQ(index, -1);
}

// The hands are shapes directly below the arm nodes, told apart by the name of their shader.
// Swapping gloves relies on these names, so a model built without them could not change its hands.
TEST_F(GribGraphic, TheModelsHandsHaveTheirOwnNamedShadersThatGlovesReplace)
{
    ZNGribGraphicEntity* graphic = Graphic(0);
    XNode* shown = graphic->GetModel()->GetShownGraph();
    for (const auto& [arm, name] : {std::pair{"LeftArm", "boggyhand_leftShape_boggyhand_shader"},
                                    std::pair{"RightArm", "boggyhand_rightShape_boggyhand_shader"}}) {
        auto* node = dynamic_cast<XInteriorNode*>(XSearchAction::FindNode(shown, arm));
        ASSERT_NE(node, nullptr) << arm;
        const XSimpleShader* hand = nullptr;
        // Takes the first child that is a shape with a simple shader of the right name. The casts
        // turn down children and shaders of other kinds, so the arm may hold those as well.
        for (uint32_t i = 0; i < node->GetChildCount() && hand == nullptr; ++i)
            if (auto* shape = dynamic_cast<XShape*>(node->GetChild(i)))
                if (auto* shader = dynamic_cast<XSimpleShader*>(shape->m_Shader); shader && shader->m_Name == name)
                    hand = shader;
        ASSERT_NE(hand, nullptr) << name;
        // Drawn in its material, like the rest of the Grib.
        bool material = false;
        for (uint32_t i = 0; i < hand->m_Attributes.GetCount(); ++i)
            material = material || dynamic_cast<const XMaterial*>(hand->m_Attributes[i]) != nullptr;
        EXPECT_TRUE(material) << name;
    }
}

// The shape of a hand: the child of the arm node drawn with the named shader.
const XShape* GribHand(XNode* shown, const char* arm, const char* shader)
{
    // An arm that is missing or can't have children leaves this null; the loop then doesn't run
    // and the result is null. Callers use a null result to show that a hand is gone.
    auto* node = dynamic_cast<XInteriorNode*>(XSearchAction::FindNode(shown, arm));
    for (uint32_t i = 0; node != nullptr && i < node->GetChildCount(); ++i)
        if (auto* shape = dynamic_cast<XShape*>(node->GetChild(i)))
            if (auto* s = dynamic_cast<XSimpleShader*>(shape->m_Shader); s && s->m_Name == shader)
                return shape;
    return nullptr;
}

TEST_F(GribGraphic, GlovesPutTheirOwnHandsOnTheModelAndTheBareHandsComeBack)
{
    (void)AttachmentCaseRecord(m_Data, "Att.Gloves", "Gloves.Knight", kAttachmentGloves, true, true);
    GameDataWriteHandle handle;
    // The gloves are named by the team, while the Grib's own record leaves them out, so the team's
    // choice applies.
    ZNGetTeamDataForWrite(0, &handle)->SetATT_Gloves("Att.Gloves");
    ZNGribGraphicEntity* graphic = Graphic(0);
    XMeshInstance* model = graphic->GetModel();
    // The same graph is searched again after each swap below, so a swap has to change the hands in
    // place, not put a new graph on the model.
    XNode* shown = model->GetShownGraph();
    const XShape* left = GribHand(shown, "LeftArm", "hand_leftShape_shaderl");
    const XShape* right = GribHand(shown, "RightArm", "hand_rightShape_shaderr");
    ASSERT_TRUE(left != nullptr && right != nullptr) << "the gloves' shaders are on the hands";
    EXPECT_EQ(GribHand(shown, "LeftArm", "boggyhand_leftShape_boggyhand_shader"), nullptr);
    // Kept to compare with the bare hands later: if the shaders alone were swapped back, the glove
    // geometry would still be there.
    const XContainer* gloves = left->m_Geometry;
    ASSERT_NE(gloves, nullptr);
    {
        // Another Grib's model keeps its bare hands.
        ZefPtr<XGraphicalInstanceCore> other;
        // A second instance of the same model shows that the swap changed this Grib's copy and not
        // a part that the instances share.
        ASSERT_EQ(m_Models.Get()->CreateInstance("KQ.Grib", other.Put(), 8, false), S_OK);
        XNode* otherShown = static_cast<XMeshInstance*>(other.Get())->GetShownGraph();
        EXPECT_NE(GribHand(otherShown, "LeftArm", "boggyhand_leftShape_boggyhand_shader"), nullptr);
        EXPECT_EQ(GribHand(otherShown, "LeftArm", "hand_leftShape_shaderl"), nullptr);
    }

    // An unlit model draws its vertex colours: the hands' geometry goes with their shaders.
    ASSERT_TRUE(SwapGribHands(model, "KQ.Grib", false));
    EXPECT_EQ(GribHand(shown, "LeftArm", "hand_leftShape_shaderl"), nullptr);
    EXPECT_EQ(GribHand(shown, "RightArm", "hand_rightShape_shaderr"), nullptr);
    const XShape* bare = GribHand(shown, "LeftArm", "boggyhand_leftShape_boggyhand_shader");
    ASSERT_NE(bare, nullptr);
    EXPECT_NE(bare->m_Geometry, gloves);
    ASSERT_TRUE(SwapGribHands(model, "Gloves.Knight", true));
    EXPECT_NE(GribHand(shown, "LeftArm", "hand_leftShape_shaderl"), nullptr);
    // A glove model that isn't known is answered with false instead of a change of hands.
    EXPECT_FALSE(SwapGribHands(model, "NoSuchGloves", true));
}

// A Grib exists here but isn't the active one. The accessors must then give a length of 0 with
// index -1, the origin, or null, and the two calls that play a clip and set a pose must return
// without an effect.
TEST_F(GribGraphic, WithoutAnActiveGribTheAccessorsDoNothing)
{
    Graphic(0, false);
    int32_t index = 5;
    EXPECT_EQ(GetActiveGribAnimationLength("Walk", &index), 0.0f);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(GetActiveGribNodePosition("WeaponLocator"), (XVector3{0.0f, 0.0f, 0.0f}));
    PlayActiveGribAnimation("Walk");
    SetActiveGribWeaponPose(1);
    EXPECT_EQ(GetActiveGribBlendNode(), nullptr);
}

TEST_F(GribGraphic, OneShotsTakeFiveSlotsAndTheLogicsClipReachesTheGraphic)
{
    ZNGribLogicEntity* grib = AddGrib(0, {0.0f, 0.0f, 0.0f}, 0, true);
    ZNGribGraphicEntity* graphic = ZNGribGraphicEntity::Of(grib->GetGraphic());
    ASSERT_NE(graphic, nullptr);
    ZNPlayGribAnimation(grib->GetTaskId(), "Nailed");
    EXPECT_FALSE(graphic->IsOneShotPlaying("Nailed")); // no Grib manager: nothing asked
    // This request goes from the logic straight to its own graphic, so it works without the Grib
    // manager that the call above needed.
    grib->RequestClip("TelepadAppear", true);
    EXPECT_TRUE(graphic->IsOneShotPlaying("TelepadAppear"));
    // Together with "TelepadAppear" these four clips fill the five slots.
    for (const char* clip : {"Nailed", "TelepadVanish", "JetpackBump", "FlyRedBull"})
        graphic->PlayAnimation(clip);
    graphic->PlayAnimation("Death");
    // The sixth clip is dropped. It doesn't push out a clip that is already playing.
    EXPECT_FALSE(graphic->IsOneShotPlaying("Death"));
    grib->RequestClip("TelepadAppear", false);
    EXPECT_FALSE(graphic->IsOneShotPlaying("TelepadAppear"));
}

// Checks how a turn of the look is split between head and eyes. The eyes take the first 6 degrees
// alone, which is 0.6 of the lag of 10, and whatever the head takes is missing from the eyes, so
// the two add up to the look again.
TEST_F(GribGraphic, TheLookLagMovesTheHeadBySquaredSharesAndLeavesTheRestToTheEyes)
{
    const float lag = 10.0f * kDegree;
    // A look of 8 is 2 past the limit, halfway from 6 to 10. Half squared is a quarter, so the
    // head takes 0.5 of the 2 and the eyes keep 7.5. At 12 the share is full and the head takes
    // all 6 of the excess, and 5 stays below the limit. At -8 the head takes the whole excess of 2
    // with no squared share.
    const struct
    {
        float Look, Head, Eyes;
    } cases[] = {{8.0f, 0.5f, 7.5f}, {-8.0f, -2.0f, -6.0f}, {5.0f, 0.0f, 5.0f}, {12.0f, 6.0f, 6.0f}};
    for (const auto& c : cases) {
        float x = c.Look * kDegree, y = 0.0f;
        // Starts with the whole look in x and nothing in y; the call moves part of it over and
        // changes both in place.
        GribRig::SoftLimitTransfer(&x, &y, 0.6f * lag, lag, 0.0f);
        EXPECT_NEAR(y / kDegree, c.Head, 1e-4f) << c.Look;
        EXPECT_NEAR(x / kDegree, c.Eyes, 1e-4f) << c.Look;
    }
}

TEST_F(GribGraphic, LipSyncAtTwentyFiveFramesASecondChangesShapeOnItsFrames)
{
    GribRig rig;
    // Each entry is a mouth shape and the frame on which it starts. At 25 frames a second, frame 5
    // is 0.2 s and frame 10 is 0.4 s.
    rig.SetLipSync({{1, 0}, {7, 5}, {0, 10}}, 25.0f);
    // The speech clock counts 40 ms units; one 20 ms frame adds a half.
    std::vector<int32_t> shapes;
    std::vector<float> blends;
    for (int frame = 0; frame <= 21; ++frame) {
        EXPECT_TRUE(rig.UpdateLipSync()) << frame;
        shapes.push_back(rig.GetMouthShape());
        blends.push_back(rig.GetMouthBlendIn());
        // Set after the update, so that pass n reads a clock of n / 2. Pass 10 sees 5 units of 40
        // ms, which is 0.2 s and the first moment of the second shape.
        rig.SetSpeechClock(float(frame + 1) * 0.5f);
    }
    EXPECT_EQ(shapes[0], 1);  // "A" from 0 s
    EXPECT_EQ(shapes[9], 1);  // still at 0.18 s
    EXPECT_EQ(shapes[10], 7); // "O" from 0.2 s
    EXPECT_EQ(shapes[19], 7); // still at 0.38 s
    EXPECT_EQ(shapes[20], 0); // rest from 0.4 s
    // Once the blend is past 0.9 the old shape is let go, and -1 means that there is none left to
    // blend from.
    EXPECT_EQ(rig.GetPreviousMouthShape(), -1);
    EXPECT_FALSE(rig.UpdateLipSync()); // the table is done
    // The new shape blends in over a few frames: 1/3, 5/9, 19/27, then past 0.9.
    EXPECT_NEAR(blends[11], 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(blends[12], 5.0f / 9.0f, 1e-6f);
    EXPECT_NEAR(blends[13], 19.0f / 27.0f, 1e-6f);
}

TEST_F(GribGraphic, BanksStartingWithAlSpeakAtThirtyFrames)
{
    ASSERT_EQ(ZNSetDataInt("Opt.VoicesOn", 1), S_OK);
    ZNGribGraphicEntity* graphic = Graphic(0);
    graphic->GetRig()->Say("voalien", "Hello", true);
    EXPECT_EQ(graphic->GetRig()->GetLipSyncRate(), 30.0f);
    // The rate is set anew with each line spoken. The 30 of the bank before must not carry over to
    // this one.
    graphic->GetRig()->Say("voclassi", "Hello", true);
    EXPECT_EQ(graphic->GetRig()->GetLipSyncRate(), 25.0f);
}

// The look target is a command that the graphic reads from its actor in the next frame. The
// blink's countdown falls to 0 in that frame, and the frame after starts a new wait of at least
// 500.
TEST_F(GribGraphic, ANewLookTargetMakesTheGribBlinkAtTheNextUpdate)
{
    ZNGribGraphicEntity* graphic = Graphic(0);
    Frame(graphic);
    GribActor* actor = m_Scenes->GetActor(graphic->GetActorSlot());
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->Name, XString("GRIB0"));
    // A Grib owns two actors, itself and the thing it looks at. Scenes find them by these names,
    // which are made from the slot.
    EXPECT_EQ(m_Scenes->GetActor(graphic->GetTargetActorSlot())->Name, XString("GRIB0TARGET"));
    actor->SetLookAtTarget(kActorTargetCamera);
    Frame(graphic);
    EXPECT_EQ(graphic->GetRig()->GetBlinkCountdown(), 0);
    Frame(graphic);
    EXPECT_GE(graphic->GetRig()->GetBlinkCountdown(), 500);
}

TEST_F(GribGraphic, AnAbductedActorShowsTheAbducteeFaceAndNeitherBlinksNorTakesFaces)
{
    ZNGribGraphicEntity* graphic = Graphic(0);
    Frame(graphic);
    GribActor* actor = m_Scenes->GetActor(graphic->GetActorSlot());
    actor->Set(kActorAbducted, true);
    Frame(graphic); // let go by the abduction: a fresh model and rig
    // A face is a command to the rig that is normally taken from the actor. Here it must be taken
    // and cleared without being shown, or it would wait there and appear later.
    actor->Face = "Happy";
    Frame(graphic);
    EXPECT_FALSE(graphic->GetRig()->IsBlinkEnabled());
    EXPECT_EQ(graphic->GetRig()->GetCurrentFaceClip(), -1);
    EXPECT_TRUE(actor->Face.IsEmpty());
}

TEST_F(GribGraphic, AGribLetGoByAnAbductionComesBackAsAFreshModelOnce)
{
    ZNGribGraphicEntity* graphic = Graphic(0);
    Frame(graphic);
    EXPECT_FALSE(graphic->WasModelReloaded());
    // Set before the model is replaced, to show that the new model takes over the hide reasons
    // that the graphic still holds.
    graphic->SetHideFlags(kGribHidePayload);
    m_Scenes->GetActor(graphic->GetActorSlot())->Set(kActorAbducted, true);
    Frame(graphic);
    XMeshInstance* after = graphic->GetModel();
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(graphic->WasModelReloaded());
    EXPECT_FALSE(after->IsVisible());
    EXPECT_TRUE(graphic->GetRig()->IsBound());
    Frame(graphic);
    // The same pointer after another frame shows that the abduction was dealt with once. Otherwise
    // the model would be loaded anew in each frame.
    EXPECT_EQ(graphic->GetModel(), after);
}

// The drawing side may use chance, but not the generator of the game logic. A draw from it would
// shift the numbers that the logic gets afterwards and make the game depend on what is drawn.
TEST_F(GribGraphic, TheGraphicsDrawNothingFromTheLogicGenerator)
{
    ZNGribGraphicEntity* graphic = Graphic(0, true);
    ZefLogicRandomSeed(99);
    const uint32_t before = ZefLogicRandom();
    // The seed is set back, so the next number should again be the one just kept. A single draw
    // during the events and frames below would move the sequence on and give a different one.
    ZefLogicRandomSeed(99);
    for (int32_t id : {13, 15, 17, 22, 19})
        graphic->PostAnimEvent(id, 0.0f);
    for (int i = 0; i < 50; ++i)
        Frame(graphic);
    EXPECT_EQ(ZefLogicRandom(), before);
}

TEST_F(GribGraphic, WithoutPresentationHooksAGribPlaysOnUndrawn)
{
    // Puts the hooks back in its destructor, which also runs when an ASSERT leaves the test early.
    // Otherwise later tests would find their Gribs without graphics.
    struct Restore
    {
        GribPresentationHooks installed = GetGribPresentationHooks();
        ~Restore() { SetGribPresentationHooks(installed); }
    } restore;
    // Empty hooks leave the logic with nobody to make a picture, so the calls below have to cope
    // with a Grib that has no graphic.
    SetGribPresentationHooks({});
    ZNGribLogicEntity* grib = AddGrib(2, {0.0f, 0.0f, 0.0f}, 0, true);
    ASSERT_NE(grib, nullptr);
    EXPECT_EQ(grib->GetGraphic(), nullptr);
    EXPECT_EQ(ZNGribGraphicEntity::ForSlot(2), nullptr);
    grib->RequestClip("TelepadAppear", true);
    // The logic keeps the name of the clip itself, so the request can be read back although no
    // graphic played it.
    EXPECT_STREQ(grib->GetRequestedClip().c_str(), "TelepadAppear");
    grib->SetActive(false);
    EXPECT_FALSE(IsAnyGribSpeaking());
    StopAllGribSpeech();
    // 255 is the answer for a Grib without an actor, as 0 could be a real slot.
    EXPECT_EQ(GetGribActorSlot(2), 255);
}

TEST_F(GribGraphic, EachPostedEventLeadsToItsAnimationState)
{
    // An empty air clip isn't checked, and a null trigger means that no acting trigger at all may
    // be heard.
    struct Case
    {
        std::vector<std::pair<int32_t, float>> Events;
        int32_t State; // after the frame that runs them
        const char* Air;
        const char* Heard; // one "Acting.Trigger" or none
    };
    // Events 2 to 7 all lead into the air and differ in their clip. The clip's name outlasts the
    // landing, as the row of 2 and then 8 still reads "Jump_Start". Death sends trigger 14, but
    // not when the Grib is already drowning. The numbers of the last row, unknown ones among them,
    // leave the Grib walking.
    const Case cases[] = {
        {{{1, 0.0f}}, kGribAnimWalk, "", nullptr},
        {{{2, 0.0f}}, kGribAnimAir, "Jump_Start", nullptr},
        {{{3, 0.0f}}, kGribAnimAir, "Jump", nullptr},
        {{{4, 0.0f}}, kGribAnimAir, "Backflip", nullptr},
        {{{5, 0.0f}}, kGribAnimAir, "Fwdflip", nullptr},
        {{{6, 0.0f}}, kGribAnimAir, "Jump", nullptr},
        {{{7, 0.0f}}, kGribAnimAir, "Fall", nullptr},
        {{{2, 0.0f}, {8, 0.1f}}, kGribAnimWalk, "Jump_Start", nullptr},
        {{{9, 0.0f}}, kGribAnimWalk, "", nullptr},
        {{{13, 0.0f}}, kGribAnimFlying, "", nullptr}, // 4 for its first update only
        {{{14, 0.0f}}, kGribAnimFlying, "", nullptr},
        {{{22, 0.0f}}, kGribAnimFlying, "", nullptr},
        {{{17, 0.0f}}, kGribAnimSlide, "", nullptr},
        {{{18, 0.0f}}, kGribAnimSteered, "", nullptr},
        {{{18, 0.0f}, {8, 0.0f}}, kGribAnimWalk, "", nullptr},
        {{{19, 0.0f}}, kGribAnimDead, "", "Acting.Trigger 14"},
        {{{21, 0.0f}}, kGribAnimDrown, "", nullptr},
        {{{21, 0.0f}, {19, 0.0f}}, kGribAnimDrown, "", nullptr}, // a drowning Grib dies drowning
        {{{16, 0.0f}, {20, 0.0f}, {99, 0.0f}, {-4, 0.0f}}, kGribAnimWalk, "", nullptr},
    };
    ZNGribGraphicEntity* graphic = Graphic(0);
    for (const Case& c : cases) {
        // A hop's landing brings any state back to walking.
        graphic->PostAnimEvent(8, 0.0f);
        Frame(graphic);
        ASSERT_EQ(graphic->GetAnimState(), kGribAnimWalk);
        m_Heard.clear();
        for (const auto& [id, value] : c.Events)
            graphic->PostAnimEvent(id, value);
        Frame(graphic);
        // Names the failing row by its first event, so rows that begin with the same event share a
        // label.
        const std::string named = std::to_string(c.Events.front().first);
        EXPECT_EQ(graphic->GetAnimState(), c.State) << named;
        if (c.Air[0] != '\0')
            EXPECT_STREQ(graphic->GetAirAnimName(), c.Air) << named;
        int triggers = 0;
        // A result of 0 from this search means that the text begins with the prefix, and the
        // comparison then adds one to the count.
        for (const std::string& heard : m_Heard)
            triggers += heard.rfind("Acting.Trigger", 0) == 0;
        EXPECT_EQ(triggers, c.Heard != nullptr ? 1 : 0) << named;
        if (c.Heard != nullptr)
            EXPECT_EQ(Count(c.Heard), 1) << named;
    }
}

// The upward speed decides, not the event: 0.2 is above the limit of 0.1 and tells the scenes,
// 0.05 is below it and doesn't. Both kinds of blast must agree.
TEST_F(GribGraphic, AGribBlastedUpwardsTellsTheScenesWhicheverWayItFlies)
{
    ZNGribGraphicEntity* graphic = Graphic(0);
    for (int32_t id : {13, 14}) {
        for (float up : {0.2f, 0.05f}) {
            {
                GameDataWriteHandle handle;
                ZNGetGribDataForWrite(0, &handle)->SetVelocity({0.1f, up, 0.0f});
            }
            // Lands the Grib from the last round and clears what was heard, so that each blast
            // starts from walking.
            graphic->PostAnimEvent(8, 0.0f);
            Frame(graphic);
            m_Heard.clear();
            graphic->PostAnimEvent(id, 0.0f);
            Frame(graphic);
            EXPECT_EQ(Count("Acting.Trigger 26"), up > 0.1f ? 1 : 0) << id << " " << up;
        }
    }
}

TEST_F(GribGraphic, OneShotsExpireAfterTheirClipAndFreeTheirSlots)
{
    ZNGribGraphicEntity* graphic = Graphic(0, true);
    // Lengths 1.0, 0.3, 0.6, 1.0 and 1.0 s.
    for (const char* clip : {"TelepadAppear", "JetpackBump", "FlyRedBull", "Nailed", "TelepadVanish"})
        PlayActiveGribAnimation(clip);
    PlayActiveGribAnimation("FlyStarburst");
    EXPECT_FALSE(graphic->IsOneShotPlaying("FlyStarburst")); // all five slots busy
    // At 20 ms a frame, 0.3 s is 15 frames, 0.6 s is 30 and 1.0 s is 50. The checks stand a few
    // frames to either side of these ends, at 12 and 20, 25 and 35, and 45 and 55.
    const struct
    {
        int Frames; // since the start
        const char* Clip;
        bool Playing;
    } checks[] = {
        {12, "JetpackBump", true}, {20, "JetpackBump", false},  {25, "FlyRedBull", true},
        {35, "FlyRedBull", false}, {45, "TelepadAppear", true}, {55, "TelepadAppear", false},
    };
    // Runs on across the checks, since their frame numbers count from the start and not from the
    // check before. The rows must therefore be in rising order.
    int frames = 0;
    for (const auto& check : checks) {
        for (; frames < check.Frames; ++frames)
            Frame(graphic);
        EXPECT_EQ(graphic->IsOneShotPlaying(check.Clip), check.Playing) << check.Clip << " " << check.Frames;
    }
    // The freed slots take new clips; stopping one frees it at once.
    PlayActiveGribAnimation("FlyStarburst");
    EXPECT_TRUE(graphic->IsOneShotPlaying("FlyStarburst"));
    StopActiveGribAnimation("FlyStarburst");
    EXPECT_FALSE(graphic->IsOneShotPlaying("FlyStarburst"));
    graphic->StopAllOneShotAnimations();
    EXPECT_FALSE(graphic->IsOneShotPlaying("Nailed"));
}

// Hat and face each have a counter rather than a flag, because a weapon and the Grib's own hiding
// can ask for the same thing at once. The piece comes back when the last of them lets go.
TEST_F(GribGraphic, HatAndFaceHideCountsRiseAndFallWithEachRequest)
{
    (void)AttachmentCaseRecord(m_Data, "Att.TopHat", "JetpackHat", kAttachmentHat, false, true);
    (void)AttachmentCaseRecord(m_Data, "Att.Tash", "JetpackHat", kAttachmentMustache, true, true);
    {
        GameDataWriteHandle handle;
        ZNGetGribDataForWrite(0, &handle)->SetATT_Hat("Att.TopHat");
        ZNGetGribDataForWrite(0, &handle)->SetATT_Tash("Att.Tash");
    }
    ZNGribGraphicEntity* graphic = Graphic(0, true);
    ASSERT_NE(graphic->GetHat(), nullptr);
    ASSERT_NE(graphic->GetMoustache(), nullptr);
    ASSERT_TRUE(graphic->HatHides() && graphic->HatHidesWithFace());
    enum Step
    {
        kHideHat,
        kHideFace,
        kShowHat,
        kShowFace,
        kHideGrib,
        kShowGrib
    };
    // This hat hides both with the Grib and with the face. Hiding the face therefore raises the
    // hat's count too, from 1 to 2, and hiding the Grib adds two to the hat and one to the face,
    // from 1 and 1 to 3 and 2. Showing the Grib takes the same amounts off again, from 2 and 1 to
    // 0 and 0.
    const struct
    {
        Step Do;
        int32_t Hat, Face;
    } steps[] = {
        {kHideHat, 1, 0},  {kHideFace, 2, 1}, {kShowHat, 1, 1}, {kHideGrib, 3, 2},
        {kShowFace, 2, 1}, {kShowGrib, 0, 0}, {kShowHat, 0, 0}, // never below nothing
        {kHideFace, 1, 1}, {kShowFace, 0, 0},
    };
    int i = 0;
    for (const auto& step : steps) {
        switch (step.Do) {
        case kHideHat:
            HideActiveGribAccessories(true, false);
            break;
        case kHideFace:
            HideActiveGribAccessories(false, true);
            break;
        case kShowHat:
            ShowActiveGribAccessories(true, false);
            break;
        case kShowFace:
            ShowActiveGribAccessories(false, true);
            break;
        case kHideGrib:
            graphic->SetHideFlags(kGribHidePayload);
            break;
        case kShowGrib:
            graphic->SetHideFlags(~kGribHidePayload);
            break;
        }
        EXPECT_EQ(graphic->GetHatHideCount(), step.Hat) << "step " << i;
        EXPECT_EQ(graphic->GetFaceHideCount(), step.Face) << "step " << i;
        // A count of zero isn't enough to be seen: the model itself has to be shown as well.
        EXPECT_EQ(graphic->GetHat()->IsVisible(), step.Hat == 0 && graphic->IsModelShown()) << "step " << i;
        EXPECT_EQ(graphic->GetMoustache()->IsVisible(), step.Face == 0 && graphic->IsModelShown()) << "step " << i;
        ++i;
    }
    // Without an active Grib the requests reach nobody.
    graphic->SetActiveGraphic(false);
    HideActiveGribAccessories(true, true);
    EXPECT_EQ(graphic->GetHatHideCount(), 0);
}

// The target heading takes the Grib's value at once, while the heading that is drawn follows in
// limited steps and the tail follows that. The loop checks that the heading doesn't turn back,
// doesn't move more than 0.16 a frame, and stays within a quarter turn of the tail.
TEST_F(GribGraphic, TheHeadingFollowsTheGribWithinAFifthTurnAndTheTailFollowsTheHeading)
{
    ZNGribGraphicEntity* graphic = Graphic(0, true);
    Frame(graphic);
    {
        GameDataWriteHandle handle;
        ZNGetGribDataForWrite(0, &handle)->SetOrientation({0.0f, 1.0f, 0.0f});
    }
    Frame(graphic);
    EXPECT_FLOAT_EQ(graphic->GetTargetHeading(), 1.0f);
    // Clamped to a fifth of a half turn behind, then 0.08 closer at each of the update's two steps.
    EXPECT_NEAR(graphic->GetHeading(), 1.0f - 0.62831855f + 0.16f, 1e-4f);
    float last = graphic->GetHeading();
    for (int i = 0; i < 30; ++i) {
        Frame(graphic);
        const float heading = graphic->GetHeading();
        EXPECT_GE(heading, last - 1e-6f);
        EXPECT_LE(heading - last, 0.16f + 1e-5f);
        EXPECT_LE(std::fabs(heading - graphic->GetTailHeading()), 1.5707964f + 1e-5f);
        last = heading;
    }
    EXPECT_NEAR(graphic->GetHeading(), 1.0f, 1e-3f);
    EXPECT_NEAR(graphic->GetTailHeading(), 1.0f, 1e-3f);
    // Across the half turn the short way round.
    {
        GameDataWriteHandle handle;
        // The same direction with a whole turn added. The heading has to reach the new number
        // within one frame, for going there at 0.16 a frame would spin the Grib right round.
        ZNGetGribDataForWrite(0, &handle)->SetOrientation({0.0f, 1.0f + 6.2831853f, 0.0f});
    }
    Frame(graphic);
    EXPECT_NEAR(graphic->GetHeading(), 1.0f + 6.2831853f, 1e-3f);
}

// A Grib that can't see its look target by moving head and eyes turns its body, a quarter turn for
// each hop. The target heading jumps by the quarter turn, and the drawn heading catches up over
// later frames.
TEST_F(GribGraphic, AStandingGribThatWantsToLookBehindItHopsAQuarterTurnAtATime)
{
    ZNGribGraphicEntity* graphic = Graphic(0);
    Frame(graphic);
    ASSERT_FLOAT_EQ(graphic->GetTargetHeading(), 0.0f);
    GribActor* actor = m_Scenes->GetActor(graphic->GetActorSlot());
    GribActor* target = m_Scenes->GetActor(graphic->GetTargetActorSlot());
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(target, nullptr);
    // Straight behind (the Grib faces +z): a quarter turn left brings it beside, no further.
    target->Position = Grib(0)->GetPosition() + XVector3{0.0f, 9.0f, -200.0f};
    actor->SetLookAtTarget(int8_t(graphic->GetTargetActorSlot()));
    for (int i = 0; i < 5; ++i)
        Frame(graphic);
    // Once beside the Grib the target is within reach of the look, so five frames bring one hop
    // and not two.
    EXPECT_NEAR(graphic->GetTargetHeading(), 1.5707964f, 1e-5f);
    // Behind and to the right of the new heading: a quarter turn back.
    target->Position = Grib(0)->GetPosition() + XVector3{-200.0f, 9.0f, 10.0f};
    actor->SetLookAtTarget(int8_t(graphic->GetTargetActorSlot()));
    for (int i = 0; i < 5; ++i)
        Frame(graphic);
    // From heading 0 the new target lies about 87 degrees to the side, just inside a quarter turn.
    // One hop back is therefore enough.
    EXPECT_NEAR(graphic->GetTargetHeading(), 0.0f, 1e-5f);
    for (int i = 0; i < 30; ++i)
        Frame(graphic);
    EXPECT_NEAR(graphic->GetHeading(), 0.0f, 1e-3f);
}

// Two weapon poses are told apart here: the one set on the Grib turns the expressions off, and the
// one set on the rig turns the looking off. Walking also ends the expressions but leaves the look
// alone.
TEST_F(GribGraphic, AStandingGribShowsExpressionsUnlessItHoldsAWeaponPose)
{
    ZNGribGraphicEntity* graphic = Graphic(0, true);
    ASSERT_TRUE(graphic->GetRig()->IsBound());
    struct Case
    {
        float Speed;
        uint8_t WeaponPose, RigWeaponPose;
        bool Expressions, Looks;
    };
    const Case cases[] = {
        {0.0f, 0, 0, true, true},
        {0.0f, 1, 0, false, true},
        {0.05f, 0, 0, false, true}, // walking
        {0.0f, 0, 1, true, false},
    };
    for (const Case& c : cases) {
        {
            GameDataWriteHandle handle;
            ZNGetGribDataForWrite(0, &handle)->SetVelocity({c.Speed, 0.0f, 0.0f});
        }
        SetActiveGribWeaponPose(c.WeaponPose);
        SetActiveGribRigWeaponBlend(c.RigWeaponPose);
        // Both blends move over time, so 20 frames, or 400 ms, are given for them to settle at 0
        // or 1.
        for (int i = 0; i < 20; ++i)
            Frame(graphic);
        EXPECT_NEAR(graphic->GetRig()->GetExpressionBlend(), c.Expressions ? 1.0f : 0.0f, 1e-3f) << c.Speed;
        EXPECT_NEAR(graphic->GetRig()->GetLookBlend(), c.Looks ? 1.0f : 0.0f, 1e-3f) << c.Speed;
    }
}

TEST_F(GribGraphic, AGribLetGoByAnAbductionComesBackBareButLit)
{
    (void)AttachmentCaseRecord(m_Data, "Att.TopHat", "JetpackHat", kAttachmentHat, false, true);
    {
        GameDataWriteHandle handle;
        ZNGetGribDataForWrite(0, &handle)->SetATT_Hat("Att.TopHat");
    }
    ZNGribGraphicEntity* graphic = Graphic(0);
    ASSERT_NE(graphic->GetHat(), nullptr);
    ASSERT_NE(graphic->GetLight(), nullptr);
    Frame(graphic);
    m_Scenes->GetActor(graphic->GetActorSlot())->Set(kActorAbducted, true);
    Frame(graphic);
    ASSERT_TRUE(graphic->WasModelReloaded());
    // The fresh model doesn't put the hat back on, although the data still names it.
    EXPECT_EQ(graphic->GetHat(), nullptr);
    EXPECT_NE(graphic->GetLight(), nullptr);
    EXPECT_TRUE(graphic->GetModel()->IsVisible());
    // It goes on taking events.
    graphic->PostAnimEvent(7, 0.0f);
    Frame(graphic);
    EXPECT_STREQ(graphic->GetAirAnimName(), "Fall");
}

TEST_F(GribGraphic, EffectsStartAtTheActiveGribsLocatorsOnlyWhileAGribIsActive)
{
    Graphic(1, false);
    // There is a Grib, but no active one, and the handle 0 says that no effect was made.
    EXPECT_EQ(CreateParticleEffectAtActiveGrib("ZNP_Sparks", "WeaponLocator", kNoTask), 0u);
    ZNGribGraphicEntity* graphic = Graphic(0, true);
    // Drops the ripple effects that the two graphics recorded when they were made, so that the
    // list below holds the sparks alone.
    m_Particles.Made.clear();
    EXPECT_NE(CreateParticleEffectAtActiveGrib("ZNP_Sparks", "WeaponLocator", graphic->GetTaskId()), 0u);
    EXPECT_EQ(m_Particles.Made, std::vector<std::string>{"ZNP_Sparks"});
}

TEST_F(GribGraphic, SlipperinessWatchPointAndSnapHelpers)
{
    // Ground holds a Grib when its normal points up enough for its kind. Kind 0 holds at 0.7, a
    // slope of about 46 degrees, but not at 0.5, which is 60. Kind 1 needs more: 0.7 slips and
    // 0.98, about 11 degrees, holds. Kind 9 holds at 0.7 as kind 0 does.
    const struct
    {
        float NormalY;
        uint32_t Kind;
        bool Holds;
    } slopes[] = {{0.7f, 0, true}, {0.7f, 1, false}, {0.98f, 1, true}, {0.5f, 0, false}, {0.7f, 9, true}};
    for (const auto& s : slopes)
        EXPECT_EQ(GribShouldNotSlipOnLand(XVector3{0.0f, s.NormalY, 0.0f}, s.Kind), s.Holds)
            << s.NormalY << " " << s.Kind;
    // Set beforehand, so that the check below can tell that a new watch point clears the report of
    // the old one.
    GetPayloadWatchPoint().Reported = true;
    SetWatchPoint({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(GetPayloadWatchPoint().Position, (XVector3{1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(GetPayloadWatchPoint().Set);
    EXPECT_FALSE(GetPayloadWatchPoint().Reported);
    // 2.0 is 32 sixteenths, an even number, and goes to 33 sixteenths or 2.0625. 2.07 is a little
    // over 33 and comes down to the same value.
    EXPECT_EQ(SnapToOddSixteenth(2.0f), 2.0625f);
    EXPECT_EQ(SnapToOddSixteenth(2.07f), 2.0625f);
    XVector3 v{0.0f, 3.0f, 6.0f};
    // The weight of 2 counts the old vector twice against the target once: x is (2 * 0 + 3) / 3 =
    // 1 and z is (2 * 6 + 0) / 3 = 4. An equal y stays as it is.
    BlendVectorTowards(&v, {3.0f, 3.0f, 0.0f}, 2.0f);
    EXPECT_EQ(v, (XVector3{1.0f, 3.0f, 4.0f}));
}

TEST_F(GribGraphic, TheFirstUpdateCountsOneStepAndLaysTheTailAtOnce)
{
    BuildGround();
    ZNGribGraphicEntity* graphic = Graphic(0);
    // However long since the Grib was made, its first frame is one 20 ms step.
    m_Time += 1000;
    graphic->Update(m_Time);
    // The jump of 1000 ms isn't counted. The second update is measured normally and adds its full
    // 100 to reach 120.
    EXPECT_EQ(graphic->GetIdleTimer(), 20);
    // The sweep from 7 up meets the ground at its sixth step: atan(-1 / 6) over a quarter turn.
    EXPECT_NEAR(graphic->GetTailAngle(), -0.1051f, 0.002f);
    m_Time += 100;
    graphic->Update(m_Time);
    EXPECT_EQ(graphic->GetIdleTimer(), 120);
}

// The clip's state on the Grib's model: weight, and a rate above 0 while it plays through.
const XAnimClipState* ClipState(ZNGribGraphicEntity* graphic, const char* clip)
{
    // The lookup leaves -1 for a clip that the model doesn't have, and the result is then null.
    // The state returned is the live one inside the model's animation, so a caller that keeps the
    // pointer sees the weight change as the model is updated.
    int32_t index = -1;
    (void)graphic->AnimationLength(clip, &index);
    XAnimInstance* animation = graphic->GetModel() != nullptr ? graphic->GetModel()->GetAnimation() : nullptr;
    return index >= 0 && animation != nullptr ? animation->GetClipState(uint32_t(index)) : nullptr;
}

TEST_F(GribGraphic, LandingsVaultsAndLookingHopsPlayTheirClipsThroughInsteadOfHoldingTheFirstFrame)
{
    struct Case
    {
        std::vector<std::pair<int32_t, float>> Events;
        const char* Clip;
        float Weight;
    };
    // The weight of a landing fits five times the size of the event's value, held at 1: 0.1 gives
    // 0.5, while -0.5 and the 0.2 used further down give 1. A vault plays at full weight whatever
    // its value of 0.
    const Case cases[] = {
        {{{2, 0.0f}, {8, 0.1f}}, "Land", 0.5f},  // a soft hop landing shows half the landing
        {{{2, 0.0f}, {8, -0.5f}}, "Land", 1.0f}, // a hard one all of it
        {{{9, 0.0f}}, "Vault", 1.0f},
    };
    ZNGribGraphicEntity* graphic = Graphic(0);
    Frame(graphic);
    for (const Case& c : cases) {
        for (const auto& [id, value] : c.Events)
            graphic->PostAnimEvent(id, value);
        Frame(graphic);
        const XAnimClipState* state = ClipState(graphic, c.Clip);
        ASSERT_NE(state, nullptr) << c.Clip;
        EXPECT_FLOAT_EQ(state->Weight, c.Weight) << c.Clip;
        EXPECT_GT(state->Rate, 0.0f) << c.Clip;
        // Once through, the clip has left its end pose and its weight goes.
        (void)graphic->GetModel()->Update(1.0f);
        EXPECT_EQ(state->Weight, 0.0f) << c.Clip;
    }
    // A jump takes a landing still playing away at once.
    graphic->PostAnimEvent(2, 0.0f);
    graphic->PostAnimEvent(8, 0.2f);
    Frame(graphic);
    ASSERT_EQ(ClipState(graphic, "Land")->Weight, 1.0f);
    graphic->PostAnimEvent(3, 0.0f);
    Frame(graphic);
    // The jump cuts the landing short. If its weight stayed, the landing pose would mix with the
    // jump.
    EXPECT_EQ(ClipState(graphic, "Land")->Weight, 0.0f);

    // A standing Grib hopping round to look behind it plays the hop.
    GribActor* actor = m_Scenes->GetActor(graphic->GetActorSlot());
    GribActor* target = m_Scenes->GetActor(graphic->GetTargetActorSlot());
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(target, nullptr);
    graphic->PostAnimEvent(8, 0.0f);
    Frame(graphic);
    target->Position = Grib(0)->GetPosition() + XVector3{0.0f, 9.0f, -200.0f};
    actor->SetLookAtTarget(int8_t(graphic->GetTargetActorSlot()));
    // Stops at the frame in which the target heading changes, as that is when the hop begins and
    // its clip still has full weight.
    for (int i = 0; i < 3 && graphic->GetTargetHeading() == 0.0f; ++i)
        Frame(graphic);
    ASSERT_NEAR(graphic->GetTargetHeading(), 1.5707964f, 1e-5f);
    const XAnimClipState* hop = ClipState(graphic, "HopLeft");
    ASSERT_NE(hop, nullptr);
    EXPECT_FLOAT_EQ(hop->Weight, 1.0f);
    EXPECT_GT(hop->Rate, 0.0f);
}

// A scene leaves the effect on the actor as a command. The graphic starts it in its next frame and
// empties the field, which keeps the same command from starting an effect in each later frame.
TEST_F(GribGraphic, AnEffectASceneStartsOnAGribFollowsTheNamedLocatorAndIsTakenOnce)
{
    ZNGribGraphicEntity* graphic = Graphic(0);
    GribActor* actor = m_Scenes->GetActor(graphic->GetActorSlot());
    ASSERT_NE(actor, nullptr);
    Frame(graphic);
    const size_t before = m_Particles.Made.size();
    actor->SetEffect("ZNP_Sparkle", "HatLocator");
    Frame(graphic);
    ASSERT_EQ(m_Particles.Made.size(), before + 1);
    EXPECT_EQ(m_Particles.Made.back(), "ZNP_Sparkle");
    EXPECT_EQ(m_Particles.Locators.back(), "HatLocator");
    // The graphic's own task is named as the owner, not the scene that asked for the effect.
    EXPECT_EQ(m_Particles.Owners.back(), graphic->GetTaskId());
    EXPECT_TRUE(actor->Effect.IsEmpty());
    Frame(graphic);
    EXPECT_EQ(m_Particles.Made.size(), before + 1);
    // Without an effects service the command is still taken, and nothing starts.
    ZNSetParticleEffects(nullptr);
    actor->SetEffect("ZNP_Sparkle", "HatLocator");
    Frame(graphic);
    // The command is cleared even with nobody to carry it out. Left in place, it would start late,
    // once a service is there again.
    EXPECT_TRUE(actor->Effect.IsEmpty());
    // Put back before the test ends, as the fixture's own effects still belong to this service.
    ZNSetParticleEffects(&m_Particles);
    EXPECT_EQ(m_Particles.Made.size(), before + 1);
}

} // namespace

namespace {

// Has the Gribs made by the Grib manager from the match data and game messages, instead of adding
// them one at a time, so that messages sent to the manager reach real graphics.
class GribManagerPictures : public GribGraphic
{
protected:
    // Two Gribs of two teams spawned by the manager, each with its picture.
    void SpawnTwo()
    {
        // The team and Grib records are filled in before the manager is added, since the spawning
        // that the message sets off works from them.
        for (int32_t slot : {0, 1}) {
            GameDataWriteHandle edit;
            ZNGetTeamDataForWrite(slot, &edit)->SetActive(true);
            GribDataContainer* d = ZNGetGribDataForWrite(slot, &edit);
            d->SetActive(true);
            d->SetTeamIndex(uint8_t(slot));
            d->SetEnergy(100);
            d->SetSpawn("spawn");
        }
        AddManager();
        Pass(m_Time);
        Send("GribManager.Reinitialise");
        // An ASSERT in a helper leaves just the helper, so a test goes on after a failed spawn.
        for (int32_t slot : {0, 1})
            ASSERT_NE(m_GribManager->PresentationOf(slot), nullptr) << slot;
    }
};

TEST_F(GribManagerPictures, TheManagerHasTheNamedOrActiveGribSpeakAndNamesItsActor)
{
    SpawnTwo();
    ASSERT_TRUE(ZNBroadcastGribSay("Jump", 1));
    ASSERT_EQ(m_Voice.Made.size(), 1u);
    EXPECT_EQ(m_Voice.Made[0], "voclassi.Jump");
    // The recorder doesn't end speeches by itself, and a Grib stays silent while another speaks,
    // so the first line is marked as finished by hand.
    m_Voice.Playing.assign(m_Voice.Playing.size(), false); // the first Grib has finished
    Send("GameLogic.ActivateNextGrib");
    const int32_t active = Int("ActiveGribIndex");
    ASSERT_GE(active, 0);
    // A slot of -1 stands for the active Grib, which is why a turn has to be started first.
    ASSERT_TRUE(ZNBroadcastGribSay("Punch", -1));
    ASSERT_EQ(m_Voice.Made.size(), 2u);
    EXPECT_EQ(m_Voice.Made[1], "voclassi.Punch");
    // A slot without a Grib, or a plain record under the name, says nothing.
    ASSERT_TRUE(ZNBroadcastGribSay("Jump", 9));
    Send("Grib.Say");
    EXPECT_EQ(m_Voice.Made.size(), 2u);

    // Setting a value fails when there is no resource of that name yet, and in that case it is
    // added.
    if (ZefFailed(ZNSetDataString("Grib.ActorName", "Hero"))) {
        ASSERT_EQ(m_Data->AddResource(XString("Grib.ActorName"), "Hero", 14, 0), S_OK);
    }
    // The message carries the slot alone; the new name is read from the data, so it has to be
    // there before the message is sent.
    SendInt("Grib.SetActorName", 1);
    const uint8_t actor = m_GribManager->PresentationOf(1)->GetActorSlot();
    ASSERT_NE(m_Scenes->GetActor(actor), nullptr);
    EXPECT_STREQ(m_Scenes->GetActor(actor)->Name.c_str(), "Hero");
    SendInt("Grib.SetActorName", 12); // no Grib there: nothing
}

// The cheer comes from a team mate of the Grib whose turn it was, and from that Grib itself when
// its team has no other. Giving each Grib its own voice bank lets the test read from the speech's
// name who cheered.
TEST_F(GribManagerPictures, AGoodShotIsCheeredByATeamMateOfTheTurnsGribOrByItselfWhenAlone)
{
    // Team 0 has slots 0 and 1, team 1 slot 2; each Grib speaks with its own bank.
    const int32_t teams[] = {0, 0, 1};
    for (int32_t slot : {0, 1, 2}) {
        GameDataWriteHandle edit;
        ZNGetTeamDataForWrite(teams[slot], &edit)->SetActive(true);
        GribDataContainer* d = ZNGetGribDataForWrite(slot, &edit);
        d->SetActive(true);
        d->SetTeamIndex(uint8_t(teams[slot]));
        d->SetEnergy(100);
        d->SetSpawn("spawn");
        d->SetSfxBankName(("vo" + std::to_string(slot)).c_str());
    }
    AddManager();
    Pass(m_Time);
    Send("GribManager.Reinitialise");
    // Before any turn there is no shot to praise.
    Send("Grib.GoodShot");
    EXPECT_TRUE(m_Voice.Made.empty());
    std::map<int32_t, std::string> cheer;
    // Four turns are enough for each of the three Gribs to shoot at least once, which the size of
    // the map confirms afterwards. A Grib that shoots twice writes its entry again.
    for (int turn = 0; turn < 4; ++turn) {
        Send("GameLogic.ActivateNextGrib");
        // Read while the turn is still on, because the praise is sent after the Grib has stood
        // down.
        const int32_t shooter = Int("ActiveGribIndex");
        ASSERT_GE(shooter, 0);
        ASSERT_LE(shooter, 2);
        // The praise comes once the turn's Grib has stood down.
        Send("GameLogic.EndTurn");
        const size_t before = m_Voice.Made.size();
        Send("Grib.GoodShot");
        ASSERT_EQ(m_Voice.Made.size(), before + 1) << "turn " << turn;
        cheer[shooter] = m_Voice.Made.back();
        // Marks the cheer as finished; while it played, the cheer of the next turn would be held
        // back.
        m_Voice.Playing.assign(m_Voice.Playing.size(), false);
    }
    ASSERT_EQ(cheer.size(), 3u);
    // Slot 0 is cheered by slot 1 and the other way round, while slot 2 is alone in its team and
    // cheers for itself.
    EXPECT_EQ(cheer[0], "vo1.Cheer");
    EXPECT_EQ(cheer[1], "vo0.Cheer");
    EXPECT_EQ(cheer[2], "vo2.Cheer");
    // With the voices off nobody cheers.
    ASSERT_EQ(ZNSetDataInt("Opt.VoicesOn", 0), S_OK);
    const size_t before = m_Voice.Made.size();
    Send("Grib.GoodShot");
    EXPECT_EQ(m_Voice.Made.size(), before);
}

} // namespace
