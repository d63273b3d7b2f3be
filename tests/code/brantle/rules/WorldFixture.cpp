/*
 * Gives the world-object tests a land that can be computed exactly and a rule service to run on
 * it. A sweep over the plane is solved as an equation rather than stepped, so a test can foretell
 * where a falling thing lands. Set-up puts the land, the Grib view and the data values in place
 * before the rule service joins the task manager, and the base fixture's set-up must run ahead of
 * them. The helpers then feed the service by message or shared data, and read back the newest
 * entry of its lists.
 */
#include "tests/code/brantle/rules/WorldFixture.h"

#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/ExplosionMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

ZEF_IMPLEMENT_CLASS(WorldTestRope, LogicEntity)

bool PlaneLand::Sweep(const XVector3& start, const XVector3& velocity, const XVector3& acceleration, uint32_t steps,
                      WorldLandContact* contact)
{
    // Counted before the solid test, so a sweep that can't hit anything still shows in the number
    // of tries.
    ++m_Sweeps;
    if (!m_Solid)
        return false;
    // The first time t in [0, steps] with start.y + v t + a t^2 / 2 = height.
    const float h = start.y - m_Height;
    // Stays negative when nothing is hit, which the range test below turns into no contact.
    float t = -1.0f;
    // A start on or under the plane touches at time 0, even when the motion leads upwards.
    if (h <= 0.0f) {
        t = 0.0f;
    } else if (acceleration.y == 0.0f) {
        // At constant speed only a fall reaches the plane: 10 above it at -2 a step gives t = 5.
        if (velocity.y < 0.0f)
            t = h / -velocity.y;
    } else {
        // From rest 300 up with an acceleration of -0.0005, a is -0.00025 and disc is 0.3, so the
        // roots are about 1095 and -1095 and the positive one is the landing.
        const float a = 0.5f * acceleration.y, b = velocity.y, c = h;
        const float disc = b * b - 4.0f * a * c;
        if (disc >= 0.0f) {
            const float root = std::sqrt(disc);
            const float t1 = (-b - root) / (2.0f * a), t2 = (-b + root) / (2.0f * a);
            // Takes the earliest root that isn't negative. If both are negative, t2 goes on and is
            // refused below.
            t = t1 >= 0.0f ? (t2 >= 0.0f ? std::fmin(t1, t2) : t1) : t2;
        }
    }
    if (t < 0.0f || t > float(steps))
        return false;
    contact->Time = t;
    // The height is then set to the plane's own, which removes rounding and lifts a start from
    // below up to the surface.
    contact->Point = start + velocity * t + acceleration * (0.5f * t * t);
    contact->Point.y = m_Height;
    contact->Normal = XVector3{0.0f, 1.0f, 0.0f};
    contact->Voxel = 7;
    contact->Frame = 1;
    return true;
}

bool PlaneLand::FindSpawnPoint(const char* name, XVector3* position)
{
    // The first point of that name wins, and without a match the caller's position stays
    // untouched.
    for (const WorldSpawnPoint& point : m_Points) {
        if (point.Name == name) {
            *position = point.Position;
            return true;
        }
    }
    return false;
}

void WorldFixture::SetUp()
{
    RulesFixture::SetUp();
    CollisionManagerService::Reset();
    SetWorldLand(&m_Land);
    ZNSetGribManagerView(&m_Gribs);
    AddFloat("Gravity", -0.0005f);
    AddFloat("Low.Gravity.Multiplier", 1.0f);
    AddFloat("Water.Level", -50.0f);
    AddInt("FCS.GameOver", 0);
    AddInt("MaxRandomCrates", 5);
    AddInt("AllianceCount", 2);
    AddInt("CurrentTeamIndex", 0);
    AddInt("DoubleDamage", 0);
    AddString("CommentaryPanel.Comment", "");
    AddString("Text.Health", "Health");
    // Starting at -7 lets a test tell an id that was written, 0 and -1 included, from one left
    // alone.
    for (const char* name : {"Crate.Index", "Crate.Showered", "Trigger.Index", "Trigger.Collector", "Trigger.HitPoints",
                             "OilDrum.TaskId", "Mine.Id"})
        AddInt(name, -7);
    for (const char* name :
         {"Crate.Collected", "Crate.Destroyed", "Crate.Sunk", "Crate.Deleted", "Explosion", "Trigger.Collected",
          "Trigger.Damaged", "Trigger.Destroyed", "Trigger.PayloadCollected", "OilDrum.Deleted",
          "CommentaryPanel.CrateText", "GameLogic.ApplyDamage", "CommentaryPanel.DebugText"})
        Hear(name);
    m_Rules = static_cast<GameLogicService*>(GameLogicService::sClass.CreateInstance());
    ASSERT_NE(m_Kernel.m_Manager->AddTask(m_Rules.Get()), kNoTask);
    Pass(0);
}

