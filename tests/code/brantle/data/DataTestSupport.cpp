/*
 * Gives the game data tests a scratch folder that lives as long as its object, and a global test
 * environment that registers the classes before the first test. On the way out the cached data
 * handles are released first, then the services, then the storage.
 */
#include "tests/code/brantle/data/DataTestSupport.h"

#include "code/brantle/data/access/ZNGameDataCache.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"

#include <cstdlib>
#include <unistd.h>

BankFolder::BankFolder()
{
    // A writable array is needed because mkdtemp replaces the X characters in place.
    char name[] = "data_banks_XXXXXX";
    m_Name = mkdtemp(name) != nullptr ? name : "";
}

BankFolder::~BankFolder()
{
    if (!m_Name.empty())
        std::system(("rm -rf '" + m_Name + "'").c_str());
}

void DataTestEnvironment::SetUp()
{
    ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
}

void DataTestEnvironment::TearDown()
{
    ZNReleaseGameDataHandles();
    EXPECT_EQ(ZefGetCore()->ReleaseAllServices(), S_OK);
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
}

namespace {
::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new DataTestEnvironment);
}
