// The girder kit over real land: the ghost appears before the Grib and moves in steps, never out
// of the cube around where the Grib stood; a place at or below the water is refused with a gong;
// after 45 girders in the match the ghost is red and placing only sounds the gong; a girder that
// the landscape refuses (no such piece, or its frame and voxel id limits) is not counted; a placed
// girder becomes a land frame and closes the shot.
#include "tests/code/brantle/weapons/UtilityTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandWorld.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/weapons/GirderKitLogicEntity.h"
#include "code/brantle/weapons/graphics/GirderKitGraphicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Every "Girder.TemplateSmall" piece is a solid block of 6 x 4 x 6 voxels of 10 units.
class GirderPieceWorld : public LandWorld
{
public:
    // A null return stands for the landscape refusing the piece. It is given when m_bPieces is
    // off, when no store is set and for any other resource name.
    PC_LandFrame* CreateLandPiece(const char* resource) override
    {
        if (!m_bPieces || !m_Store || std::string(resource) != "Girder.TemplateSmall")
            return nullptr;
        LandFramePseudoEntity loader;
        loader.CreateFrame();
        (void)loader.LoadFromStore(*m_Store, XMatrix43::Identity, 60000);
        PC_LandFrame* frame = loader.GetFrame();
        // The loader is a local and goes away on return, so the extra reference is what the caller
        // receives to keep the frame alive.
        frame->AddRef();
        return frame;
    }
    // The limit cases switch this off to make a girder fail for lack of a piece while the match
    // limit is not reached.
    bool m_bPieces = true;
    ZefPtr<LandFrameStore> m_Store;
};

class GirderKitTest : public UtilityFixture
{
protected:
    // The listed messages are the ones the tests count through Heard: the charge, the close of the
    // shot and the launch.
    GirderKitTest() : UtilityFixture({"GameLogic.DecrementInventory", "Weapon.Delete", "Weapon.LaunchPayload"})
    {
        SetValue("Grib.EyeLevelOffset", 10.0f);
        SetValue("Weapon.Girder.MaxDistance", 100.0f);
        SetValue("Girder.TotalNumberPlaced", int32_t(0));
        // The water starts well below the Grib, who stands at height 0, so it does not refuse
        // places unless a test raises it.
        SetValue("Water.Level", -50.0f);
        // With the scale of 10 set below, the block measures 60 x 40 x 60 units.
        m_Pieces.m_Store = MakeStore("girder", 6, 4, 6, 1);
        m_Pieces.m_Store->m_Scale = {10.0f, 10.0f, 10.0f};
        SetLandWorld(&m_Pieces);
    }
    ~GirderKitTest() override
    {
        // The girder is let go before the land world is unset, and the world is unset because it
        // is a member of this fixture and must not stay registered after it.
        m_Girder.Reset();
        SetLandWorld(nullptr);
    }

    // The ground and the active Grib must exist before the girder, whose ghost takes its first
    // place from them. Tests set the water, distance, match total and piece switch before calling
    // this, so that the first place is already judged by them.
    void Start()
    {
        BuildGround();
        m_World.m_Grib = AddGrib(0, {0.0f, 0.0f, 0.0f});
        RunTicks(1);
        EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 0), S_OK);
        m_Girder = ZefPtr<GirderKitLogicEntity>(
            static_cast<GirderKitLogicEntity*>(GirderKitLogicEntity::sClass.CreateInstance()));
        ASSERT_NE(m_Manager->AddTask(m_Girder.Get()), kNoTask);
        RunTicks(4); // appear and test the first place
        ASSERT_EQ(m_Girder->GetState(), GirderKitLogicEntity::kWaiting);
    }
    // Holds a direction for the moves, each four ticks.
    void Hold(const char* direction, int moves)
    {
        Send((std::string("Girder.") + direction + ".Pressed").c_str());
        // Four ticks make one move attempt, so the number of moves is exact: three refused moves
        // sound three gongs. The four ticks after the release let the last move settle before the
        // test looks at it.
        RunTicks(4 * moves);
        Send((std::string("Girder.") + direction + ".Released").c_str());
        RunTicks(4);
    }

    GirderPieceWorld m_Pieces;
    ZefPtr<GirderKitLogicEntity> m_Girder;
};

