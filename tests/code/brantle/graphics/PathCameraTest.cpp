// The path camera: a spline through named points of the land that passes exactly through each
// knot and reaches the next after the steps value's number of steps, loops that run on and report
// every knot, the stop message sent once when the second path ends, and flights that cannot hold
// the round clock for good: empty, unknown, not-a-number and out-of-range path data still end,
// and an endless flight hands the view back after its longest time.
#include "tests/code/brantle/graphics/CameraTestSupport.h"

#include "code/brantle/camera/CameraKind.h"
#include "code/brantle/camera/CameraPath.h"
#include "code/brantle/camera/PathCamera.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/rules/WorldLand.h"
#include "tests/support/InfoLogCapture.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace {

const float kPathNoNumber = std::numeric_limits<float>::quiet_NaN();

// A land whose named points are the test's.
class KnotLand : public WorldLand
{
public:
    bool FindSpawnPoint(const char* name, XVector3* position) override
    {
        auto found = Points.find(name);
        if (found == Points.end())
            return false;
        *position = found->second;
        return true;
    }
    std::map<std::string, XVector3> Points;
};

class PathCameraTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Land.Points = {{"A", {0, 0, 0}}, {"B", {100, 0, 0}}, {"C", {100, 0, 100}}, {"Eye", {0, 50, -100}}};
        SetWorldLand(&m_Land);
        Flight("", "", 10, 10);
        SetInt("Camera.Path.Loop.Position", 0);
        SetInt("Camera.Path.Loop.LookAt", 0);
        SetFloat("Camera.Path.Tension.Position", 0.0f);
        SetFloat("Camera.Path.Tension.LookAt", 0.0f);
        SetInt("Camera.Path.DrawDebugDots", 0);
        SetText("Camera.Path.Knot", "");
    }
    void TearDown() override
    {
        SetWorldLand(nullptr);
        CameraTest::TearDown();
    }
    void Flight(const char* position, const char* lookAt, int32_t positionSteps, int32_t lookAtSteps)
    {
        SetText("Camera.Path.Knots.Position", position);
        SetText("Camera.Path.Knots.LookAt", lookAt);
        SetInt("Camera.Path.Steps.Position", positionSteps);
        SetInt("Camera.Path.Steps.LookAt", lookAtSteps);
    }
    std::string Knot()
    {
        const char* text = nullptr;
        return ZefSucceeded(ZNGetDataString("Camera.Path.Knot", &text)) ? text : "";
    }

    KnotLand m_Land;
};

TEST_F(PathCameraTest, TheSplinePassesThroughEachKnotAndTheNextStepReportsTheEnd)
{
    CameraMessageNoter* noter = Noter({"Camera.Path.Reached.Knot", "Camera.Path.Stopped"});
    Flight("A B", "Eye", 10, 10);
    PathCamera camera("Path", kCameraKindPathFlight);
    camera.Activate();
    // The first step runs at once, at the first knot.
    EXPECT_EQ(camera.Position, (XVector3{0, 0, 0}));
    EXPECT_EQ(camera.Target, (XVector3{0, 50, -100}));
    EXPECT_EQ(noter->Count("Camera.Path.Stopped"), 0u);
    float last = 0.0f;
    for (int step = 2; step <= 10; ++step) {
        camera.Update(0.02f, nullptr);
        ASSERT_GT(camera.Position.x, last) << step;
        ASSERT_LT(camera.Position.x, 100.0f) << step;
        ASSERT_EQ(camera.Position.y, 0.0f);
        last = camera.Position.x;
        // The end knots stand in for the missing outer ones: the curve is symmetric.
        if (step == 6) {
            EXPECT_NEAR(camera.Position.x, 50.0f, 1e-3f);
        }
    }
    // Ten steps reached the second knot ...
    EXPECT_EQ(noter->Count("Camera.Path.Reached.Knot"), 1u);
    EXPECT_EQ(Knot(), "B");
    ASSERT_NE(camera.GetPositionPath(), nullptr);
    // ... which the next step shows, ending the flight.
    camera.Update(0.02f, nullptr);
    EXPECT_EQ(camera.Position, (XVector3{100, 0, 0}));
    EXPECT_EQ(camera.GetPositionPath(), nullptr);
    EXPECT_EQ(noter->Count("Camera.Path.Stopped"), 1u);
    camera.Update(0.02f, nullptr);
    EXPECT_EQ(noter->Count("Camera.Path.Stopped"), 1u);
    EXPECT_EQ(camera.Position, (XVector3{100, 0, 0}));
}

