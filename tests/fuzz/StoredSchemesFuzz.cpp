// libFuzzer target: the save game's schemes as the scheme control service finds them. The first
// byte chooses the form: a whole data bank read from the bytes (XML, or binary when they start
// with the object file's tag), or a scheme list built field by field from the bytes (any count,
// any texts, any numbers, missing weapon records, empty entries). Whatever comes, the check
// neither crashes nor reads out of range, and afterwards the list holds at most 16 schemes with
// distinct names the editor accepts, none kept from deletion, every rule and weapon setting within
// the editor's ranges, and a second check finds nothing to change.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/flow/schemes/SchemeStoreCheck.h"
#include "code/brantle/flow/schemes/SchemeValues.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

struct StoredSchemesReader
{
    const uint8_t* Data;
    size_t Size;
    uint8_t Byte()
    {
        if (Size == 0)
            return 0;
        --Size;
        return *Data++;
    }
    int32_t Word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | Byte();
        return int32_t(v);
    }
    std::string Text()
    {
        const size_t length = Byte() % 80;
        std::string text;
        for (size_t i = 0; i < length && Size > 0; ++i)
            text += char(Byte());
        return text;
    }
};

void BuildStoredSchemes(StoredSchemesReader& in)
{
    ZefPtr<SchemeColective> list(static_cast<SchemeColective*>(SchemeColective::sClass.CreateInstance()));
    const uint32_t schemes = in.Byte() % 40;
    for (uint32_t s = 0; s < schemes && in.Size > 0; ++s) {
        if ((in.Byte() & 15) == 0) {
            (void)list->m_Schemes.Append(nullptr);
            continue;
        }
        ZefPtr<SchemeData> scheme(static_cast<SchemeData*>(SchemeData::sClass.CreateInstance()));
        scheme->m_Name = in.Text().c_str();
        scheme->m_Permanent = (in.Byte() & 1) != 0;
        for (uint32_t i = 0; i < SchemeValues::kEditorValueCount; ++i) {
            const SchemeValues::EditorValue& value = SchemeValues::kEditorValues[i];
            if (value.IntField != nullptr)
                scheme.Get()->*value.IntField = in.Word();
            else
                scheme.Get()->*value.FlagField = (in.Byte() & 1) != 0;
        }
        for (uint32_t id = 0; id < kInventorySize; ++id) {
            if ((in.Byte() & 3) == 0)
                continue;
            if (WeaponSettingsData* settings = scheme->GetWeaponSettings(id)) {
                settings->m_Ammo = in.Word();
                settings->m_Crate = in.Word();
                settings->m_Delay = in.Word();
            }
        }
        (void)list->m_Schemes.Append(scheme.Get());
    }
    (void)ZefGetDataResourceManager()->AddResource(XString("DATA.Schemes"), static_cast<XContainer*>(list.Get()), 0, 0);
}

void ReadStoredSchemesBank(const uint8_t* data, size_t size)
{
    ZefPtr<XMemoryStream> stream = FuzzInputStream(data, size);
    const bool binary = size >= 4 && std::memcmp(data, "MOIK", 4) == 0;
    ZefPtr<XObjectInputStream> reader;
    if (binary)
        reader = XBinaryObjectIn::Create();
    else
        reader = XXmlObjectIn::Create();
    (void)reader->SetStream(stream.Get()); // a refused stream loads nothing, which is checked as well
    (void)ZefGetDataResourceManager()->ReadBank(reader.Get());
}

bool StoredSchemesInRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

void CheckStoredSchemeList()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("DATA.Schemes", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&SchemeColective::sClass))
        return;
    const auto* list = static_cast<const SchemeColective*>(record);
    if (list->m_Schemes.GetCount() > 16)
        std::abort();
    std::set<std::string> names;
    for (uint32_t i = 0; i < list->m_Schemes.GetCount(); ++i) {
        const SchemeData* scheme = list->m_Schemes[i];
        if (scheme == nullptr || scheme->m_Permanent || SchemeValues::IsRefusedSchemeName(scheme->m_Name.c_str()) ||
            !names.insert(scheme->m_Name.c_str()).second)
            std::abort();
        if (!StoredSchemesInRange(scheme->m_Wins, 1, 9) || !StoredSchemesInRange(scheme->m_TurnTime, 15000, 90000) ||
            !StoredSchemesInRange(scheme->m_RoundTime, 0, 1800000) ||
            !StoredSchemesInRange(scheme->m_WeaponChance, 0, 100))
            std::abort();
        const WeaponSettingsData* bazooka = scheme->m_Bazooka.Get();
        if (bazooka != nullptr &&
            (!StoredSchemesInRange(bazooka->m_Ammo, -1, 8) || !StoredSchemesInRange(bazooka->m_Crate, 0, 100) ||
             !StoredSchemesInRange(bazooka->m_Delay, 0, 10)))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 18))
        return 0;
    XDataResourceManager* manager = ZefGetDataResourceManager();
    if (manager == nullptr)
        std::abort();
    (void)manager->AddResource(XString("FETXT.Settings"), "Settings", 0, 0);
    if ((data[0] & 1) != 0) {
        ReadStoredSchemesBank(data + 1, size - 1);
    } else {
        StoredSchemesReader in{data + 1, size - 1};
        BuildStoredSchemes(in);
    }
    (void)CheckStoredSchemes();
    CheckStoredSchemeList();
    if (CheckStoredSchemes())
        std::abort(); // a list in order stays as it is
    (void)manager->Reset();
    return 0;
}