// Axis is 0 for x, 1 for y and 2 for z. Limit is the signed distance from the start position at
// which the ghost must stop on that axis.
struct CubeCase
{
    const char* Name;
    const char* Direction;
    int Axis;
    float Limit;
};

class GirderCube : public GirderKitTest, public ::testing::WithParamInterface<CubeCase>
{
};

TEST_P(GirderCube, TheGhostStaysInTheCube)
{
    SetValue("Weapon.Girder.MaxDistance", 30.0f);
    Start();
    const XVector3 start = m_Girder->GetStartPosition();
    // Twelve moves keep pushing after the limit is met. The ghost must end exactly 30 units out,
    // neither short of the wall nor past it.
    Hold(GetParam().Direction, 12);
    const XVector3 ghost = m_Girder->GetGhostPosition();
    const float moved[3] = {ghost.x - start.x, ghost.y - start.y, ghost.z - start.z};
    // The other two axes are checked as well, so a move may not carry the ghost out of the cube
    // sideways.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_LE(std::fabs(moved[axis]), 30.0f) << "axis " << axis;
    EXPECT_FLOAT_EQ(moved[GetParam().Axis], GetParam().Limit);
}

// The signs follow from a Grib who faces along +z: her right is -x, her left +x and backward -z.
INSTANTIATE_TEST_SUITE_P(Moves, GirderCube,
                         ::testing::Values(CubeCase{"Raise", "Raise", 1, 30.0f},
                                           CubeCase{"Right", "Move.Right", 0, -30.0f},
                                           CubeCase{"Left", "Move.Left", 0, 30.0f},
                                           CubeCase{"Backward", "Move.Backward", 2, -30.0f}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GirderKitTest, APlaceAtOrBelowTheWaterIsRefused)
{
    SetValue("Water.Level", 500.0f);
    Start();
    const XVector3 appeared = m_Girder->GetGhostPosition();
    // The first place has already sounded at least one gong, so the later count is taken relative
    // to this one.
    const int gongs = m_Girder->GetGongs();
    EXPECT_GE(gongs, 1) << "even the first place is under water";
    Hold("Raise", 3);
    EXPECT_EQ(m_Girder->GetGhostPosition(), appeared);
    EXPECT_EQ(m_Girder->GetGongs(), gongs + 3);
}

TEST_F(GirderKitTest, APlacedGirderBecomesLandAndClosesTheShot)
{
    Start();
    Hold("Raise", 6); // clear of the ground and of the Grib
    // The two reasons for a blocked place are asserted separately, with the height, so that a
    // failure tells which of them was met.
    ASSERT_FALSE(m_Girder->IsLandBlocked()) << m_Girder->GetGhostPosition().y;
    ASSERT_FALSE(m_Girder->IsObjectBlocked()) << m_Girder->GetGhostPosition().y;
    EXPECT_FALSE(m_Girder->IsRed());
    // The ground has frames of its own, so the girder is measured as an increase of one.
    const uint32_t frames = GetLandFrameCount();
    Send("Girder.Place");
    EXPECT_EQ(GetLandFrameCount(), frames + 1);
    EXPECT_EQ(m_Girder->GetPlaced(), 1);
    int32_t total = 0;
    EXPECT_EQ(ZNGetDataInt("Girder.TotalNumberPlaced", &total), S_OK);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(Heard("Weapon.Delete"), 1) << "the shot closed";
    EXPECT_EQ(Heard("GameLogic.DecrementInventory"), 1);
    EXPECT_EQ(Heard("Weapon.LaunchPayload"), 1);
    Send("Girder.Place");
    EXPECT_EQ(GetLandFrameCount(), frames + 1) << "one girder a use";
}

// Red and Placed are separate because they can differ: a missing piece is found out when placing
// is tried, so the ghost is not red although nothing gets placed.
struct LimitCase
{
    const char* Name;
    int32_t PlacedBefore;
    bool Pieces;
    bool Red;
    bool Placed;
};

class GirderLimit : public GirderKitTest, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(GirderLimit, TheMatchLimitAndTheLandscapesRefusal)
{
    const LimitCase& c = GetParam();
    SetValue("Girder.TotalNumberPlaced", c.PlacedBefore);
    m_Pieces.m_bPieces = c.Pieces;
    Start();
    Hold("Raise", 6);
    EXPECT_EQ(m_Girder->IsRed(), c.Red);
    auto ghost = AddGraphic<GirderKitGraphicEntity>(m_Girder->GetTaskId());
    (void)ghost->Update(m_Girder->GetMoveTime() + 100);
    // Red is shown by taking the green out of the ghost's tint, and the light next to it loses
    // both green and blue.
    EXPECT_EQ(ghost->GetTint().Green, c.Red ? 0.0f : 1.0f) << "red where it may not go";
    EXPECT_EQ(m_Graphics.m_LightColour, (XVector3{1.0f, c.Red ? 0.0f : 1.0f, c.Red ? 0.0f : 1.0f}));
    const uint32_t frames = GetLandFrameCount();
    const int gongs = m_Girder->GetGongs();
    Send("Girder.Place");
    int32_t total = 0;
    EXPECT_EQ(ZNGetDataInt("Girder.TotalNumberPlaced", &total), S_OK);
    EXPECT_EQ(total, c.PlacedBefore + (c.Placed ? 1 : 0));
    EXPECT_EQ(GetLandFrameCount(), frames + (c.Placed ? 1u : 0u));
    // Both kinds of refusal sound one gong, and neither adds to the match total or the land
    // frames.
    EXPECT_EQ(m_Girder->GetGongs(), gongs + (c.Placed ? 0 : 1));
    EXPECT_EQ(Heard("GameLogic.DecrementInventory"), c.Placed ? 1 : 0) << "a refused girder costs nothing";
}

// The limit is tested on both sides: with 44 placed the 45th still goes through, while with 45
// placed the next is refused.
INSTANTIATE_TEST_SUITE_P(Cases, GirderLimit,
                         ::testing::Values(LimitCase{"The44th", 43, true, false, true},
                                           LimitCase{"The45th", 44, true, false, true},
                                           LimitCase{"After45", 45, true, true, false},
                                           LimitCase{"NoSuchPiece", 0, false, false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GirderKitTest, CancellingBeforePlacingChargesNothing)
{
    Start();
    Send("Girder.Cancel");
    EXPECT_EQ(Heard("Weapon.Delete"), 1);
    EXPECT_EQ(Heard("GameLogic.DecrementInventory"), 0);
}

TEST_F(GirderKitTest, TheGhostGlidesAlongItsLastMoveAndHidesOncePlaced)
{
    Start();
    // The ghost is first lifted clear so that the single move below is accepted and leaves a
    // motion to glide along.
    Hold("Raise", 6);
    auto ghost = AddGraphic<GirderKitGraphicEntity>(m_Girder->GetTaskId());
    Send("Girder.Raise.Pressed");
    RunTicks(4);
    // The move time is kept before the key is released, because the glide is measured from the
    // moment of this move.
    const uint32_t moved = m_Girder->GetMoveTime();
    ASSERT_GT(m_Girder->GetMotionVelocity().y, 0.0f);
    const XVector3 glide = GirderKitGraphicEntity::GhostPositionAt(*m_Girder, moved + 10);
    EXPECT_FLOAT_EQ(glide.y, m_Girder->GetPreviousPosition().y + 3.0f) << "0.3 a millisecond for 10 ms";
    // After 20 ms the glide has ended and the drawn place equals the logical one.
    EXPECT_EQ(GirderKitGraphicEntity::GhostPositionAt(*m_Girder, moved + 20), m_Girder->GetGhostPosition());
    Send("Girder.Raise.Released");
    RunTicks(4);
    (void)ghost->Update(m_Girder->GetMoveTime() + 100);
    // This update lies 100 ms after the move, well past the glide, so the graphic must stand on
    // the ghost position itself.
    EXPECT_TRUE(ghost->IsShown());
    EXPECT_EQ(ghost->GetPosition(), m_Girder->GetGhostPosition());
    Send("Girder.Place");
    ASSERT_EQ(m_Girder->GetPlaced(), 1);
    // Once the girder is placed the graphic hides itself and asks for no more updates.
    EXPECT_EQ(ghost->Update(0), kTaskNoMoreUpdates);
    EXPECT_FALSE(ghost->IsShown());
}

} // namespace
