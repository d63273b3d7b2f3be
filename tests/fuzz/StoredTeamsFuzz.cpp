// libFuzzer target: the save game's stored teams and custom weapons as the team control service
// finds them. The first byte chooses the form: a whole data bank read from the bytes (XML, or
// binary when they start with the object file's tag), or stored teams and weapons built field by
// field from the bytes (any counts, any texts, broken or missing weapon parts). Whatever comes,
// the check neither crashes nor reads out of range, and afterwards the barracks hold at most 20
// teams of six Grib names each, with valid special weapons and names free of the action
// strings' separators, and every stored weapon passes the factory's check.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/flow/teams/StoredTeamsCheck.h"
#include "code/brantle/flow/teams/TeamNameRules.h"
#include "code/brantle/weapons/WeaponFactoryDesign.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Consumes the input from the front. Once it runs dry every read yields zero or an empty text, so
// the builders below need no length checks of their own.
struct StoredTeamsReader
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
    // The first byte becomes the highest: 00 00 01 02 gives 258. Missing bytes count as zero, so a
    // lone 01 gives 0x01000000.
    uint32_t Word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | Byte();
        return v;
    }
    // Takes a length of 0 to 39, then that many characters or as many as are left.
    std::string Text()
    {
        const size_t length = Byte() % 40;
        std::string text;
        for (size_t i = 0; i < length && Size > 0; ++i) {
            const uint8_t c = Byte();
            // The callers pass the text on through c_str(), where a zero byte would cut it short.
            text += char(c == 0 ? '^' : c);
        }
        return text;
    }
};

// The cast relies on T::sClass creating a T, so T must be a class with its own sClass.
template <class T> ZefPtr<T> NewStoredRecord()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// Builds one weapon part, or none when the low three bits of the first byte are zero. An exhausted
// reader therefore gives a null part.
ZefPtr<WeaponFactoryContainer> StoredPart(StoredTeamsReader& in)
{
    if ((in.Byte() & 7) == 0)
        return ZefPtr<WeaponFactoryContainer>();
    ZefPtr<WeaponFactoryContainer> part = NewStoredRecord<WeaponFactoryContainer>();
    part->m_Name = in.Text().c_str();
    // Each remainder bounds one setting by itself, and nothing here matches the settings to each
    // other, so contradictory designs reach the check.
    part->SetType(WeaponFactoryTypeEnum(in.Byte() % 3));
    part->SetDetonate(WeaponFactoryDetonateEnum(in.Byte() % 5));
    part->SetProjectileNumClusters(in.Byte() % 16);
    part->SetProjectileLaunchType(WeaponFactoryLaunchEnum(in.Byte() % 6));
    // Scaling a signed word keeps the push finite and within about -2.15 to 2.15; 1500000000
    // becomes 1.5.
    part->SetPush(float(int32_t(in.Word())) / 1.0e9f);
    part->SetFuseTime(int32_t(in.Word()));
    const uint32_t parts = in.Byte() % 7;
    // Edit can return null; the look texts are then not read, and the next field starts at their
    // bytes.
    if (XString* looks = part->m_GraphicalResourceID.Edit(parts))
        for (uint32_t i = 0; i < parts; ++i)
            looks[i] = in.Text().c_str();
    return part;
}

// Builds both records in memory and registers them under the names that the checks look up later.
void BuildStoredTeams(StoredTeamsReader& in)
{
    ZefPtr<TeamDataColective> barracks = NewStoredRecord<TeamDataColective>();
    // Up to 39 teams, so lists above the limit of 20 occur and have to be cut down.
    const uint32_t teams = in.Byte() % 40;
    for (uint32_t t = 0; t < teams && in.Size > 0; ++t) {
        // A byte whose low four bits are zero adds an empty entry instead of a team.
        if ((in.Byte() & 15) == 0) {
            (void)barracks->m_Teams.Append(nullptr);
            continue;
        }
        ZefPtr<StoredTeamData> team = NewStoredRecord<StoredTeamData>();
        team->m_TeamName = in.Text().c_str();
        // Gives 0 to 11 names, so teams with too few and too many come up besides the required
        // six.
        const uint32_t gribs = in.Byte() % 12;
        if (XString* names = team->EditGribNames(gribs, 0, nullptr))
            for (uint32_t i = 0; i < gribs; ++i)
                names[i] = in.Text().c_str();
        // Whole words are stored unchecked, negative ones included, though only special weapons 0
        // to 3 may remain after the check.
        team->m_SWeapon = int32_t(in.Word());
        team->m_Grave = int32_t(in.Word());
        team->m_Skill = int32_t(in.Word());
        team->m_InGame = in.Byte() & 1;
        // The weapon and its cluster are read separately, so either can be missing while the other
        // is present.
        team->m_SecretWeapon.Set(StoredPart(in).Get());
        team->m_SecretWeaponCluster.Set(StoredPart(in).Get());
        (void)barracks->m_Teams.Append(team.Get());
    }
    ZefPtr<WeaponFactoryCollective> weapons = NewStoredRecord<WeaponFactoryCollective>();
    const uint32_t stored = in.Byte() % 30;
    // The byte after both parts decides whether the entry or a null is appended; a dropped entry
    // has still used up its input.
    for (uint32_t w = 0; w < stored && in.Size > 0; ++w) {
        ZefPtr<StoreWeaponFactory> entry = NewStoredRecord<StoreWeaponFactory>();
        entry->m_Weapon.Set(StoredPart(in).Get());
        entry->m_Cluster.Set(StoredPart(in).Get());
        (void)weapons->m_Weapons.Append((in.Byte() & 15) == 0 ? nullptr : entry.Get());
    }
    XDataResourceManager* data = ZefGetDataResourceManager();
    (void)data->AddResource(XString("DATA.TeamBarracks"), static_cast<XContainer*>(barracks.Get()), 0, 0);
    (void)data->AddResource(XString("DATA.Weapons"), static_cast<XContainer*>(weapons.Get()), 0, 0);
}

