// The accessory editor: the accessory list (no gloves, sorted by slot and name), choosing an
// accessory and one of its offset sets, the step codes that nudge, reset and restore an edit value
// and write it into the record, adding and deleting sets, numbers that name no set, and saving the
// bank as XML.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/frontend/ZNFE_DataSetupService.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// AddAccessory puts every accessory in this bank, so the save test can expect both the edited
// Hat.Top and the untouched Gloves.Red in one file.
constexpr uint32_t kAccessoryTestBank = 25;

// The cast is not checked, so T must declare its own sClass: a type that inherited its base's
// would get a base object under the wrong type.
template <class T> ZefPtr<T> NewAccessoryTestRecord()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// The tests drive the service by verbs through Ask and judge it by the named data values and
// records it leaves behind, so a value a test reads has to be added in SetUp first.
class AccessoryEditorTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Noter = Noter({"ZNMsg.GribControl"});
        for (const char* name :
             {"ZND.TempAttach", "ZND.TempAttachName", "ZND.TempHat", "ZND.TempGlasses", "ZND.TempTash"})
            AddValue(name, XString(""));
        AddValue("ZND.TempOffsetNo", int32_t(0));
        AddValue("ZND.TempEnableXYZ", int32_t(0));
        AddValue("ZND.TempLoadEnable", int32_t(0));
        // Every edit value and its restore point start at 7, a number no set holds. A test can
        // therefore tell a value the service wrote from one it left alone.
        for (const char* part : {"Position", "Scale", "Orien"})
            for (const char* axis : {"X", "Y", "Z"}) {
                // Builds names such as "ZND.TempPosition.X"; the same name with a trailing "B" is
                // the restore point.
                const std::string name = std::string("ZND.Temp") + part + "." + axis;
                AddValue(name.c_str(), 7.0f);
                AddValue((name + "B").c_str(), 7.0f);
            }
        for (const char* list : {"ZNFED.AttachList", "ZNFED.NoOfOffsets"})
            AddValue<XContainer*>(list, NewAccessoryTestRecord<ZNFE_ListBoxContents>().Get());
        // Only Hat.Top names a text. Its value, "Top hat", is what the tests expect as the shown
        // name and in the sort key.
        AddValue("TXT.Top", XString("Top hat"));
        // The four differ on purpose: two sets to switch between, no set at all, a kind the list
        // must leave out, and a partial hat whose only set can be deleted.
        AddAccessory("Hat.Top", kAttachmentHat, "TXT.Top", 2);
        AddAccessory("Glasses.Round", kAttachmentGlasses, "", 0);
        AddAccessory("Gloves.Red", kAttachmentGloves, "", 1);
        AddAccessory("Hat.Cap", kAttachmentPartialHat, "", 1);
        m_Service = static_cast<ZNFE_DataSetupService*>(ZNFE_DataSetupService::sClass.CreateInstance());
    }
    void TearDown() override
    {
        // Lets the service go before the base class takes the flow down. Left to the member's
        // destructor, that would happen only after FlowTest::TearDown.
        m_Service.Reset();
        FlowTest::TearDown();
    }
    // Set i of an accessory has position (i, 2i, 3i) and scale (1, 1, 1).
    void AddAccessory(const char* name, AttachmentTypeEnum type, const char* textId, uint32_t sets)
    {
        ZefPtr<ZNFE_GribAttachments> record = NewAccessoryTestRecord<ZNFE_GribAttachments>();
        record->m_Type = type;
        record->m_MeshTextNameID = XString(textId);
        record->m_MeshID = XString((std::string("Mesh.") + name).c_str());
        for (uint32_t i = 0; i < sets; ++i) {
            ZefPtr<ZNFE_AttachmentOffsets> set = NewAccessoryTestRecord<ZNFE_AttachmentOffsets>();
            // Only the position is set; the scale of 1 comes from the new record itself.
            set->m_PositionOffset = XVector3{float(i), float(2 * i), float(3 * i)};
            // A failure here leaves AddAccessory alone: this record is then never added, while
            // SetUp goes on to the next.
            ASSERT_EQ(record->m_Offsets.Append(set.Get()), S_OK);
        }
        AddValue<XContainer*>(name, record.Get(), kAccessoryTestBank);
    }
    void Ask(const char* verb, const char* argument = "") { m_Service->Request(verb, argument); }
    // Fetches the stored record by name, so a test sees what the service wrote there and not just
    // the edit values. The cast is unchecked: the name must be an accessory's.
    static const ZNFE_GribAttachments* Accessory(const char* name)
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK) << name;
        return static_cast<const ZNFE_GribAttachments*>(record);
    }
    static const ZNFE_ListBoxContents* List(const char* name)
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK) << name;
        return static_cast<const ZNFE_ListBoxContents*>(record);
    }
    // The text of a row's middle cell.
    static std::string RowText(const ZNFE_ListBoxContents* list, uint32_t row)
    {
        const ZNFE_ListBoxRows* r = list->m_Rows[row];
        EXPECT_EQ(r->m_Columns.GetCount(), 3u);
        return static_cast<const ZNFE_StringColumns*>(r->m_Columns[1])->m_Text.c_str();
    }
    // The fallback of -999 is a number no test expects, so a missing value fails a check and does
    // not pass for 0.
    static float Float(const char* name) { return ZNDataFloatOr(name, -999.0f); }
    static std::string Text(const char* name) { return SetUpText(name); }
    static int32_t Int(const char* name) { return ZNDataWholeOr(name, -999); }

    MessageNoter* m_Noter = nullptr;
    ZefPtr<ZNFE_DataSetupService> m_Service;
};

