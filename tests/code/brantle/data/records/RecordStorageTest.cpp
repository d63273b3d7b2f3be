// Records stored in data banks and read back, in the binary object file and in the XML archive:
// every field of every record class survives both, and an unlimited inventory amount is stored
// as -1.
#include "tests/code/brantle/data/DataTestSupport.h"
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
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefClass.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

struct Encoding
{
    const char* Name;
    uint32_t Flag;
    const char* Extension;
};

void PrintTo(const Encoding& e, std::ostream* os)
{
    *os << e.Name;
}

const Encoding kEncodings[] = {
    {"Binary", kADR_BinaryFormat, ".zef"},
    {"Xml", kADR_XmlFormat, ".xml"},
};

// A folder of its own under the working folder, which the default storage opens paths from.
class BankFolder
{
public:
    BankFolder()
    {
        char name[] = "data_records_XXXXXX";
        m_Name = mkdtemp(name) != nullptr ? name : "";
    }
    ~BankFolder()
    {
        if (!m_Name.empty())
            std::system(("rm -rf '" + m_Name + "'").c_str());
    }
    std::string Path(const std::string& file) const { return m_Name + "/" + file; }

private:
    std::string m_Name;
};

ZefPtr<XDataResourceManager> MakeManager()
{
    return ZefPtr<XDataResourceManager>(
        static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
}

// Gives every field of a record a value unlike its constructor value, different per field.
void FillEveryField(XContainer* record)
{
    XContainerClass* cls = record->GetContainerClass();
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        const XField* f = cls->GetField(i);
        const std::string type = f->GetValueType()->GetTypeInfo()->Name;
        if (f->IsArray()) {
            const MField* m = static_cast<const MField*>(f);
            MFieldBlock** slot = m->SlotOf(record);
            if (type == "Container") {
                ZefPtr<TeamDataContainer> rival = NewRecord<TeamDataContainer>();
                rival->SetName(XString("Rival"));
                rival->SetSkill(4);
                MField::AppendRef(slot, rival.Get());
            } else if (type == "String") {
                XString* texts = static_cast<XString*>(MField::Detach(slot, 2, sizeof(XString), 0));
                texts[0] = XString("first");
                texts[1] = XString("second");
            } else if (type == "Vector3f") {
                XVector3* v = static_cast<XVector3*>(MField::Detach(slot, 1, sizeof(XVector3), 0));
                v[0] = XVector3{1.5f, -2.0f, 3.25f};
            } else {
                uint32_t* words = static_cast<uint32_t*>(MField::Detach(slot, 3, sizeof(uint32_t), 0));
                words[0] = i;
                words[1] = 0xFFFFFFFFu;
                words[2] = 12345;
            }
            continue;
        }
        void* data = f->GetPointer(record);
        if (type == "Boolean")
            *static_cast<uint8_t*>(data) ^= 1;
        else if (type == "Int8" || type == "Uint8")
            *static_cast<uint8_t*>(data) = uint8_t(200 + i % 50);
        else if (type == "Int16" || type == "Uint16")
            *static_cast<uint16_t*>(data) = uint16_t(40000 + i);
        else if (type == "Int32" || type == "Uint32")
            *static_cast<uint32_t*>(data) = 0x80000000u + i;
        else if (type == "Float32")
            *static_cast<float*>(data) = float(i) + 0.1f;
        else if (type == "Enum")
            *static_cast<uint32_t*>(data) = 1;
        else if (type == "String")
            *static_cast<XString*>(data) = XString(("Text " + std::to_string(i)).c_str());
        else if (type == "Vector3f")
            *static_cast<XVector3*>(data) = XVector3{float(i), -0.5f, 1e-7f};
        else if (type == "Color4ub")
            *static_cast<Color4ub*>(data) = Color4ub{uint8_t(i), 255, 0, 128};
        else if (type == "Container") {
            ZefPtr<TeamDataContainer> leader = NewRecord<TeamDataContainer>();
            leader->SetName(XString("Leader"));
            leader->SetGribpotSuperWeapon(kWeaponSheep);
            static_cast<TestDerivedTeamRecord*>(record)->SetLeader(leader.Get());
        } else
            ADD_FAILURE() << "no fill for type " << type;
    }
}

bool SameRecord(XContainer* a, XContainer* b);

