// The shape every record class shares: counts of new records, accessors, string sharing,
// copies that share array storage until written, release of everything a record holds, field
// access by name and text forms of enumerations, and a derived record continuing its parent's
// attribute indexes.
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/data/records/TestRecords.h"

#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/match/UnlockFlags.h"
#include "code/brantle/data/records/GameRecord.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/io/XTextStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Records are driven here by two routes, the typed accessors and the class's field table searched
// by name, and the tests check that both reach the same storage. The three helpers serve the
// second route and turn an unknown field name into a plain text or E_FAIL instead of a null
// dereference. Sharing is checked by comparing reference counts and block addresses, so where a
// ZefPtr is declared and when its scope ends is part of what is tested. Each test makes its own
// records and needs no other test to run first.
std::string FieldText(XContainer* record, const char* name)
{
    ZefPtr<XStringStream> s = XStringStream::Create();
    XTextStream text(s.Get());
    XField* field = record->GetContainerClass()->FindField(name);
    if (field == nullptr)
        return "<no field>";
    EXPECT_EQ(field->ToText(&text, record), S_OK);
    return s->GetString().GetText();
}

ZefResult SetText(XContainer* record, const char* name, const char* text)
{
    XField* field = record->GetContainerClass()->FindField(name);
    return field != nullptr ? field->SetFromText(record, text) : E_FAIL;
}

ZefResult SetNumber(XContainer* record, const char* name, float value)
{
    XField* field = record->GetContainerClass()->FindField(name);
    return field != nullptr ? field->SetFromFloats(record, 1, &value) : E_FAIL;
}

TEST(GameRecord, NewRecordIsUncountedAndLive)
{
    // The count belongs to the class and not to this test, so it is read first and later checks
    // are relative to it.
    int live = GribDataContainer::sClass.GetLiveCount();
    // Held in a raw pointer because a ZefPtr would take a reference and hide the starting count of
    // zero.
    GribDataContainer* record = static_cast<GribDataContainer*>(GribDataContainer::sClass.CreateInstance());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetRefCount(), 0);
    EXPECT_EQ(GribDataContainer::sClass.GetLiveCount(), live + 1);
    EXPECT_EQ(record->AddRef(), 0); // the count as it was
    // Release answers the count after the drop, 1 to 0, which also destroys the record; the
    // pointer must not be used from here on.
    EXPECT_EQ(record->Release(), 0);
    EXPECT_EQ(GribDataContainer::sClass.GetLiveCount(), live);
}

TEST(GameRecord, AccessorsReadAndWriteTheFields)
{
    ZefPtr<GribDataContainer> grib = NewRecord<GribDataContainer>();
    EXPECT_EQ(grib->GetWeaponFuse(), 3u);
    EXPECT_EQ(grib->SetWeaponFuse(5), 5u); // 32-bit setters answer what they stored
    EXPECT_EQ(grib->GetWeaponFuse(), 5u);
    EXPECT_EQ(grib->SetPhysicsState(kGPS_Ballistic), kGPS_Ballistic);
    grib->SetPosition(XVector3{1.0f, 2.0f, 3.0f});
    EXPECT_EQ(grib->GetPosition().y, 2.0f);
    grib->SetName(XString("Spadge"));
    EXPECT_STREQ(grib->GetName().GetText(), "Spadge");
    // The value written by the setter is read back through the field table, which shows that the
    // named field and the accessor use the same storage.
    EXPECT_EQ(FieldText(grib.Get(), "WeaponFuse"), "5");
}

TEST(GameRecord, SettingAStringToItsOwnValueKeepsTheBuffer)
{
    ZefPtr<TeamDataContainer> team = NewRecord<TeamDataContainer>();
    team->SetName(XString("Red Army"));
    // Read after the first set and in the same way as the later reading, so only a change made by
    // the second set can show.
    int count = team->GetName().GetRefCount();
    // The old and the new string are one buffer here. A setter that released the old one before
    // taking the new could free the text it is about to store.
    team->SetName(team->GetName());
    EXPECT_STREQ(team->GetName().GetText(), "Red Army");
    EXPECT_EQ(team->GetName().GetRefCount(), count);
}

