// The rules' registered classes: names, GUIDs, families and parents as the data and the peers know
// them, and creation by GUID.
#include "tests/code/brantle/data/DataTestSupport.h"

#include "code/brantle/rules/ActiveObjectRegistrationService.h"
#include "code/brantle/rules/StatsSourceEntity.h"
#include "code/brantle/rules/TimerLogicEntity.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// One expected registration. Parent is the direct parent's name, not the root of the family, and
// Guid is in the lower-case form that Text() produces.
struct ClassCase
{
    const char* Name;
    const char* Guid;
    const char* Parent;
    int Kind;
};

// GoogleTest finds this by argument lookup and prints the class name for a failed case; without it
// the parameter would be shown as raw bytes.
void PrintTo(const ClassCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Writes the usual 8-4-4-4-12 grouping in lower case: the three number fields first, then the
// eight single bytes, two before the last dash and six after it. That makes 36 characters and a
// terminator, which fits the buffer of 40.
std::string Text(const ZefGuid& g)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// Empty because TEST_P needs a fixture class that carries the parameter; there is no state to
// prepare.
class RulesClasses : public ::testing::TestWithParam<ClassCase>
{
};

TEST_P(RulesClasses, RegisteredUnderTheirNameGuidAndParent)
{
    const ClassCase& c = GetParam();
    ZefClass* cls = ZefFindClassByName(c.Name);
    // The null checks are ASSERTs because the lines after them dereference the pointers; the plain
    // comparisons are EXPECTs, so one run reports each wrong field.
    ASSERT_NE(cls, nullptr);
    ASSERT_NE(cls->GetGuid(), nullptr);
    EXPECT_EQ(Text(*cls->GetGuid()), c.Guid);
    ASSERT_NE(cls->GetParent(), nullptr);
    EXPECT_STREQ(cls->GetParent()->GetName(), c.Parent);
    EXPECT_EQ(cls->GetKind(), c.Kind);
    // Closes the circle: the class was found by name, the object is made from its GUID, and the
    // object must report that same class. Two classes sharing a GUID would show up here. The
    // ZefPtr releases the object when the test ends.
    ZefPtr<ZefObjectBase> made(ZefCreateInstance(*cls->GetGuid()));
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetClass(), cls);
}

// The kind follows the family through several levels: PersistStatsStorage has StatsStorage as its
// parent, which has Entity, so both are of the entity kind. A new row needs a unique name, because
// the name also becomes the test's name.
const ClassCase kClasses[] = {
    {"ActiveObjectRegistrationService", "b5e44716-05dd-4d7f-8b94-4a319dbce516", "Service", kZefKindService},
    {"TimerLogicEntity", "b1c3440d-f444-4dac-add8-1cfdb76f75bd", "LogicEntity", kZefKindLogicEntity},
    {"StatsSourceEntity", "d8cae078-0190-4b7e-be10-42e8e87cc0b8", "Entity", kZefKindEntity},
    {"WeaponStatsSourceEntity", "1372193c-e26d-406d-9c77-8b9df93d7e3f", "StatsSourceEntity", kZefKindEntity},
    {"GribStatsSourceEntity", "80110a8c-8ea6-4c29-97dc-9ffebc8a61a3", "StatsSourceEntity", kZefKindEntity},
    {"JetpackStatsSourceEntity", "ded4054c-2249-43fa-a8df-c6b28d5245c7", "StatsSourceEntity", kZefKindEntity},
    {"SkipGoStatsSourceEntity", "ed9f1dc0-ca7b-4855-abac-e890872c42ad", "StatsSourceEntity", kZefKindEntity},
    {"CrateStatsSourceEntity", "bec0a552-b895-453c-8bab-fd9e54fe7cfc", "StatsSourceEntity", kZefKindEntity},
    {"LandmineStatsSourceEntity", "93ecb6de-745c-46b3-b5c2-1ceec4da13bd", "StatsSourceEntity", kZefKindEntity},
    {"BarrelStatsSourceEntity", "43b0ba16-21f2-444a-b122-aad65e745ad7", "StatsSourceEntity", kZefKindEntity},
    {"SentryGunStatsSourceEntity", "c52cb6d5-0a0f-4f44-8b16-bbb7622f1e7e", "StatsSourceEntity", kZefKindEntity},
    {"StatsStorage", "ffef81f0-daaa-4e22-a175-bf8a071caf88", "Entity", kZefKindEntity},
    {"PersistStatsStorage", "faa36098-27ec-4ad6-bd6e-f7cf3e389ed4", "StatsStorage", kZefKindEntity},
    {"ShotStatsStorage", "c750ba59-79e6-4c9f-a787-e586d8ebf54e", "StatsStorage", kZefKindEntity},
    {"StatsCollectorService", "bd351020-2869-4728-91ee-adc4fd69a706", "Service", kZefKindService},
    {"AwardsPresentationService", "8523f6cf-3ca3-43af-8837-28de4b28d278", "Service", kZefKindService},
    {"GameOverLogicEntity", "54959550-ac33-47ac-b986-6c4310ac8d75", "LogicEntity", kZefKindLogicEntity},
    {"StatsSummaryLogicEntity", "8b6af10f-a8fa-416c-9a58-eaeadb88d2c5", "LogicEntity", kZefKindLogicEntity},
    {"MatchStatsSummaryLogicEntity", "65b1e6a5-2087-41e1-b3c4-07dc5bae6d98", "StatsSummaryLogicEntity",
     kZefKindLogicEntity},
    {"RoundStatsSummaryLogicEntity", "68b14294-9049-4673-8734-1823f4cfef31", "StatsSummaryLogicEntity",
     kZefKindLogicEntity},
};

// Names each case after its class instead of a number, so a single class can be picked with a test
// filter. GoogleTest accepts only letters, digits and underscores here.
INSTANTIATE_TEST_SUITE_P(Classes, RulesClasses, ::testing::ValuesIn(kClasses),
                         [](const ::testing::TestParamInfo<ClassCase>& info) { return info.param.Name; });

} // namespace