void WorldFixture::TearDown()
{
    // Tasks go first, while the land and the collision service are still there; the spheres are
    // released before the collision service is reset.
    m_Kernel.m_Manager->RemoveAllTasks();
    for (CollisionObjectHandle& sphere : m_GribSpheres)
        sphere.Release();
    m_GribSpheres.clear();
    m_Rules = nullptr;
    SetWorldLand(nullptr);
    CollisionManagerService::Reset();
    RulesFixture::TearDown();
}

void WorldFixture::Hear(const char* name)
{
    int16_t id = -1;
    ASSERT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
    m_Listener->m_Interests.emplace_back();
    const uint16_t interest = uint16_t(id);
    ASSERT_EQ(m_Registry->RegisterInterest(m_Listener.Get(), &interest, &m_Listener->m_Interests.back()), S_OK);
}

void WorldFixture::PlaceGrib(int32_t slot, int32_t team, const XVector3& centre)
{
    GameDataWriteHandle handle;
    if (GribDataContainer* grib = ZNGetGribDataForWrite(slot, &handle)) {
        grib->m_Active = true;
        grib->m_TeamIndex = uint8_t(team);
        grib->m_Energy = 100;
        grib->m_Position = centre;
    }
    if (TeamDataContainer* data = ZNGetTeamDataForWrite(team, &handle))
        data->m_AlliedGroup = uint8_t(team);
    handle.EndEdit();
    // The made-up owner ties the sphere to the slot: slot 1 owns its sphere as task 1001, which
    // the Grib view maps back to 1.
    m_GribSpheres.emplace_back();
    m_GribSpheres.back().CreateAt(centre, 10.0f, kCollisionGrib, 0);
    m_GribSpheres.back().SetOwner(1000 + slot);
    m_Gribs.m_Slots[1000 + slot] = slot;
}

void WorldFixture::Broadcast(TaskMessage* message)
{
    EXPECT_EQ(MessageRegistrationService::SendMessage(message), S_OK);
}

TaskId WorldFixture::LastCrate() const
{
    // The count is unsigned, so it is tested for 0 before 1 is taken off; an empty list or an
    // empty entry gives kNoTask.
    const uint32_t n = m_Rules->GetCrateCount();
    return n != 0 && m_Rules->GetCrate(n - 1) != nullptr ? m_Rules->GetCrate(n - 1)->GetTaskId() : kNoTask;
}

TaskId WorldFixture::LastTrigger() const
{
    const uint32_t n = m_Rules->GetTriggerCount();
    return n != 0 && m_Rules->GetTrigger(n - 1) != nullptr ? m_Rules->GetTrigger(n - 1)->GetTaskId() : kNoTask;
}

TaskId WorldFixture::LastDrum() const
{
    const uint32_t n = m_Rules->GetOilDrumCount();
    return n != 0 && m_Rules->GetOilDrum(n - 1) != nullptr ? m_Rules->GetOilDrum(n - 1)->GetTaskId() : kNoTask;
}

void WorldFixture::Explode(const XVector3& centre, float magnitude, float gribRadius, float landRadius,
                           float impulseRadius)
{
    ExplosionMessage explosion(centre, centre, XVector3{0.0f, 0.0f, 0.0f}, magnitude, 0.0f, gribRadius, landRadius,
                               impulseRadius, 1000, 0, 0);
    Broadcast(&explosion);
}