TEST_F(PathCameraTest, ALoopRunsThroughItsKnotsInTurnAndNeverStops)
{
    CameraMessageNoter* noter = Noter({"Camera.Path.Reached.Knot", "Camera.Path.Stopped"});
    Flight("A,B, C", "Eye", 10, 10);
    SetInt("Camera.Path.Loop.Position", 1);
    PathCamera camera("Path", kCameraKindPathFlight);
    camera.Activate();
    std::string order;
    for (int step = 2; step <= 60; ++step) {
        camera.Update(0.02f, nullptr);
        if (noter->Count("Camera.Path.Reached.Knot") > order.size())
            order += Knot();
        // Each knot is passed exactly, ten steps apart.
        if (step % 10 == 1) {
            ASSERT_EQ(camera.Position, m_Land.Points[std::string(1, "ABC"[(step / 10) % 3])]) << step;
        }
    }
    EXPECT_EQ(order, "BCABCA");
    EXPECT_NE(camera.GetPositionPath(), nullptr);
    EXPECT_EQ(noter->Count("Camera.Path.Stopped"), 0u);
}

TEST_F(PathCameraTest, TheStopIsSentOnceWhenTheSecondPathEndsAndTheFirstKeepsItsPoint)
{
    CameraMessageNoter* noter = Noter({"Camera.Path.Stopped"});
    Flight("A B", "A C", 10, 20);
    PathCamera camera("Path", kCameraKindPathFlight);
    camera.Activate();
    int positionEnded = 0;
    for (int step = 2; step <= 40 && noter->Count("Camera.Path.Stopped") == 0; ++step) {
        camera.Update(0.02f, nullptr);
        if (positionEnded == 0 && camera.GetPositionPath() == nullptr)
            positionEnded = step;
        ASSERT_EQ(noter->Count("Camera.Path.Stopped") == 1, camera.GetLookAtPath() == nullptr) << step;
    }
    EXPECT_EQ(positionEnded, 11);
    EXPECT_EQ(noter->Count("Camera.Path.Stopped"), 1u);
    EXPECT_EQ(camera.Position, (XVector3{100, 0, 0}));
    EXPECT_EQ(camera.Target, (XVector3{100, 0, 100}));
    camera.Deactivate();
    camera.Update(0.02f, nullptr);
    EXPECT_EQ(noter->Count("Camera.Path.Stopped"), 1u);
}

struct BrokenFlightCase
{
    const char* Name;
    const char* Knots;
    int32_t Steps;
    float Tension;
    int MaxSteps;
    const char* Logged;
};

class PathCameraBrokenData : public PathCameraTest, public ::testing::WithParamInterface<BrokenFlightCase>
{
};

TEST_P(PathCameraBrokenData, StillEndsWithAPoseOfNumbers)
{
    const BrokenFlightCase& c = GetParam();
    m_Land.Points["Lost"] = {kPathNoNumber, 0, 0};
    CameraMessageNoter* noter = Noter({"Camera.Path.Stopped"});
    Flight(c.Knots, c.Knots, c.Steps, c.Steps);
    SetFloat("Camera.Path.Tension.Position", c.Tension);
    SetFloat("Camera.Path.Tension.LookAt", c.Tension);
    PathCamera camera("Path", kCameraKindPathFlight);
    camera.Position = {1, 2, 3};
    InfoLogCapture log;
    camera.Activate();
    for (int step = 1; step < c.MaxSteps && noter->Count("Camera.Path.Stopped") == 0; ++step)
        camera.Update(0.02f, nullptr);
    EXPECT_EQ(noter->Count("Camera.Path.Stopped"), 1u) << c.Name;
    EXPECT_TRUE(std::isfinite(camera.Position.x) && std::isfinite(camera.Target.x)) << c.Name;
    EXPECT_NE(log.Text().find(c.Logged), std::string::npos) << c.Name << ": " << log.Text();
}