TEST(GameRecord, StringSetterSharesTheBuffer)
{
    ZefPtr<TeamDataContainer> team = NewRecord<TeamDataContainer>();
    XString name("Blue Lot");
    int before = name.GetRefCount();
    team->SetName(name);
    EXPECT_EQ(name.GetRefCount(), before + 1);
    // EXPECT_EQ on two char pointers compares addresses, so this passes only if the characters
    // were not copied.
    EXPECT_EQ(team->GetName().GetText(), name.GetText());
}

TEST(GameRecord, ReleasingTheLastReferenceReleasesStringsAndArrays)
{
    XString name("Held Elsewhere");
    int before = name.GetRefCount();
    // Declared outside the inner scope so that it outlives the copy and its block can be examined
    // after the copy has gone.
    ZefPtr<UnlockFlags> source = NewRecord<UnlockFlags>();
    {
        ZefPtr<TeamDataContainer> team = NewRecord<TeamDataContainer>();
        team->SetATT_Hat(name);
        EXPECT_EQ(name.GetRefCount(), before + 1);
        ZefPtr<UnlockFlags> copy(static_cast<UnlockFlags*>(XContainer::Clone(source.Get())));
        EXPECT_EQ(source->m_OldState.GetBlock()->GetRefCount(), 2u);
    }
    EXPECT_EQ(name.GetRefCount(), before);
    // Back from 2 to 1: the destroyed copy gave up its share of the block, and the source kept its
    // own.
    EXPECT_EQ(source->m_OldState.GetBlock()->GetRefCount(), 1u);
}

TEST(GameRecord, CloneSharesArraysUntilOneIsWritten)
{
    ZefPtr<GribDataContainer> source = NewRecord<GribDataContainer>();
    int32_t* pools = source->m_PoolDamagePending.Edit(8);
    pools[2] = 40;
    source->SetName(XString("Boggy"));
    source->SetAllowFlood(0);
    // From here the block belongs to both records, so the earlier pools pointer must not be
    // written through: the change would appear in both.
    ZefPtr<GribDataContainer> copy(static_cast<GribDataContainer*>(XContainer::Clone(source.Get())));
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_EQ(copy->m_PoolDamagePending.GetBlock(), source->m_PoolDamagePending.GetBlock());
    EXPECT_STREQ(copy->GetName().GetText(), "Boggy");
    EXPECT_EQ(copy->GetAllowFlood(), 0);

    // Asking for write access to a shared block gives the copy its own, grown from 8 to 9
    // elements, with index 8 as the new last one.
    int32_t* copied = copy->m_PoolDamagePending.Edit(9);
    copied[8] = 7;
    // Overwrites an element that held 40 in the shared block; the source still reading 40 below
    // proves the two are separate.
    copied[2] = 1;
    EXPECT_EQ(source->m_PoolDamagePending.GetCount(), 8u);
    EXPECT_EQ(source->m_PoolDamagePending[2], 40);
    EXPECT_EQ(copy->m_PoolDamagePending.GetCount(), 9u);
}

TEST(GameRecord, CopyFieldsCopiesAWholeSkillSet)
{
    ZefPtr<AIParametersContainer> skill = NewRecord<AIParametersContainer>();
    skill->SetTargetDetailObject(XString("Target.Barrel"));
    skill->SetShotErrorDirect(0.25f);
    skill->SetPrefSheep(3.0f);
    skill->SetMovementJumpBackflipAllowed(false);
    // Made from the same class as skill, so one field list can be walked over both records.
    ZefPtr<AIParametersContainer> grib = NewRecord<AIParametersContainer>();
    ASSERT_EQ(XContainer::CopyFields(grib.Get(), skill.Get()), S_OK);
    XContainerClass* cls = AIParametersContainer::StaticClass();
    // Walks the whole field list, so fields left at their defaults are compared too; the streamed
    // name tells which field differed.
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        EXPECT_TRUE(cls->GetField(i)->Equals(grib.Get(), skill.Get())) << cls->GetField(i)->GetName();
    }
    EXPECT_EQ(grib->GetTargetDetailObject().GetText(), skill->GetTargetDetailObject().GetText());
}

// One row writes Text into Field, then expects the stored number to be Value and the text read
// back to be Shown.
struct EnumTextCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* Name;
    const char* Field;
    const char* Text;
    uint32_t Value;
    const char* Shown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failing case would be printed as raw bytes.
