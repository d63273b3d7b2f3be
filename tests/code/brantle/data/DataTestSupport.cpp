#include "tests/code/brantle/data/DataTestSupport.h"

#include "code/brantle/data/access/ZNGameDataCache.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"

void DataTestEnvironment::SetUp()
{
    ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
}

void DataTestEnvironment::TearDown()
{
    ZNReleaseGameDataHandles();
    ZefGetCore()->ReleaseAllServices();
    ZefStorageCleanup();
}

namespace {
::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new DataTestEnvironment);
}