void ReadStoredBank(const uint8_t* data, size_t size)
{
    ZefPtr<XMemoryStream> stream = FuzzInputStream(data, size);
    // The size test comes first so that memcmp stays inside the input; anything shorter than the
    // tag is read as XML.
    const bool binary = size >= 4 && std::memcmp(data, "MOIK", 4) == 0;
    ZefPtr<XObjectInputStream> reader;
    if (binary)
        reader = XBinaryObjectIn::Create();
    else
        reader = XXmlObjectIn::Create();
    (void)reader->SetStream(stream.Get()); // a refused stream loads nothing, which is checked as well
    (void)ZefGetDataResourceManager()->ReadBank(reader.Get());
}

// Aborts unless every entry has both parts, passes the design check and has a weapon name without
// reserved characters.
void CheckStoredWeaponStore(const char* name)
{
    XContainer* record = nullptr;
    // A bank need not contain this record, or may hold another class under its name, so both cases
    // pass. The class test is also what makes the cast below valid.
    if (ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&WeaponFactoryCollective::sClass))
        return;
    const auto* store = static_cast<const WeaponFactoryCollective*>(record);
    for (uint32_t i = 0; i < store->m_Weapons.GetCount(); ++i) {
        const StoreWeaponFactory* entry = store->m_Weapons[i];
        // The null tests must stay ahead of the design check, which dereferences both parts.
        if (entry == nullptr || entry->m_Weapon.Get() == nullptr || entry->m_Cluster.Get() == nullptr ||
            CheckWeaponFactoryDesign(*entry->m_Weapon.Get(), *entry->m_Cluster.Get()) != nullptr ||
            TeamNameRules::HasReservedCharacter(entry->m_Weapon.Get()->m_Name.c_str()))
            std::abort();
    }
}

// Verifies what CheckStoredTeams left behind. A missing barracks record, or one of another class,
// is accepted without further checks.
void CheckStoredBarracks()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("DATA.TeamBarracks", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&TeamDataColective::sClass))
        return;
    const auto* barracks = static_cast<const TeamDataColective*>(record);
    if (barracks->m_Teams.GetCount() > 20)
        std::abort();
    for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i) {
        const StoredTeamData* team = barracks->m_Teams[i];
        // The null test guards the rest of the chain. The in-game mark must be clear, although the
        // builder sets it on some teams.
        if (team == nullptr || team->m_Gribs.GetCount() != 6 || team->m_SWeapon < 0 || team->m_SWeapon > 3 ||
            team->m_InGame || TeamNameRules::HasReservedCharacter(team->m_TeamName.c_str()) ||
            team->m_SecretWeapon.Get() == nullptr || team->m_SecretWeaponCluster.Get() == nullptr ||
            CheckWeaponFactoryDesign(*team->m_SecretWeapon.Get(), *team->m_SecretWeaponCluster.Get()) != nullptr)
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
    // At least one byte is needed for the choice of form; the upper limit is 262144 bytes.
    if (size == 0 || size > (1u << 18))
        return 0;
    // The manager is shared by all inputs, which is why it is reset at the end: records of this
    // input must not reach the next.
    XDataResourceManager* manager = ZefGetDataResourceManager();
    if (manager == nullptr)
        std::abort();
    // An odd first byte selects the bank form, an even one the field-by-field form; the byte
    // itself is not part of the content.
    if ((data[0] & 1) != 0) {
        ReadStoredBank(data + 1, size - 1);
    } else {
        StoredTeamsReader in{data + 1, size - 1};
        BuildStoredTeams(in);
    }
    // Must run before the three verifications, which test its result and not the raw input.
    CheckStoredTeams();
    CheckStoredBarracks();
    CheckStoredWeaponStore("DATA.Weapons");
    // The builder adds no record of this name; if none exists the call simply returns.
    CheckStoredWeaponStore("DATA.LockedWeapons");
    (void)manager->Reset();
    return 0;
}
