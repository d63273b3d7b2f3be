// The conversion classes are reached by their class GUIDs only, and belong to the unit "XSAux".
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/resources/convert/ZefAuxUnit.h"

#include <gtest/gtest.h>

namespace {

// One row of the table behind the parameterised test: Guid is the input, Name the class name the
// created object must report. Both point at string literals, so rows can be copied freely without
// owning anything.
struct ClassCase
{
    const char* Name;
    // Text form with braces, turned into a GUID by ZefMakeGuid when the test runs.
    const char* Guid;
};

// Adds no set-up of its own; it exists so that TEST_P can read the current row through GetParam.
class AuxClasses : public testing::TestWithParam<ClassCase>
{
};

TEST_P(AuxClasses, AreCreatedByTheirGuid)
{
    ZefPtr<ZefObjectBase> object(ZefCreateInstance(ZefMakeGuid(GetParam().Guid)));
    // Stops this row on a null object, since the next line dereferences it; the other rows still
    // run.
    ASSERT_NE(object, nullptr);
    // Compares characters, not pointers, and catches a GUID that creates an object of another
    // class.
    EXPECT_STREQ(object->GetClass()->GetName(), GetParam().Name);
}

// Each row runs as its own test, named by the lambda after its class, as in
// Cases/AuxClasses.AreCreatedByTheirGuid/XCountAction. GoogleTest therefore needs every Name to be
// unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, AuxClasses,
                         testing::Values(ClassCase{"XToPalettedSkinningAction",
                                                   "{DD885BA5-E6C1-4F6D-A8ED-83A5C74D316B}"},
                                         ClassCase{"XConvertSkeletonAction", "{E21B9A3A-AE0E-4703-BB90-DAA613999FEF}"},
                                         ClassCase{"XExternalizeAction", "{00B181F4-3D1F-468E-9631-10BA63ACB78A}"},
                                         ClassCase{"XCountAction", "{A238555B-05C7-4DD8-B6A7-33A35314AF87}"},
                                         ClassCase{"XDeindexAction", "{8E78838E-B4E2-4C9B-93A8-473161276CE6}"},
                                         ClassCase{"XCompressImagesAction", "{5E17E6CA-3859-4123-B204-62D45E3B7B34}"},
                                         ClassCase{"XRtgLoader", "{B4789C3F-77A9-4625-A5A1-ABC316196462}"},
                                         ClassCase{"XToTriangleSetAction", "{98F2E7DD-2611-4A4B-91EA-C5F228EF154F}"},
                                         ClassCase{"XPruneAction", "{1EEA48A8-FF7D-45C8-9532-0400602A2C77}"},
                                         ClassCase{"XRayTraceAction", "{3F1731C0-DCC7-4166-A414-4475BCBBA5DC}"},
                                         ClassCase{"XPalettizeImagesAction", "{7F122528-FB03-4000-8BED-73E089396867}"},
                                         ClassCase{"XPVSGenerator", "{69BA7BEF-DA0D-4BC1-9178-3B8DED746E46}"},
                                         ClassCase{"XMeshBuilder", "{4C11C459-B9B0-4C4C-991D-308502282EAC}"},
                                         ClassCase{"XGeoquantAction", "{6B47B527-AC45-4CAC-8F5E-34F88B18DC88}"},
                                         ClassCase{"XTreeCullAction", "{80A4AFDA-F6E1-4F3F-A573-EF9713E3AD5D}"}),
                         [](const testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.Name); });

TEST(AuxUnit, IsRegisteredUnderItsName)
{
    const ZefUnit& unit = ZefUnit_XSAux();
    EXPECT_STREQ(unit.Name, "XSAux");
    // The unit has its own GUID, distinct from those of the classes in the table.
    EXPECT_EQ(unit.Guid, ZefMakeGuid("{4309A7F9-B72C-4BD1-A501-00A6A9E25CA1}"));
}

} // namespace