void PrintTo(const EnumTextCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RecordEnumText : public ::testing::TestWithParam<EnumTextCase>
{
};

TEST_P(RecordEnumText, TextSetsTheValueAndShowsTheNameWithoutTheCommonPrefix)
{
    const EnumTextCase& c = GetParam();
    ZefPtr<GribDataContainer> grib = NewRecord<GribDataContainer>();
    // Has to be an ASSERT: it stops the test on an unknown field name, which would make the
    // FindField below return null.
    ASSERT_EQ(SetText(grib.Get(), c.Field, c.Text), S_OK);
    // Reading the raw 32-bit value lets one test body serve fields of different enumeration types.
    const uint32_t* value =
        static_cast<const uint32_t*>(grib->GetContainerClass()->FindField(c.Field)->GetConstPointer(grib.Get()));
    EXPECT_EQ(*value, c.Value);
    EXPECT_EQ(FieldText(grib.Get(), c.Field), c.Shown);
}

// The prefix dropped depends on the enumeration: kGPS_Ballistic loses "kGPS_" and
// kUtilityNinjaRope only "k". Numeric text is accepted as well, "0" being shown as Ambulatory.
const EnumTextCase kEnumTextCases[] = {
    {"FullName", "PhysicsState", "kGPS_Ballistic", 2, "Ballistic"},
    {"WithoutPrefix", "PhysicsState", "Ballistic", 2, "Ballistic"},
    {"Number", "PhysicsState", "0", 0, "Ambulatory"},
    {"WeaponFullName", "WeaponIndex", "kUtilityNinjaRope", 35, "UtilityNinjaRope"},
    {"WeaponWithoutPrefix", "WeaponIndex", "WeaponUndefined", 66, "WeaponUndefined"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecordEnumText, ::testing::ValuesIn(kEnumTextCases),
                         [](const ::testing::TestParamInfo<EnumTextCase>& info) { return info.param.Name; });

TEST(GameRecord, UnknownEnumTextIsRefusedAndChangesNothing)
{
    ZefPtr<GribDataContainer> grib = NewRecord<GribDataContainer>();
    EXPECT_TRUE(ZefFailed(SetText(grib.Get(), "PhysicsState", "kGPS_Flying")));
    // Numeric text is still checked: "0" is accepted in the cases above, "10" is not.
    EXPECT_TRUE(ZefFailed(SetText(grib.Get(), "PhysicsState", "10")));
    EXPECT_EQ(grib->GetPhysicsState(), kGPS_Undefined);
    // A value beyond the names is kept; its value type prints it as a number.
    grib->SetPhysicsState(ZNGribPhysicsStateEnum(12));
    const XField* field = grib->GetContainerClass()->FindField("PhysicsState");
    ZefPtr<XStringStream> s = XStringStream::Create();
    XTextStream text(s.Get());
    EXPECT_EQ(field->GetValueType()->Print(&text, field->GetConstPointer(grib.Get()), field->GetEnumNames()), S_OK);
    EXPECT_STREQ(s->GetString().GetText(), "Invalid enum value (12)");
}

TEST(GameRecord, NumbersSetBooleansFromOneHalfAndTruncateIntegers)
{
    ZefPtr<GribDataContainer> grib = NewRecord<GribDataContainer>();
    ASSERT_EQ(SetNumber(grib.Get(), "Armoured", 0.5f), S_OK);
    EXPECT_TRUE(grib->GetArmoured());
    // The field is true from the step before, so this also shows that a number below one half
    // clears it.
    ASSERT_EQ(SetNumber(grib.Get(), "Armoured", 0.49f), S_OK);
    EXPECT_FALSE(grib->GetArmoured());
    // Truncation goes toward zero: -7.9 gives -7, where rounding down would give -8.
    ASSERT_EQ(SetNumber(grib.Get(), "DamagePending", -7.9f), S_OK);
    EXPECT_EQ(grib->GetDamagePending(), -7);
    // 99.99 gives 99; rounding to nearest would give 100.
    ASSERT_EQ(SetNumber(grib.Get(), "Energy", 99.99f), S_OK);
    EXPECT_EQ(grib->GetEnergy(), 99);
}

TEST(GameRecord, DerivedRecordContinuesItsParentsIndexes)
{
    // The parent's single field takes index 0, so the first own field is 1, and the count of 6 is
    // that one plus five own fields.
    static_assert(TestDerivedTeamRecord::kRecordFirstField == 1);
    static_assert(TestDerivedTeamRecord::kRecordFieldCount == 6);
    ZefPtr<TestDerivedTeamRecord> record = NewRecord<TestDerivedTeamRecord>();
    XContainerClass* cls = TestDerivedTeamRecord::StaticClass();
    ASSERT_EQ(cls->GetAllFieldCount(), 6u);
    EXPECT_STREQ(cls->GetField(0)->GetName(), "RoundsWon");
    EXPECT_STREQ(cls->GetField(1)->GetName(), "Bonus");
    // A field's index is its place in the whole list, parent's fields included, not its place
    // among the class's own.
    EXPECT_EQ(cls->GetField(1)->GetIndex(), 1u);
    EXPECT_EQ(cls->GetFirstOwnIndex(), 1u);
    EXPECT_EQ(record->GetBonus(), -2);
    EXPECT_EQ(record->GetTint().b, 3);
    // GetDefault returns an untyped pointer, so the cast must match the field's value type.
    EXPECT_EQ(static_cast<const Color4ub*>(cls->GetField(2)->GetDefault())->a, 255);
    EXPECT_TRUE(cls->GetField(3)->IsArray());
    EXPECT_EQ(record->GetRoundsWon(), 0u);
    EXPECT_EQ(record->GetLeader(), nullptr);
    EXPECT_STREQ(static_cast<const XContainerRefInfo*>(cls->GetField(4)->GetExtra())->ClassName, "TeamDataContainer");
    EXPECT_STREQ(cls->GetField(5)->GetValueType()->GetTypeInfo()->Name, "Container");
}

TEST(GameRecord, ReferenceSetterCountsTheNewRecordAndDropsTheOld)
{
    ZefPtr<TestDerivedTeamRecord> record = NewRecord<TestDerivedTeamRecord>();
    ZefPtr<TeamDataContainer> first = NewRecord<TeamDataContainer>();
    ZefPtr<TeamDataContainer> second = NewRecord<TeamDataContainer>();
    record->SetLeader(first.Get());
    // Two holders: the local pointer and the record's field.
    EXPECT_EQ(first->GetRefCount(), 2);
    record->SetLeader(first.Get()); // the record it holds: the count stays
    EXPECT_EQ(first->GetRefCount(), 2);
    record->SetLeader(second.Get());
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 2);
    EXPECT_EQ(record->GetLeader(), second.Get());
    record->SetLeader(nullptr);
    EXPECT_EQ(second->GetRefCount(), 1);
}

TEST(GameRecord, ReferencesAreSharedByCopiesAndReleasedWithTheRecord)
{
    ZefPtr<TeamDataContainer> leader = NewRecord<TeamDataContainer>();
    ZefPtr<TeamDataContainer> rival = NewRecord<TeamDataContainer>();
    {
        ZefPtr<TestDerivedTeamRecord> record = NewRecord<TestDerivedTeamRecord>();
        record->SetLeader(leader.Get());
        ASSERT_EQ(record->m_Rivals.Append(rival.Get()), S_OK);
        EXPECT_EQ(rival->GetRefCount(), 2);
        ZefPtr<TestDerivedTeamRecord> copy(static_cast<TestDerivedTeamRecord*>(XContainer::Clone(record.Get())));
        ASSERT_NE(copy.Get(), nullptr);
        EXPECT_EQ(copy->GetLeader(), leader.Get());
        // Three holders: the local pointer, the original record and its copy.
        EXPECT_EQ(leader->GetRefCount(), 3);
        EXPECT_EQ(copy->m_Rivals.GetBlock(), record->m_Rivals.GetBlock()); // one block, one count on the rival
        EXPECT_EQ(rival->GetRefCount(), 2);
        ZefPtr<TeamDataContainer> other = NewRecord<TeamDataContainer>();
        // After this the copy's new block holds a reference to other, which keeps it alive when
        // its local pointer, declared last, is destroyed before the copy.
        ASSERT_EQ(copy->m_Rivals.Set(0, other.Get()), S_OK); // the copy gets a block of its own
        EXPECT_EQ(record->m_Rivals[0], rival.Get());
    }
    // Only the outer pointers are left, so the counts balance even though the rivals' block was
    // split in between.
    EXPECT_EQ(leader->GetRefCount(), 1);
    EXPECT_EQ(rival->GetRefCount(), 1);
}

} // namespace