TEST_F(AccessoryEditorTest, TheListLeavesOutGlovesAndSortsBySlotThenName)
{
    Ask("AttachList", "Create");
    EXPECT_EQ(Text("ZND.TempAttach"), "");
    EXPECT_FLOAT_EQ(Float("ZND.TempPosition.X"), 0.0f);
    EXPECT_FLOAT_EQ(Float("ZND.TempPosition.XB"), 7.0f); // restore points are kept
    EXPECT_EQ(m_Noter->Count("ZNMsg.GribControl"), 1u);
    const ZNFE_ListBoxContents* list = List("ZNFED.AttachList");
    // A row for Gloves.Red would make seven.
    ASSERT_EQ(list->m_Rows.GetCount(), 6u); // three "Nothing" rows, then the top hat, glasses and cap
    std::string sorts;
    for (uint32_t i = 0; i < 3; ++i)
        sorts += std::string(list->m_Rows[i]->m_Sort.c_str()) + "|";
    EXPECT_EQ(sorts, "0|1|2|");
    EXPECT_EQ(list->m_Rows[1]->m_Messages_Selected.GetCount(), 5u);
    // The accessories come in the manager's order: found by their actions.
    struct Expected
    {
        const char* Name;
        const char* Text;
        const char* Sort;
        ZNFE_GradientColours Colour;
    };
    // Hat.Top has a text id, so its cell holds that id and its sort key is "0" followed by the
    // text. The other two have none: the cell falls back to the mesh id and the key is empty. Both
    // kinds of hat share a colour.
    const Expected expected[] = {{"Hat.Top", "TXT.Top", "0Top hat", kGC_TextBox_Yellow},
                                 {"Glasses.Round", "Mesh.Glasses.Round", "", kGC_TextEdit_Turquoise},
                                 {"Hat.Cap", "Mesh.Hat.Cap", "", kGC_TextBox_Yellow}};
    for (const Expected& e : expected) {
        // 0 can stand for "not found" because the search starts at row 3, after the "Nothing"
        // rows.
        uint32_t found = 0;
        for (uint32_t i = 3; i < 6; ++i)
            if (std::string(list->m_Rows[i]->m_Messages_Selected[0].c_str()) ==
                std::string("ZNMsg.Request^AttachSelected^") + e.Name)
                found = i;
        ASSERT_NE(found, 0u) << e.Name;
        EXPECT_EQ(RowText(list, found), e.Text);
        EXPECT_STREQ(list->m_Rows[found]->m_Sort.c_str(), e.Sort);
        EXPECT_EQ(static_cast<const ZNFE_StringColumns*>(list->m_Rows[found]->m_Columns[1])->m_ColourFRONT_Normal,
                  e.Colour);
    }
    EXPECT_EQ(List("ZNFED.NoOfOffsets")->m_Rows.GetCount(), 0u);
}