// Field equality: string arrays by their texts (the field compares their buffers), references
// by the records they hold.
bool SameValue(const XField* f, XContainer* a, XContainer* b)
{
    if (std::string(f->GetValueType()->GetTypeInfo()->Name) == "Container") {
        uint32_t countA = 1, countB = 1;
        const void* x = f->GetConstPointer(a, &countA);
        const void* y = f->GetConstPointer(b, &countB);
        if (countA != countB)
            return false;
        auto* recordsA = static_cast<XContainer* const*>(x);
        auto* recordsB = static_cast<XContainer* const*>(y);
        for (uint32_t i = 0; i < countA; ++i)
            if (!SameRecord(recordsA[i], recordsB[i]))
                return false;
        return true;
    }
    if (!f->IsArray() || static_cast<const MField*>(f)->GetElementKind() != MFieldElementKind::String)
        return f->Equals(a, b);
    uint32_t countA = 0, countB = 0;
    const XString* x = static_cast<const XString*>(f->GetConstPointer(a, &countA));
    const XString* y = static_cast<const XString*>(f->GetConstPointer(b, &countB));
    if (countA != countB)
        return false;
    for (uint32_t i = 0; i < countA; ++i)
        if (std::string(x[i].GetText()) != y[i].GetText())
            return false;
    return true;
}

bool SameRecord(XContainer* a, XContainer* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->GetClass() != b->GetClass())
        return false;
    const XContainerClass* cls = a->GetContainerClass();
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i)
        if (!SameValue(cls->GetField(i), a, b))
            return false;
    return true;
}

class RecordStorageTest : public ::testing::TestWithParam<Encoding>
{
protected:
    BankFolder m_Folder;
};

XContainerClass* const kClasses[] = {
    WeaponInventory::StaticClass(),
    WeaponDelays::StaticClass(),
    MineFactoryContainer::StaticClass(),
    TeamDataContainer::StaticClass(),
    TeamPersistDataContainer::StaticClass(),
    IntegerArray::StaticClass(),
    SingleLevelDetailsContainer::StaticClass(),
    UnlockFlags::StaticClass(),
    GribDataContainer::StaticClass(),
    AIParametersContainer::StaticClass(),
};

TEST_P(RecordStorageTest, EveryFieldOfEveryRecordSurvivesABank)
{
    ZefPtr<XDataResourceManager> source = MakeManager();
    for (XContainerClass* cls : kClasses) {
        ZefPtr<XContainer> record(static_cast<XContainer*>(cls->CreateInstance()));
        FillEveryField(record.Get());
        ASSERT_EQ(source->AddResource(XString(cls->GetClassInfo()->Name), record.Get(), 5, 0), S_OK);
    }
    std::string path = m_Folder.Path(std::string("Records") + GetParam().Extension);
    ASSERT_EQ(source->SaveBank(path.c_str(), 5, GetParam().Flag), S_OK);

    ZefPtr<XDataResourceManager> loaded = MakeManager();
    ASSERT_EQ(loaded->LoadBank(path.c_str(), 5, GetParam().Flag), S_OK);
    for (XContainerClass* cls : kClasses) {
        XContainer* written = nullptr;
        XContainer* read = nullptr;
        ASSERT_EQ(source->GetContainer(XString(cls->GetClassInfo()->Name), &written), S_OK);
        ASSERT_EQ(loaded->GetContainer(XString(cls->GetClassInfo()->Name), &read), S_OK);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetClass(), cls);
        for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i)
            EXPECT_TRUE(SameValue(cls->GetField(i), read, written))
                << cls->GetClassInfo()->Name << "." << cls->GetField(i)->GetName();
    }
    source->Reset();
    loaded->Reset();
}

TEST_P(RecordStorageTest, UnlimitedAmountIsStoredAsMinusOneAndReadBackAs255)
{
    ZefPtr<XDataResourceManager> source = MakeManager();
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
    ZefPtr<XDataResourceManager> loaded = MakeManager();
    ASSERT_EQ(loaded->LoadBank(path.c_str(), 5, GetParam().Flag), S_OK);
    XContainer* read = nullptr;
    ASSERT_EQ(loaded->GetContainer(XString("Inventory.Team.Default"), &read), S_OK);
    ASSERT_EQ(read->GetClass(), WeaponInventory::StaticClass());
    EXPECT_EQ(static_cast<WeaponInventory*>(read)->GetAmount(kWeaponSheep), 255);
    source->Reset();
    loaded->Reset();
}

INSTANTIATE_TEST_SUITE_P(Encodings, RecordStorageTest, ::testing::ValuesIn(kEncodings),
                         [](const ::testing::TestParamInfo<Encoding>& info) { return info.param.Name; });

} // namespace
