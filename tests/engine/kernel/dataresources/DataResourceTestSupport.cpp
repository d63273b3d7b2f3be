/*
 * Describes two record classes through schemas and ties class registration and engine cleanup to
 * the test run. A static initializer hands the environment to GoogleTest, which owns it from then
 * on and calls SetUp before the first test and TearDown after the last.
 */
#include "tests/engine/kernel/dataresources/DataResourceTestSupport.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefClass.h"

ZEF_IMPLEMENT_CLASS(DrmTestRecord, XContainer, .Schema = true)
ZEF_IMPLEMENT_CLASS(DrmOtherRecord, XContainer, .Schema = true)

ZefResult DrmTestRecord::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(DrmTestRecord, m_Count, "Count", XVT_Int32), 0);
    // The 1.0f here matches the member initializer in the class; change both together.
    cls->Add(ZEF_FIELD(DrmTestRecord, m_Scale, "Scale", XVT_Float32), 1.0f);
    cls->Add(ZEF_FIELD(DrmTestRecord, m_Label, "Label", XVT_String));
    cls->Add(ZEF_FIELD(DrmTestRecord, m_Child, "Child", XVT_Container));
    cls->AddMField(ZEF_MFIELD(DrmTestRecord, m_Items, "Items", XVT_Container));
    return cls->FinishSchema();
}

ZefResult DrmOtherRecord::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(DrmOtherRecord, m_Value, "Value", XVT_Uint32), 0);
    return cls->FinishSchema();
}

DrmTestRecord::~DrmTestRecord()
{
    // m_Child is a raw pointer that owns one reference, so code that sets it must give up a
    // reference of its own or call AddRef first.
    if (m_Child != nullptr)
        m_Child->Release();
}

ZefPtr<DrmTestRecord> MakeRecord(int32_t count, const char* label)
{
    ZefPtr<DrmTestRecord> record(static_cast<DrmTestRecord*>(DrmTestRecord::sClass.CreateInstance()));
    record->m_Count = count;
    record->m_Label = label;
    return record;
}

void DrmTestEnvironment::SetUp()
{
    ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
}

void DrmTestEnvironment::TearDown()
{
    // EXPECT rather than ASSERT, so storage cleanup still runs when releasing the services fails.
    EXPECT_EQ(ZefGetCore()->ReleaseAllServices(), S_OK);
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
}

namespace {
::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new DrmTestEnvironment);
}