const BrokenFlightCase kBrokenFlights[] = {
    // No knots: ended at the first step, the pose left where it was.
    {"Empty", "", 10, 0.0f, 1, ""},
    {"OnlySeparators", " ,, ", 10, 0.0f, 1, ""},
    // A name the land does not carry stays on the path at the origin.
    {"UnknownKnot", "A Nowhere", 3, 0.0f, 50, "Unable to find a knot in the landscape called: Nowhere\n"},
    {"NotANumberKnot", "A Lost B", 3, 0.0f, 50, ""},
    {"NotANumberTension", "A B C", 3, kPathNoNumber, 50, ""},
    {"InfiniteTension", "A B C", 3, std::numeric_limits<float>::infinity(), 50, ""},
    // No steps, or fewer than none: a knot a step.
    {"ZeroSteps", "A B C", 0, 0.0f, 4, ""},
    {"NegativeSteps", "A B C", -5, 0.0f, 4, ""},
};
INSTANTIATE_TEST_SUITE_P(Flights, PathCameraBrokenData, ::testing::ValuesIn(kBrokenFlights),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PathCameraTest, AKnotOfSeveralWordsIsNamedWithUnderscoresInTheList)
{
    // The level tool turns '_' into blanks; blanks separate the list's names.
    m_Land.Points["Cam Hill Top"] = {0, 80, 0};
    m_Land.Points["Cam_Exact"] = {0, 90, 0};
    const std::pair<const char*, float> cases[] = {{"Cam_Hill_Top", 80.0f}, {"Cam_Exact", 90.0f}};
    for (const auto& [name, height] : cases) {
        XVector3 at{0, 0, 0};
        EXPECT_TRUE(FindLandscapeKnot(name, &at)) << name;
        EXPECT_EQ(at.y, height) << name;
    }
    XVector3 at{0, 0, 0};
    EXPECT_FALSE(FindLandscapeKnot("Cam_Hill", &at));
    EXPECT_TRUE(FindLandscapeKnot("Cam Hill Top", &at)) << "the land's own name still";
}

TEST_F(PathCameraTest, AVastStepCountStillMovesAlong)
{
    SetInt("Camera.Path.Steps.Position", std::numeric_limits<int32_t>::max());
    CameraPath path("A B", "Camera.Path.Steps.Position", false, 0.0f);
    XVector3 point{0, 0, 0};
    ASSERT_FALSE(path.Step(&point));
    EXPECT_FLOAT_EQ(path.GetT(), 1.0f / float(CameraPath::kMaxStepsPerSegment));
    // A steps value that is no whole number moves a knot a step.
    SetFloat("Odd.Steps", 2.5f);
    CameraPath odd("A B", "Odd.Steps", false, 0.0f);
    ASSERT_FALSE(odd.Step(&point));
    EXPECT_EQ(odd.GetCurrentKnot(), 1);
}

TEST_F(PathCameraTest, AnEndlessFlightHandsTheViewBackSoTheRoundClockRunsAgain)
{
    CameraMessageNoter* noter = Noter({"Camera.Path.Stopped"});
    Flight("A B C", "Eye", 3, 3);
    SetInt("Camera.Path.Loop.Position", 1);
    CameraManagerService* cameras = StartManager();
    ASSERT_TRUE(Send("Camera.Path.Start"));
    ZNCameraDirector* director = ZNGetCameraDirector();
    ASSERT_NE(director, nullptr);
    InfoLogCapture log;
    for (uint32_t step = 1; step < PathCamera::kMaxFlightSteps; ++step)
        (void)cameras->Step(0);
    // The round clock reads the kind: it holds for the whole flight ...
    EXPECT_EQ(director->GetCurrentCameraKind(), kCameraKindPathFlight);
    EXPECT_EQ(noter->Count("Camera.Path.Stopped"), 0u);
    (void)cameras->Step(0);
    // ... and runs again once the endless flight gives the view back.
    EXPECT_EQ(director->GetCurrentCameraKind(), kCameraKindShoulder);
    EXPECT_EQ(noter->Count("Camera.Path.Stopped"), 1u);
    EXPECT_NE(log.Text().find("ran too long"), std::string::npos);
    // A new flight starts afresh.
    ASSERT_TRUE(Send("Camera.Path.Start"));
    EXPECT_EQ(director->GetCurrentCameraKind(), kCameraKindPathFlight);
    auto* path = dynamic_cast<PathCamera*>(cameras->GetCurrentCamera());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetFlightSteps(), 0u);
}

} // namespace
