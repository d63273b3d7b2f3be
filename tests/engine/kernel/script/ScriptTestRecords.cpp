/*
 * Registers two container classes for the script tests and describes their members to the class
 * system, so that each field has a name, a value type and, for some, a default. The Schema
 * functions add the fields and end with FinishSchema, whose result they return. A global test
 * environment registers the pending classes before the tests run and releases the core's services
 * after them, and both steps are checked for S_OK.
 */
#include "tests/engine/kernel/script/ScriptTestRecords.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefCore.h"

#include <gtest/gtest.h>

ZEF_IMPLEMENT_CLASS(ScriptUnit, XContainer, .Schema = true)
ZEF_IMPLEMENT_CLASS(ScriptWeapon, XContainer, .Schema = true)

namespace {
const char* const kModeNames[] = {"kModeIdle", "kModeMove", "kModeFire", nullptr};
const XEnumInfo kModeEnum = {"Mode", 0, kModeNames};
const XContainerRefInfo kUnitClass = {"ScriptUnit", {nullptr, nullptr}};

// Classes are registered with the core first (contexts and libraries are made by class GUID);
// the converter and other services the tests make are let go before the classes are torn down.
class ReleaseScriptServices : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_EQ(ZefRegisterPendingClasses(), S_OK); }
    void TearDown() override { EXPECT_EQ(ZefGetCore()->ReleaseAllServices(), S_OK); }
};
// Initialising this variable makes the registration call before main runs. GoogleTest takes
// ownership of the environment, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const gReleaseScriptServices =
    ::testing::AddGlobalTestEnvironment(new ReleaseScriptServices);
} // namespace

ZefResult ScriptUnit::Schema(XContainerClass* cls)
{
    // The defaults from Health to Mode repeat the member initialisers in the class, such as 100
    // for m_Health. Change both places together.
    cls->Add(ZEF_FIELD(ScriptUnit, m_Health, "Health", XVT_Int32), uint32_t(100));
    cls->Add(ZEF_FIELD(ScriptUnit, m_Speed, "Speed", XVT_Float32), 2.5f);
    cls->Add(ZEF_FIELD(ScriptUnit, m_Alive, "Alive", XVT_Boolean), true);
    cls->Add(ZEF_FIELD(ScriptUnit, m_Name, "Name", XVT_String))->SetDefaultText("grunt");
    // Counting from zero, default 1 is kModeMove in kModeNames.
    cls->Add(ZEF_FIELD_EX(ScriptUnit, m_Mode, "Mode", XVT_Enum, 0, &kModeEnum, nullptr), 1);
    cls->Add(ZEF_FIELD(ScriptUnit, m_Small, "Small", XVT_Uint8));
    cls->Add(ZEF_FIELD(ScriptUnit, m_Pos, "Pos", XVT_Vector3f));
    cls->Add(ZEF_FIELD_EX(ScriptUnit, m_Target, "Target", XVT_Container, 0, &kUnitClass, nullptr));
    cls->Add(ZEF_FIELD(ScriptUnit, m_Payload, "Payload", XVT_Container));
    cls->AddMField(ZEF_MFIELD(ScriptUnit, m_Children, "Children", XVT_Container));
    // Written out by hand because the ZEF_MFIELD form used for the other arrays takes no class
    // reference, and Squad needs kUnitClass as Target does.
    cls->AddMField(XFieldDescriptor{"Squad", ZefFieldWord(ZEF_FIELD_OFFSET(ScriptUnit, m_Squad), kFieldArray),
                                    &XVT_Container, &kUnitClass, nullptr});
    cls->AddMField(ZEF_MFIELD(ScriptUnit, m_Weights, "Weights", XVT_Float32));
    // The elements are ScriptPoint structs of three floats, which must keep matching the layout of
    // XVT_Vector3f.
    cls->AddCompoundMField(ZEF_MFIELD(ScriptUnit, m_Points, "Points", XVT_Vector3f));
    cls->AddMField(ZEF_MFIELD(ScriptUnit, m_Tags, "Tags", XVT_String));
    return cls->FinishSchema();
}

ZefResult ScriptWeapon::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(ScriptWeapon, m_Damage, "Damage", XVT_Float32), 10.0f);
    cls->Add(ZEF_FIELD(ScriptWeapon, m_Ammo, "Ammo", XVT_Uint32), 3);
    return cls->FinishSchema();
}
