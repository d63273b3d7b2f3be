// Records stored in data banks and read back, in the binary object file and in the XML archive:
// every field of every record class survives both, and an unlimited inventory amount is stored
// as -1.
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/data/RecordHarness.h"
#include "tests/code/brantle/data/records/TestRecords.h"

#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/IntegerArray.h"
#include "code/brantle/data/match/SingleLevelDetailsContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/match/UnlockFlags.h"
#include "code/brantle/data/weapons/MineFactoryContainer.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/object/ZefClass.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

class RecordStorageTest : public ::testing::TestWithParam<Encoding>
{
protected:
    BankFolder m_Folder;
};

const BankRecord kRecords[] = {
    {WeaponInventory::StaticClass()},
    {WeaponDelays::StaticClass()},
    {MineFactoryContainer::StaticClass()},
    {TeamDataContainer::StaticClass()},
    {TeamPersistDataContainer::StaticClass()},
    {IntegerArray::StaticClass()},
    {SingleLevelDetailsContainer::StaticClass()},
    {UnlockFlags::StaticClass()},
    {GribDataContainer::StaticClass()},
    {AIParametersContainer::StaticClass()},
    {TestDerivedTeamRecord::StaticClass()},
};

TEST_P(RecordStorageTest, EveryFieldOfEveryRecordSurvivesABank)
{
    ExpectEveryFieldSurvivesABank(kRecords, GetParam(), m_Folder);
}

TEST_P(RecordStorageTest, UnlimitedAmountIsStoredAsMinusOneAndReadBackAs255)
{
    ZefPtr<XDataResourceManager> source = MakeDataManager();
    ZefPtr<WeaponInventory> inventory = NewRecord<WeaponInventory>();
    inventory->SetAmount(kWeaponSheep, WeaponInventory::kUnlimited);
    ASSERT_EQ(source->AddResource(XString("Inventory.Team.Default"), inventory.Get(), 5, 0), S_OK);
    std::string path = m_Folder.Path(std::string("Inventory") + GetParam().Extension);
    ASSERT_EQ(source->SaveBank(path.c_str(), 5, GetParam().Flag), S_OK);

    if (GetParam().Flag == kADR_XmlFormat) {
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t sheep = text.find("Sheep");
        ASSERT_NE(sheep, std::string::npos);
        EXPECT_NE(text.substr(sheep, 40).find("-1"), std::string::npos) << text.substr(sheep, 40);
    }
    ZefPtr<XDataResourceManager> loaded = MakeDataManager();
    ASSERT_EQ(loaded->LoadBank(path.c_str(), 5, GetParam().Flag), S_OK);
    XContainer* read = nullptr;
    ASSERT_EQ(loaded->GetContainer(XString("Inventory.Team.Default"), &read), S_OK);
    ASSERT_EQ(read->GetClass(), WeaponInventory::StaticClass());
    EXPECT_EQ(static_cast<WeaponInventory*>(read)->GetAmount(kWeaponSheep), 255);
    source->Reset();
    loaded->Reset();
}

INSTANTIATE_TEST_SUITE_P(Encodings, RecordStorageTest, ::testing::ValuesIn(kEncodings), EncodingName);

} // namespace