TEST_F(AccessoryEditorTest, ChoosingAnAccessoryAndASetFillsTheEditValues)
{
    Ask("AttachSelected", "Hat.Top");
    EXPECT_EQ(Text("ZND.TempAttachName"), "Top hat");
    // The slot's value is the accessory's name, a colon and the set number; choosing an accessory
    // starts at set 0.
    EXPECT_EQ(Text("ZND.TempHat"), "Hat.Top:0");
    EXPECT_EQ(Int("ZND.TempEnableXYZ"), 1);
    ASSERT_EQ(List("ZNFED.NoOfOffsets")->m_Rows.GetCount(), 2u);
    EXPECT_EQ(RowText(List("ZNFED.NoOfOffsets"), 0), "Default");

    Ask("AttachOffset", "1");
    EXPECT_EQ(Int("ZND.TempOffsetNo"), 1);
    EXPECT_FLOAT_EQ(Float("ZND.TempPosition.Z"), 3.0f);
    // Choosing a set also moves the restore points, here from 7 to the set's own 3.
    EXPECT_FLOAT_EQ(Float("ZND.TempPosition.ZB"), 3.0f);
    EXPECT_FLOAT_EQ(Float("ZND.TempScale.Y"), 1.0f);
    EXPECT_EQ(RowText(List("ZNFED.NoOfOffsets"), 1), "--> 1 <--");
    EXPECT_EQ(Text("ZND.TempHat"), "Hat.Top:1");

    // Hat.Top has sets 0 and 1, so 2 is just past the end; the others are negative, too large for
    // 32 bits and no number. Each falls back to set 0.
    for (const char* beyond : {"2", "-3", "99999999999999999999", "x"}) {
        // Going to set 1 first makes the fall back to 0 visible; otherwise the 0 could be left
        // from the round before.
        Ask("AttachOffset", "1");
        Ask("AttachOffset", beyond);
        EXPECT_EQ(Int("ZND.TempOffsetNo"), 0) << beyond;
    }

    Ask("AttachSelected", "Hat.Cap"); // a partial hat is worn as a hat
    EXPECT_EQ(Text("ZND.TempHat"), "Hat.Cap:0");
    Ask("AttachSelected", "NoSuchThing");
    EXPECT_EQ(Text("ZND.TempAttach"), "");
    EXPECT_EQ(Int("ZND.TempEnableXYZ"), 0);
}

