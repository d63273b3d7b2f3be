// The registry of moving objects: the count in "ObjectCount.Active", the one "GameLogic.NoActivity"
// when the last registration ends, replacing a registration without passing through 0, extra
// references, and the registrations a match leaves behind.
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/rules/ActiveObjectRegistrationService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs the registration service as a task in the test kernel and records each change of the count
// through a data hook, so that tests can check the steps in between as well as the final number.
class ActiveObjectRegistryTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        m_Service =
            static_cast<ActiveObjectRegistrationService*>(ActiveObjectRegistrationService::sClass.CreateInstance());
        m_Kernel.m_Manager->AddTask(m_Service.Get());
        // Comes after the service has started. The hook takes a plain function and one integer, so
        // the address of m_Counts travels as that integer.
        ASSERT_EQ(ZNRegisterDataUpdateHook("ObjectCount.Active", &NoteCount, uintptr_t(&m_Counts), &m_Hook), S_OK);
    }
    void TearDown() override
    {
        // The hook goes first: it holds the address of m_Counts and must not be called while the
        // rest is taken down.
        m_Hook = nullptr;
        m_Service = nullptr;
        RulesFixture::TearDown();
    }
    // Static, to fit the hook's function type; the vector comes back out of the integer given at
    // registration.
    static int32_t NoteCount(XDataResource* resource, uintptr_t counts)
    {
        reinterpret_cast<std::vector<int32_t>*>(counts)->push_back(resource->GetInt());
        return 0;
    }

    ZefPtr<ActiveObjectRegistrationService> m_Service;
    ZefPtr<DataUpdateHook> m_Hook;
    std::vector<int32_t> m_Counts; // every value "ObjectCount.Active" took
};

TEST_F(ActiveObjectRegistryTest, TwoObjectsCountUpAndDownAndTheSecondReleaseEndsTheActivity)
{
    ActiveObjectHandle payload, crate;
    ASSERT_EQ(ZNRegisterActiveObject("Payload launched", __FILE__, __LINE__, &payload), S_OK);
    ASSERT_EQ(ZNRegisterActiveObject("Random Crate - No Drop", __FILE__, __LINE__, &crate), S_OK);
    EXPECT_EQ(ZNGetActiveObjectCount(), 2u);
    // The count falls from 2 to 1, which is not the end of the activity, so no message may be
    // heard yet.
    payload.Reset();
    EXPECT_EQ(Count("GameLogic.NoActivity"), 0);
    crate.Reset();
    EXPECT_EQ(m_Counts, (std::vector<int32_t>{1, 2, 1, 0}));
    EXPECT_EQ(Int("ObjectCount.Active"), 0);
    // Compares the whole list, so any other message, or the same one twice, would fail too.
    EXPECT_EQ(Heard(), std::vector<std::string>{"GameLogic.NoActivity"});
}

TEST_F(ActiveObjectRegistryTest, RegisteringAgainThroughTheHolderNeverPassesThroughZero)
{
    ActiveObjectHandle payload;
    EXPECT_EQ(ZNRegisterActiveObject("Payload launched", __FILE__, __LINE__, &payload), S_OK);
    // Kept just for comparing addresses and not followed later, since the registration behind it
    // ends in the next call.
    ActiveObjectRegistration* first = payload.Get();
    EXPECT_EQ(ZNRegisterActiveObject("Payload armed", __FILE__, __LINE__, &payload), S_OK);
    EXPECT_NE(payload.Get(), first);
    EXPECT_STREQ(payload->GetDescription(), "Payload armed");
    EXPECT_EQ(ZNGetActiveObjectCount(), 1u);
    // The new registration is counted before the holder lets go of the old one, hence 1, 2, 1. In
    // the opposite order the count would go 1, 0, 1 and the end of activity would be announced in
    // the middle.
    EXPECT_EQ(m_Counts, (std::vector<int32_t>{1, 2, 1}));
    EXPECT_EQ(Count("GameLogic.NoActivity"), 0);
    payload.Reset();
    EXPECT_EQ(Count("GameLogic.NoActivity"), 1);
}

