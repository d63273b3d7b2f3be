#include "tests/engine/kernel/script/ScriptTestRecords.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefCore.h"

#include <gtest/gtest.h>

ZEF_IMPLEMENT_CLASS(ScriptUnit, XContainer, .Initialise = &ScriptUnit::Schema)
ZEF_IMPLEMENT_CLASS(ScriptWeapon, XContainer, .Initialise = &ScriptWeapon::Schema)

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
    void TearDown() override { ZefGetCore()->ReleaseAllServices(); }
};
[[maybe_unused]] ::testing::Environment* const gReleaseScriptServices =
    ::testing::AddGlobalTestEnvironment(new ReleaseScriptServices);
} // namespace

ZefResult ScriptUnit::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint32Field(ZEF_FIELD(ScriptUnit, m_Health, "Health", XVT_Int32), uint32_t(100));
    cls->AddFloat32Field(ZEF_FIELD(ScriptUnit, m_Speed, "Speed", XVT_Float32), 2.5f);
    cls->AddBooleanField(ZEF_FIELD(ScriptUnit, m_Alive, "Alive", XVT_Boolean), true);
    cls->AddStringField(ZEF_FIELD(ScriptUnit, m_Name, "Name", XVT_String))->SetDefaultText("grunt");
    cls->AddEnumField(ZEF_FIELD_EX(ScriptUnit, m_Mode, "Mode", XVT_Enum, 0, &kModeEnum, nullptr), 1);
    cls->AddUint8Field(ZEF_FIELD(ScriptUnit, m_Small, "Small", XVT_Uint8));
    cls->AddVector3fField(ZEF_FIELD(ScriptUnit, m_Pos, "Pos", XVT_Vector3f));
    cls->AddContainerField(ZEF_FIELD_EX(ScriptUnit, m_Target, "Target", XVT_Container, 0, &kUnitClass, nullptr));
    cls->AddContainerField(ZEF_FIELD(ScriptUnit, m_Payload, "Payload", XVT_Container));
    cls->AddMField(ZEF_MFIELD(ScriptUnit, m_Children, "Children", XVT_Container));
    cls->AddMField(XFieldDescriptor{"Squad", ZefFieldWord(ZEF_FIELD_OFFSET(ScriptUnit, m_Squad), kFieldArray),
                                    &XVT_Container, &kUnitClass, nullptr});
    cls->AddMField(ZEF_MFIELD(ScriptUnit, m_Weights, "Weights", XVT_Float32));
    cls->AddCompoundMField(ZEF_MFIELD(ScriptUnit, m_Points, "Points", XVT_Vector3f));
    cls->AddMField(ZEF_MFIELD(ScriptUnit, m_Tags, "Tags", XVT_String));
    return cls->FinishSchema();
}

ZefResult ScriptWeapon::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddFloat32Field(ZEF_FIELD(ScriptWeapon, m_Damage, "Damage", XVT_Float32), 10.0f);
    cls->AddUint32Field(ZEF_FIELD(ScriptWeapon, m_Ammo, "Ammo", XVT_Uint32), 3);
    return cls->FinishSchema();
}