TEST_F(AccessoryEditorTest, StepCodesNudgeResetAndRestoreAndWriteTheRecord)
{
    Ask("AttachSelected", "Hat.Top");
    Ask("AttachOffset", "1"); // position (1, 2, 3)
    struct Case
    {
        const char* Verb;
        const char* Code;
        const char* Value;
        float Expected;
    };
    // The cases build on each other, so their order matters. X runs 1, 0.99, 10.99, 11.09, then 0
    // by the five-character code and back to the restore point 1 by the six-character one. The
    // length picks the action or the step size and a leading minus turns the step round. Five
    // characters give a scale 1, not 0, and seven change nothing.
    const Case cases[] = {
        {"PositionX", "-", "ZND.TempPosition.X", 0.99f},     {"PositionX", "abcd", "ZND.TempPosition.X", 10.99f},
        {"PositionX", "+b", "ZND.TempPosition.X", 11.09f},   {"PositionX", "12345", "ZND.TempPosition.X", 0.0f},
        {"PositionX", "123456", "ZND.TempPosition.X", 1.0f}, {"ScaleY", "12345", "ZND.TempScale.Y", 1.0f},
        {"ScaleY", "-bc", "ZND.TempScale.Y", 0.9f},          {"OrienZ", "----", "ZND.TempOrien.Z", -0.5f},
        {"OrienZ", "1234567", "ZND.TempOrien.Z", -0.5f},
    };
    for (const Case& c : cases) {
        Ask(c.Verb, c.Code);
        // Compared with a tolerance, as the steps add up float rounding.
        EXPECT_NEAR(Float(c.Value), c.Expected, 1e-4f) << c.Verb << " " << c.Code;
    }
    // Set 1 is the chosen one, so the steps must have landed in it; each field holds what its last
    // case left.
    const ZNFE_AttachmentOffsets* set = Accessory("Hat.Top")->m_Offsets[1];
    EXPECT_NEAR(set->m_ScaleOffset.y, 0.9f, 1e-4f);
    EXPECT_NEAR(set->m_OrientationOffset.z, -0.5f, 1e-4f);
    EXPECT_NEAR(set->m_PositionOffset.x, 1.0f, 1e-4f);
    EXPECT_EQ(Int("ZND.TempLoadEnable"), 1);
    Ask("PositionX", ""); // no code: nothing
    EXPECT_NEAR(Float("ZND.TempPosition.X"), 1.0f, 1e-4f);
}

TEST_F(AccessoryEditorTest, WithoutSetsNothingIsWrittenAndSetsComeAndGo)
{
    Ask("AttachSelected", "Glasses.Round");
    EXPECT_EQ(Text("ZND.TempGlasses"), "Glasses.Round:0");
    EXPECT_EQ(Int("ZND.TempEnableXYZ"), 0);
    EXPECT_FLOAT_EQ(Float("ZND.TempPosition.Y"), 0.0f);
    // With no set to write to, the step must neither create one nor raise the load flag.
    Ask("PositionY", "ab");
    EXPECT_EQ(Accessory("Glasses.Round")->m_Offsets.GetCount(), 0u);
    EXPECT_EQ(Int("ZND.TempLoadEnable"), 0);

    Ask("OffsetAdd");
    EXPECT_EQ(Accessory("Glasses.Round")->m_Offsets.GetCount(), 1u);
    EXPECT_EQ(Int("ZND.TempEnableXYZ"), 1);
    EXPECT_FLOAT_EQ(Float("ZND.TempScale.X"), 1.0f); // a new set's scale
    Ask("OffsetAdd");
    // The added set becomes the chosen one: the second has number 1.
    EXPECT_EQ(Int("ZND.TempOffsetNo"), 1);

    Ask("AttachSelected", "Hat.Cap");
    Ask("OffsetDelete"); // its only set
    EXPECT_EQ(Accessory("Hat.Cap")->m_Offsets.GetCount(), 0u);
    EXPECT_EQ(Int("ZND.TempEnableXYZ"), 0);
    Ask("OffsetDelete"); // none left: nothing
    // The flag was 0 after the step above, so one of the later adds or deletes raised it.
    EXPECT_EQ(Int("ZND.TempLoadEnable"), 1);
}

TEST_F(AccessoryEditorTest, SavingWritesTheBankAsXml)
{
    Ask("AttachSelected", "Hat.Top");
    // Makes a change first, so that the save has a raised load flag to clear.
    Ask("ScaleX", "abc");
    WriteFile("user/Data/Tweak/Note.txt", ""); // the folder the bank goes to
    Ask("AttachmentSave");
    EXPECT_EQ(Int("ZND.TempLoadEnable"), 0);
    // The bank may be in either place, so both are read and joined; the searches do not depend on
    // which.
    const std::string saved =
        ReadFile("user/Data/Tweak/GribAttachments.xml") + ReadFile("Data/Tweak/GribAttachments.xml");
    EXPECT_NE(saved.find("Hat.Top"), std::string::npos);
    EXPECT_NE(saved.find("Gloves.Red"), std::string::npos); // the whole bank
}

} // namespace
