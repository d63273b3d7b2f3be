// Start-up and shut-down of the value-type and container units: the converter service, id
// mappings filed as static registrations, the container-class listeners.
#include "engine/runtime/ZefStartup.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerClassListeners.h"
#include "engine/runtime/described/XTypeConverter.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/object/ZefStaticRegistration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class TestMappedRecord : public XContainer
{
    ZEF_DECLARE_CLASS(TestMappedRecord, XContainer, "{A1C0FFEE-0000-4000-8000-0000000000F1}")
};
ZEF_IMPLEMENT_CLASS(TestMappedRecord, XContainer)

constexpr ZefGuid kMappedGuid = ZefMakeGuid("{A1C0FFEE-0000-4000-8000-0000000000F1}");
// The mapping asks for id 700 for this class; the null GUID ends the list.
const XContainerIdPair kTestPairs[] = {{&kMappedGuid, 700}, {nullptr, 0}};
// Files the mapping as a static registration, which ZefStartup applies without a call from the
// tests.
ZEF_CONTAINER_ID_MAPPING(TestBindings, "TestBindings", kTestPairs)

} // namespace

TEST(XContainerUnit, StartUpAppliesMappingsAndShutDownReleasesTheConverter)
{
    // mkdtemp replaces the X's in place, so the path has to be a writable array and not a pointer
    // to a literal.
    char folder[] = "/tmp/zef_containers_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::filesystem::path previous = std::filesystem::current_path();
    // Start-up and shut-down run inside the temporary folder. The old directory is restored before
    // the folder is deleted.
    std::filesystem::current_path(folder);

    ASSERT_EQ(ZefStartup(), S_OK);
    EXPECT_TRUE(ZefUnit_XCtr().Initialised);
    XTypeConverter* converter = XTypeConverter::GetInstance();
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(ZefGetCore()->GetService(XTypeConverter::kClassGuid), static_cast<XUnknown*>(converter));
    EXPECT_TRUE(converter->CanConvert(&XVT_Float32, &XVT_Int32));

    // A value that cannot be mistaken for the expected 700 if the listener is not called.
    uint32_t told = 0xFFFFFFFFu;
    // Added before the instance is made, since making it is what sends the id to the listener.
    ZefGetContainerClassListeners().Initialised.Add(
        {1, [](void* o, uint32_t id) { *static_cast<uint32_t*>(o) = id; }, &told});
    ZefPtr<ZefObjectBase> record(ZefCreateInstance(kMappedGuid));
    ASSERT_TRUE(record);
    EXPECT_EQ(static_cast<XContainer*>(record.Get())->GetContainerClassId(), 700);
    EXPECT_EQ(XContainerClass::GetClassById(700), &TestMappedRecord::sClass);
    EXPECT_EQ(told, 700u);
    // Lets the object go before the shut-down, while its class is still registered.
    record.Reset();

    EXPECT_EQ(ZefShutdown(), S_OK);
    EXPECT_EQ(XTypeConverter::GetInstance(), nullptr);
    // Shut-down empties the list, so the listener pointing at the local variable needs no removal
    // of its own.
    EXPECT_EQ(ZefGetContainerClassListeners().Initialised.GetCount(), 0u);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

// A shut-down followed by a start-up in the same process gives the same registry as the first
// start-up: every class is found by GUID again, the static registrations are filed once more
// (the id mapping applies again), and nothing is doubled.
TEST(XContainerUnit, AStartUpAfterAShutDownRegistersEverythingAgain)
{
    char folder[] = "/tmp/zef_containers_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    struct Registry
    {
        int Classes = 0;
        int Registrations[kZefRegistrationListCount] = {};
    };
    auto snapshot = [] {
        Registry r;
        // Counts classes that are registered at that moment; others may be walked but add 0.
        ZefForEachClass([](ZefClass* cls, void* user) { *static_cast<int*>(user) += cls->IsRegistered() ? 1 : 0; },
                        &r.Classes);
        for (int list = 0; list < kZefRegistrationListCount; ++list)
            r.Registrations[list] = ZefRegistrationCount(list);
        return r;
    };

    ASSERT_EQ(ZefStartup(), S_OK);
    // An instance is made and released before the first snapshot. The rounds below do the same, so
    // the counts are compared at the same stage.
    ZefPtr<ZefObjectBase> record(ZefCreateInstance(kMappedGuid));
    ASSERT_TRUE(record);
    record.Reset();
    const Registry first = snapshot();
    EXPECT_GT(first.Classes, 0);
    ASSERT_EQ(ZefShutdown(), S_OK);
    EXPECT_EQ(ZefPeekCore(), nullptr);
    // The class object is static and outlives the shut-down; it merely stops being registered.
    EXPECT_FALSE(TestMappedRecord::sClass.IsRegistered());

    // Two rounds, so that a restart is also tried after an earlier restart. Comparing with the
    // first snapshot both times exposes entries that pile up as well as ones that go missing.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(ZefStartup(), S_OK);
        EXPECT_EQ(ZefGetCore()->FindClass(kMappedGuid), &TestMappedRecord::sClass);
        // The pointer from before the shut-down is reused. It was reset earlier, so it holds
        // nothing from the previous run.
        record = ZefCreateInstance(kMappedGuid);
        ASSERT_TRUE(record);
        EXPECT_EQ(static_cast<XContainer*>(record.Get())->GetContainerClassId(), 700);
        EXPECT_EQ(XContainerClass::GetClassById(700), &TestMappedRecord::sClass);
        ASSERT_NE(XTypeConverter::GetInstance(), nullptr);
        record.Reset();
        const Registry again = snapshot();
        EXPECT_EQ(again.Classes, first.Classes);
        for (int list = 0; list < kZefRegistrationListCount; ++list)
            EXPECT_EQ(again.Registrations[list], first.Registrations[list]) << "list " << list;
        ASSERT_EQ(ZefShutdown(), S_OK);
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}