TEST_F(ActiveObjectRegistryTest, AnExtraReferenceKeepsTheRegistration)
{
    ActiveObjectHandle gun;
    EXPECT_EQ(ZNRegisterActiveObject("Firing a gun weapon", __FILE__, __LINE__, &gun), S_OK);
    // Copying a handle adds a reference to the same registration and does not register a second
    // object, so the count stays at 1.
    ActiveObjectHandle kept = gun;
    gun.Reset();
    EXPECT_EQ(ZNGetActiveObjectCount(), 1u);
    EXPECT_EQ(Count("GameLogic.NoActivity"), 0);
    kept.Reset();
    EXPECT_EQ(ZNGetActiveObjectCount(), 0u);
    EXPECT_EQ(Count("GameLogic.NoActivity"), 1);
}

TEST_F(ActiveObjectRegistryTest, AHandleAnswersNoInterfaceAndCountsItsReferences)
{
    ActiveObjectHandle handle;
    EXPECT_EQ(ZNRegisterActiveObject("Grib Falling", "GribLogic", 12, &handle), S_OK);
    // Starts as a non-null pointer, so the check below shows that the failed query has cleared it.
    void* out = this;
    EXPECT_EQ(handle->QueryInterface(XUnknown::kIid, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    // The handle holds the first reference. AddRef and Release are paired here, which leaves the
    // handle's own one for its destructor.
    EXPECT_EQ(handle->AddRef(), 2);
    EXPECT_EQ(handle->Release(), 1);
    EXPECT_STREQ(handle->GetSourceFile(), "GribLogic");
    EXPECT_EQ(handle->GetSourceLine(), 12);
    // Without a holder there is nowhere to put the reference, and the call is refused.
    EXPECT_EQ(ZNRegisterActiveObject("nowhere", __FILE__, __LINE__, nullptr), E_POINTER);
}

// Whatever runs inside the release that ends the activity may start the next one at once.
TEST_F(ActiveObjectRegistryTest, AHandlerOfTheEndOfActivityMayRegisterAgain)
{
    ActiveObjectHandle first, next;
    EXPECT_EQ(ZNRegisterActiveObject("Grib Sliding", __FILE__, __LINE__, &first), S_OK);
    // The hook on the count sees 0 and registers within the release.
    ZefPtr<DataUpdateHook> restart;
    // A lambda without captures converts to the plain function the hook wants, so its state goes
    // through this struct. It is a local, so the hook must be released before it goes out of
    // scope.
    struct Context
    {
        ActiveObjectHandle* Next;
        bool Done;
    } context{&next, false};
    ASSERT_EQ(ZNRegisterDataUpdateHook(
                  "ObjectCount.Active",
                  [](XDataResource* resource, uintptr_t user) -> int32_t {
                      auto* c = reinterpret_cast<Context*>(user);
                      // Done is set before registering, because that call changes the count and
                      // runs this hook again from within itself.
                      if (resource->GetInt() == 0 && !c->Done) {
                          c->Done = true;
                          EXPECT_EQ(ZNRegisterActiveObject("Grib Waiting To Die", __FILE__, __LINE__, c->Next), S_OK);
                      }
                      return 0;
                  },
                  uintptr_t(&context), &restart),
              S_OK);
    first.Reset();
    // The release has gone to 0 and back to 1: the nested registration must survive the rest of
    // the release that caused it.
    EXPECT_EQ(ZNGetActiveObjectCount(), 1u);
    // Released first, so that the next fall to 0 stays final and nothing calls back with the
    // context.
    restart = nullptr;
    next.Reset();
    EXPECT_EQ(ZNGetActiveObjectCount(), 0u);
    EXPECT_EQ(Int("ObjectCount.Active"), 0);
}

TEST_F(ActiveObjectRegistryTest, LeftoversAreListedAndForgottenAtTheStartOfAMatch)
{
    ActiveObjectHandle leaked1, leaked2;
    EXPECT_EQ(ZNRegisterActiveObject("Payload launched", "PayloadLogicEntity", 301, &leaked1), S_OK);
    EXPECT_EQ(ZNRegisterActiveObject("Grib Dying", "GribLogic", 77, &leaked2), S_OK);
    {
        InfoLogCapture log;
        ActiveObjectRegistrationService::BeginMatch();
        EXPECT_NE(log.Text().find("    1 Payload launched Line:301 File:PayloadLogicEntity\n"), std::string::npos)
            << log.Text();
        EXPECT_NE(log.Text().find("    2 Grib Dying Line:77 File:GribLogic\n"), std::string::npos) << log.Text();
    }
    // BeginMatch sets the count to 0 although both handles are still held; they now belong to no
    // count.
    EXPECT_EQ(ZNGetActiveObjectCount(), 0u);
    EXPECT_EQ(Int("ObjectCount.Active"), 0);
    // The new match's objects count from 0; the old handles end without a trace.
    ActiveObjectHandle fresh;
    EXPECT_EQ(ZNRegisterActiveObject("Crate falling", __FILE__, __LINE__, &fresh), S_OK);
    // If the old handles still counted, these two releases would pull the new object's count down
    // and end its activity too early.
    leaked1.Reset();
    leaked2.Reset();
    EXPECT_EQ(ZNGetActiveObjectCount(), 1u);
    // Covers BeginMatch as well: forgetting the leftovers does not announce an end of activity.
    EXPECT_EQ(Count("GameLogic.NoActivity"), 0);
    fresh.Reset();
    EXPECT_EQ(Count("GameLogic.NoActivity"), 1);
    InfoLogCapture quiet;
    ActiveObjectRegistrationService::BeginMatch();
    // With nothing left over, the start of a match logs nothing at all.
    EXPECT_EQ(quiet.Text(), "");
}

TEST_F(ActiveObjectRegistryTest, ShutdownListsTheRegistrationsStillHeld)
{
    ActiveObjectHandle leaked1, leaked2;
    EXPECT_EQ(ZNRegisterActiveObject("Bomber run", "BomberLogicEntity", 5, &leaked1), S_OK);
    EXPECT_EQ(ZNRegisterActiveObject("Oil drum burning", "OilDrumLogicEntity", 6, &leaked2), S_OK);
    {
        InfoLogCapture log;
        // The manager and the fixture both hold the service. All three steps lie within the
        // capture, so the list is caught at whichever of them it is written.
        m_Kernel.m_Manager->RemoveTask(m_Service->GetTaskId());
        m_Kernel.m_Manager->ReleaseRemovedTasks();
        m_Service = nullptr;
        EXPECT_EQ(log.Text(), "ActiveObjectRegistrationService: Some active registrations have not been released:\n"
                              "    1 Bomber run Line:5 File:BomberLogicEntity\n"
                              "    2 Oil drum burning Line:6 File:OilDrumLogicEntity\n");
    }
    // The registry outlives its service: the registrations still end normally.
    leaked1.Reset();
    leaked2.Reset();
    EXPECT_EQ(ZNGetActiveObjectCount(), 0u);
    EXPECT_EQ(Count("GameLogic.NoActivity"), 1);
}

TEST_F(ActiveObjectRegistryTest, ManyRegistrationsEndedInAnyOrderEndTheActivityOnce)
{
    // Must be even: the second loop starts at kObjects - 1 and has to meet the odd places. With 5
    // objects it would visit 4 and 2 and leave 1 and 3 registered.
    constexpr int kObjects = 20000;
    std::vector<ActiveObjectHandle> handles(kObjects);
    for (ActiveObjectHandle& h : handles)
        EXPECT_EQ(ZNRegisterActiveObject("Particle", __FILE__, __LINE__, &h), S_OK);
    // Makes sure the full number was reached before the releases begin.
    EXPECT_EQ(Int("ObjectCount.Active"), kObjects);
    // Every other one from the front, then the rest from the back.
    for (int i = 0; i < kObjects; i += 2)
        handles[size_t(i)].Reset();
    for (int i = kObjects - 1; i > 0; i -= 2)
        handles[size_t(i)].Reset();
    EXPECT_EQ(Int("ObjectCount.Active"), 0);
    EXPECT_EQ(Count("GameLogic.NoActivity"), 1);
}

// A plain TEST without the fixture, so there is no kernel, service or data value; the registry has
// to keep its count by itself.
TEST(ActiveObjectRegistryWithoutService, RegistersAndEndsWithoutAServiceOrDataValue)
{
    ActiveObjectHandle handle;
    // Also fails if a test that ran earlier in the same process left its service behind.
    EXPECT_EQ(ActiveObjectRegistrationService::Get(), nullptr);
    EXPECT_EQ(ZNRegisterActiveObject("Cut-scene playing", __FILE__, __LINE__, &handle), S_OK);
    EXPECT_EQ(ZNGetActiveObjectCount(), 1u);
    handle.Reset();
    EXPECT_EQ(ZNGetActiveObjectCount(), 0u);
}

} // namespace
