// An unlimited inventory amount stored in a data bank, in the binary object file and in the XML
// archive: it is written as -1 and read back as 255. (Every field of every record class of this
// program surviving both encodings is checked with the record tables.)
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/data/RecordTableChecks.h"

#include "code/brantle/data/weapons/WeaponInventory.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"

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

TEST_P(RecordStorageTest, UnlimitedAmountIsStoredAsMinusOneAndReadBackAs255)
{
    ASSERT_TRUE(m_Folder.WasMade());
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
    EXPECT_EQ(source->Reset(), S_OK);
    EXPECT_EQ(loaded->Reset(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Encodings, RecordStorageTest, ::testing::ValuesIn(kEncodings), EncodingName);

} // namespace
