// The flow's classes are known by the GUIDs peers and data name them by, under their parents, and
// the game registers its own library unit.
#include "code/brantle/flow/ZNGameUnit.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Gives the 8-4-4-4-12 form in lower-case hex. The tests compare this text exactly, so an expected
// GUID written with capitals or braces would not match.
std::string FlowGuidText(const ZefGuid& g)
{
    // 32 hex digits, 4 hyphens and the closing zero take 37 characters, so 40 is enough.
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// One expected registration; Parent is the immediate parent, not an ancestor further up.
struct FlowClass
{
    const char* Name;
    const char* Parent;
    const char* Guid;
};

const FlowClass kFlowClasses[] = {
    {"AppRootService", "Service", "7c329262-152d-437a-afd2-7e3479644b72"},
    {"AppDataService", "Service", "7d3ccead-9c32-44ca-b086-6441be95484c"},
    {"StartupLogoEntity", "Entity", "262b130e-a4a6-4c93-ab9c-46e7225d68f4"},
    {"TransitionService", "Service", "3798f202-a12e-4267-a528-a93bd2330c77"},
    {"RumbleService", "Service", "c3ea438b-3af1-4fd2-8da1-657f402b9617"},
    {"InputTranslationService", "Service", "f17f0ff7-0400-48d9-8b84-42120152bbb9"},
    {"MainServiceStartupLogicEntity", "LogicEntity", "bdb80a98-4e8d-4798-bc5c-fdd3d70e5d2d"},
    {"FlowControlService", "Service", "d4f61f5c-baa5-4384-afc2-9b8eee83d460"},
    {"FrontEndService", "Service", "655fed12-4c30-469e-af89-a3e3ef642dbf"},
    {"MissionService", "Service", "7b29b173-f59c-4534-904f-cafb4c829d2a"},
    {"TeamControlService", "Service", "2074a7ec-c48e-4854-971a-365c0b66b107"},
    {"AutoRepeatService", "Service", "574f1437-ab7f-48d4-878b-c6f993554d1e"},
    {"SchemeControlService", "Service", "2c905e46-ea50-47d4-bd25-0fe280dd8c7f"},
    {"InputConversionService", "Service", "d8da2ac0-f249-4788-af4e-afebbdad0cc3"},
};

// Looks each row up by name and compares what the registry holds. The ASSERT lines guard pointers
// used just after them, so a missing class ends the whole test and leaves later rows unchecked,
// while a wrong GUID or parent is noted and the loop goes on.
TEST(FlowRegistration, EveryFlowClassHasItsGuidAndParent)
{
    // Has to come before the lookups, which search by name among registered classes.
    ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
    for (const FlowClass& c : kFlowClasses) {
        ZefClass* cls = ZefFindClassByName(c.Name);
        ASSERT_NE(cls, nullptr) << c.Name;
        ASSERT_NE(cls->GetGuid(), nullptr) << c.Name;
        EXPECT_EQ(FlowGuidText(*cls->GetGuid()), c.Guid) << c.Name;
        ASSERT_NE(cls->GetParent(), nullptr) << c.Name;
        EXPECT_STREQ(cls->GetParent()->GetName(), c.Parent) << c.Name;
    }
}

TEST(FlowRegistration, GameUnitIsRegisteredAsZn)
{
    const ZefUnit& unit = ZefUnit_ZN();
    EXPECT_STREQ(unit.Name, "ZN");
    EXPECT_EQ(FlowGuidText(unit.Guid), "9ab3e3bb-9619-4df3-951c-4f2d5c15272a");
    EXPECT_EQ(unit.Priority, 0);
    EXPECT_TRUE(unit.DefaultHook); // its own log columns
    EXPECT_EQ(unit.EngineUnit, 0);
    bool listed = false;
    // Compares addresses, so another unit that merely has the same name would not count as listed.
    for (const ZefUnit* u = ZefGetUnitList().First; u != nullptr; u = u->Next)
        listed = listed || u == &unit;
    EXPECT_TRUE(listed);
}

} // namespace
