// The front-end descriptors as the front end uses them: menus stored as trees in both bank
// encodings, enumerations read from their text forms, sibling classes numbering their fields
// independently, the list sort order, counted references between descriptors, and a password
// box whose typed text never reaches a bank.
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/data/RecordTableChecks.h"

#include "code/brantle/data/frontend/ZNFE_BaseItemDesc.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/frontend/ZNFE_SecretText.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/object/ZefClass.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

namespace {

// Edit sizes the array to the number of texts and returns its writable storage, which the loop
// fills in order. Whatever the array held before is replaced, not added to.
void SetTexts(MFieldArray<XString>& array, std::initializer_list<const char*> texts)
{
    XString* out = array.Edit(uint32_t(texts.size()));
    for (const char* t : texts)
        *out++ = XString(t);
}

// A main menu: a title, a button row holding two buttons, a password box and a list.
ZefPtr<ZNFE_MenuDescription> MakeMenu()
{
    // The tree test reads the children by position: 0 is the title, 1 the button row, 2 the
    // password box and 3 the list. Keep the order of the Append calls below in step with those
    // indices.
    ZefPtr<ZNFE_MenuDescription> menu = NewRecord<ZNFE_MenuDescription>();
    menu->SetItemName(XString("FE.MainMenu"));
    menu->SetBorderType(kMT_PaperBorder);
    menu->SetFullScreenColour(Color4ub{0, 0, 0, 128});
    SetTexts(menu->m_Messages_AfterMenuDisplayed, {"After", "FE.Music$Theme", "FE.Fade#3"});
    menu->SetDefaultSelectedItem(XString("Play"));

    ZefPtr<ZNFE_TitleControlDesc> title = NewRecord<ZNFE_TitleControlDesc>();
    title->SetItemName(XString("Title"));
    title->SetTextResourceID(XString("FETXT.MainMenu"));
    // The array takes its own reference, so the child lives on in the menu after the local pointer
    // is gone.
    EXPECT_EQ(menu->m_ChildrenItems.Append(title.Get()), S_OK);

    ZefPtr<ZNFE_BaseGfxItemDesc> row = NewRecord<ZNFE_BaseGfxItemDesc>();
    row->SetItemName(XString("Buttons"));
    row->SetPosition(XVector3{0.0f, -120.5f, 0.0f});
    // Both buttons are built from the one name: "Play" gets the text FETXT.Play and moves right to
    // "Quit", and "Quit" moves right to "Play". The neighbours are linked by item name, not by
    // pointer, so these strings must match the names set here.
    for (const char* name : {"Play", "Quit"}) {
        ZefPtr<ZNFE_MenuButtonDesc> button = NewRecord<ZNFE_MenuButtonDesc>();
        button->SetItemName(XString(name));
        button->SetResourceName(XString((std::string("FETXT.") + name).c_str()));
        button->SetNavigate_Right(XString(name[0] == 'P' ? "Quit" : "Play"));
        // Messages with different punctuation inside them, so that the bank round trip has to keep
        // such characters in both encodings.
        SetTexts(button->m_Messages_Selected, {"FE.Goto$Levels", "FE.Volume%0.5", "FE.Pair^a^b"});
        EXPECT_EQ(row->m_ChildrenItems.Append(button.Get()), S_OK);
    }
    EXPECT_EQ(menu->m_ChildrenItems.Append(row.Get()), S_OK);

    ZefPtr<ZNFE_TextEditBoxDesc> password = NewRecord<ZNFE_TextEditBoxDesc>();
    password->SetItemName(XString("Password"));
    password->SetTextGameDataId(XString("FE.Password"));
    password->SetPassWord(true);
    password->SetAutoActive(true);
    password->SetNumbersOnly(true);
    EXPECT_EQ(menu->m_ChildrenItems.Append(password.Get()), S_OK);

    ZefPtr<ZNFE_ListControlDesc> list = NewRecord<ZNFE_ListControlDesc>();
    list->SetItemName(XString("Teams"));
    list->SetGameDataId(XString("FE.TeamList"));
    list->SetArrow_Colour_Normal(Color4ub{1, 2, 3, 4});
    EXPECT_EQ(menu->m_ChildrenItems.Append(list.Get()), S_OK);
    return menu;
}

// Each test of this suite runs once per entry of kEncodings. The parameter gives the file
// extension and the flag, and the same flag must go to SaveBank and LoadBank.
class MenuBank : public ::testing::TestWithParam<Encoding>
{
protected:
    // A fatal failure in SetUp skips the test body, so no test tries to write a bank into a folder
    // that was not made.
    void SetUp() override { ASSERT_TRUE(m_Folder.WasMade()); }
    BankFolder m_Folder;
};

// Saves the menu from one manager and loads it into a second one, so that the tree compared with
// the original has to come from the file.
TEST_P(MenuBank, AMenuTreeComesBackWithItsChildrenInOrder)
{
    ZefPtr<ZNFE_MenuDescription> menu = MakeMenu();
    ZefPtr<XDataResourceManager> source = MakeDataManager();
    // The 4 is the section the record is filed under; SaveBank and LoadBank below are given the
    // same number.
    ASSERT_EQ(source->AddResource(XString("FE.MainMenu"), static_cast<XContainer*>(menu.Get()), 4, 0), S_OK);
    std::string path = m_Folder.Path(std::string("Menus") + GetParam().Extension);
    ASSERT_EQ(source->SaveBank(path.c_str(), 4, GetParam().Flag), S_OK);

    ZefPtr<XDataResourceManager> loaded = MakeDataManager();
    ASSERT_EQ(loaded->LoadBank(path.c_str(), 4, GetParam().Flag), S_OK);
    XContainer* read = nullptr;
    ASSERT_EQ(loaded->GetContainer(XString("FE.MainMenu"), &read), S_OK);
    ASSERT_NE(read, nullptr);
    // The class is checked with a fatal assertion first, because the static_cast below relies on
    // it.
    ASSERT_EQ(read->GetClass(), &ZNFE_MenuDescription::sClass);
    EXPECT_TRUE(SameRecord(read, menu.Get()));
    ZNFE_MenuDescription* back = static_cast<ZNFE_MenuDescription*>(read);
    ASSERT_EQ(back->m_ChildrenItems.GetCount(), 4u);
    EXPECT_EQ(back->m_ChildrenItems[0]->GetClass(), &ZNFE_TitleControlDesc::sClass);
    EXPECT_EQ(back->m_ChildrenItems[3]->GetClass(), &ZNFE_ListControlDesc::sClass);
    ZNFE_BaseItemDesc* row = back->m_ChildrenItems[1];
    ASSERT_EQ(row->m_ChildrenItems.GetCount(), 2u);
    EXPECT_STREQ(row->m_ChildrenItems[1]->GetItemName().GetText(), "Quit");
    auto* password = static_cast<ZNFE_TextEditBoxDesc*>(back->m_ChildrenItems[2]);
    EXPECT_TRUE(password->GetPassWord());
    EXPECT_TRUE(password->GetAutoActive());
    EXPECT_TRUE(password->GetNumbersOnly());
    // The managers are emptied only after the last use of read, back and row, which are plain
    // pointers into the loaded tree.
    EXPECT_EQ(source->Reset(), S_OK);
    EXPECT_EQ(loaded->Reset(), S_OK);
}

// Stores a secret that does hold text, then looks for that text twice: in the raw bytes of the
// bank and in the record loaded from it. The record itself is saved under its name; only its text
// is left out.
TEST_P(MenuBank, ABankNeverHoldsTheTypedPassword)
{
    ZefPtr<ZNFE_MenuDescription> menu = MakeMenu();
    ZefPtr<ZNFE_SecretText> secret = NewRecord<ZNFE_SecretText>();
    for (char c : std::string("hunter2")) {
        // Every character has to be accepted, or the search below would look for text that was
        // never there.
        ASSERT_TRUE(secret->Append(c));
    }
    ZefPtr<XDataResourceManager> source = MakeDataManager();
    ASSERT_EQ(source->AddResource(XString("FE.MainMenu"), static_cast<XContainer*>(menu.Get()), 4, 0), S_OK);
    ASSERT_EQ(source->AddResource(XString("FE.Password"), static_cast<XContainer*>(secret.Get()), 4, 0), S_OK);
    XContainer* stored = nullptr;
    ASSERT_EQ(source->GetContainer(XString("FE.Password"), &stored), S_OK);
    ASSERT_EQ(stored->GetClass(), &ZNFE_SecretText::sClass);
    std::string path = m_Folder.Path(std::string("Secret") + GetParam().Extension);
    ASSERT_EQ(source->SaveBank(path.c_str(), 4, GetParam().Flag), S_OK);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Shows that text can be found as plain bytes in this encoding. Without this check an empty or
    // unreadable file would pass the next one.
    EXPECT_NE(bytes.find("FE.Password"), std::string::npos);
    // Searches for a shorter piece than the "hunter2" that was typed, so a bank holding the text
    // without its last character fails too.
    EXPECT_EQ(bytes.find("hunter"), std::string::npos);

    ZefPtr<XDataResourceManager> loaded = MakeDataManager();
    ASSERT_EQ(loaded->LoadBank(path.c_str(), 4, GetParam().Flag), S_OK);
    XContainer* read = nullptr;
    ASSERT_EQ(loaded->GetContainer(XString("FE.Password"), &read), S_OK);
    ASSERT_EQ(read->GetClass(), &ZNFE_SecretText::sClass);
    EXPECT_EQ(static_cast<ZNFE_SecretText*>(read)->GetLength(), 0u);
    EXPECT_EQ(source->Reset(), S_OK);
    EXPECT_EQ(loaded->Reset(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Encodings, MenuBank, ::testing::ValuesIn(kEncodings), EncodingName);

// Take copies what fits, ends it with a terminator, returns the number of characters copied and
// empties the record, even when the text was cut.
TEST(SecretText, TakingTheTextWipesIt)
{
    ZefPtr<ZNFE_SecretText> secret = NewRecord<ZNFE_SecretText>();
    for (char c : std::string("4321"))
        secret->Append(c);
    // Leaves "432". The buffer of three bytes has room for two characters and the terminator, so
    // Take gives "43" and returns 2. The character that did not fit is wiped with the rest and
    // cannot be fetched by a second call.
    secret->Backspace();
    char out[3];
    EXPECT_EQ(secret->Take(out, sizeof(out)), 2u); // cut to fit
    EXPECT_STREQ(out, "43");
    EXPECT_EQ(secret->GetLength(), 0u);
    // Taking from an empty record still writes the terminator, so the buffer goes from "43" to an
    // empty string and does not keep the earlier text.
    EXPECT_EQ(secret->Take(out, sizeof(out)), 0u);
    EXPECT_STREQ(out, "");
    secret->Append('x');
    ZefPtr<ZNFE_SecretText> clone(static_cast<ZNFE_SecretText*>(XContainer::Clone(secret.Get())));
    EXPECT_EQ(clone->GetLength(), 0u); // a copy never carries the text
    // One character more than the record accepts. Append returns whether it took the character, so
    // each success adds 1 to kept and a refusal adds 0. The clone has to start empty for the sum
    // to be kCapacity - 1.
    std::string full(ZNFE_SecretText::kCapacity, 'a');
    size_t kept = 0;
    for (char c : full)
        kept += clone->Append(c);
    EXPECT_EQ(kept, ZNFE_SecretText::kCapacity - 1);
}

// Looks the field up in the record's own class, lets it write itself through a text stream into a
// string stream, and returns a copy that outlives both. An unknown name gives "<no field>", which
// then shows up in the failed comparison.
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

// Each text form sets the value; the value always shows without its prefix.
struct EnumTextCase
{
    // Becomes part of the generated test name, so it must be unique in the table and made of
    // letters and digits.
    const char* Name;
    // What SetFromText is given: the full constant, the name without its kMT_ prefix, or the
    // number in decimal.
    const char* Text;
    uint32_t Value;
    const char* Shown;
};

const EnumTextCase kEnumTextCases[] = {
    {"FullName", "kMT_NoBorder", 0, "NoBorder"},
    {"ShortName", "NoBorder", 0, "NoBorder"},
    {"Number", "0", 0, "NoBorder"},
    {"OtherFullName", "kMT_PaperBorder", 38, "PaperBorder"},
    {"OtherNumber", "46", 46, "ComPanelBorderTrans"},
};

// GoogleTest finds this overload through the namespace of the type and uses it to print the
// parameter; without it, failures would show the raw bytes of the struct.
void PrintTo(const EnumTextCase& c, std::ostream* os)
{
    *os << c.Name;
}

class BorderTypeText : public ::testing::TestWithParam<EnumTextCase>
{
};

TEST_P(BorderTypeText, SetsTheValueAndShowsTheShortName)
{
    ZefPtr<ZNFE_MenuDescription> menu = NewRecord<ZNFE_MenuDescription>();
    // Starts from a border that no case names, so a SetFromText that returned S_OK without storing
    // anything would be noticed, even for the cases that expect 0.
    menu->SetBorderType(kMT_BubbleBorder);
    XField* f = menu->GetContainerClass()->FindField("BorderType");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->SetFromText(menu.Get(), GetParam().Text), S_OK);
    EXPECT_EQ(uint32_t(menu->GetBorderType()), GetParam().Value);
    EXPECT_EQ(FieldText(menu.Get(), "BorderType"), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Forms, BorderTypeText, ::testing::ValuesIn(kEnumTextCases),
                         [](const ::testing::TestParamInfo<EnumTextCase>& info) { return info.param.Name; });

// Field indices run on from the parent's. Eighteen fields, 0 to 17, come before each class's first
// own field, so BorderType and ToolTipId both get 18. The number is therefore unique only within
// one line of descent, not across classes.
TEST(FrontEndDescriptors, SiblingClassesNumberTheirFieldsFromTheirCommonParent)
{
    // New records initialise their classes.
    ZefPtr<ZNFE_MenuDescription> menu = NewRecord<ZNFE_MenuDescription>();
    ZefPtr<ZNFE_BaseInputItemDesc> input = NewRecord<ZNFE_BaseInputItemDesc>();
    EXPECT_EQ(ZNFE_MenuDescription::StaticClass()->FindField("BorderType")->GetIndex(), 18u);
    EXPECT_EQ(ZNFE_BaseInputItemDesc::StaticClass()->FindField("ToolTipId")->GetIndex(), 18u);
    // A parent without fields of its own: the first cell field is index 0.
    ZefPtr<ZNFE_StringColumns> cell = NewRecord<ZNFE_StringColumns>();
    EXPECT_EQ(ZNFE_StringColumns::StaticClass()->FindField("Text")->GetIndex(), 0u);
    ZefPtr<ZNFE_FlashStringTableColumns> flash = NewRecord<ZNFE_FlashStringTableColumns>();
    // Twenty fields in all, inherited ones included, make 0 to 19 the valid indices, so FlashOff
    // is the last.
    EXPECT_EQ(ZNFE_FlashStringTableColumns::StaticClass()->GetAllFieldCount(), 20u);
    EXPECT_EQ(ZNFE_FlashStringTableColumns::StaticClass()->FindField("FlashOff")->GetIndex(), 19u);
}

TEST(FrontEndDescriptors, AnimationsAndSoundsNameTheirClipsAndSounds)
{
    // The lookup gives an empty string, not a null pointer, for the "none" value, for the end
    // marker and for numbers beyond it.
    EXPECT_STREQ(ZNFE_ControlAnimClip(kANIM_None), "");
    EXPECT_STREQ(ZNFE_ControlAnimClip(kANIM_Click), "click");
    // The clip name cannot be worked out from the constant's name, so a new constant needs its own
    // entry in the lookup.
    EXPECT_STREQ(ZNFE_ControlAnimClip(kANIM_Wide_Highlight), "highlight2");
    EXPECT_STREQ(ZNFE_ControlAnimClip(kANIM_Out_Chat), "out_chat");
    EXPECT_STREQ(ZNFE_ControlAnimClip(kANIM_LAST), "");
    EXPECT_STREQ(ZNFE_ControlAnimClip(1000), "");
    EXPECT_STREQ(ZNFE_ControlAudioSound(kAUDIO_Error), "A.Error");
    EXPECT_STREQ(ZNFE_ControlAudioSound(kAUDIO_Typewriter_Delete), "Typewriter");
    EXPECT_STREQ(ZNFE_ControlAudioSound(kAUDIO_Page_Turn), "PageTurn");
    EXPECT_STREQ(ZNFE_ControlAudioSound(kAUDIO_LAST), "");
}

// The local pointer counts 1 and the cabinet and the pot add 1 each, which makes 3. The inner
// scope destroys both holders while the mesh lives on, so the final 1 shows that each gave its
// reference back.
TEST(FrontEndDescriptors, MeshReferencesAreCounted)
{
    ZefPtr<ZNFE_MeshObjectDesc> mesh = NewRecord<ZNFE_MeshObjectDesc>();
    {
        ZefPtr<ZNFE_TrophyCabinetDesc> cabinet = NewRecord<ZNFE_TrophyCabinetDesc>();
        ZefPtr<ZNFE_GribPotControlDesc> pot = NewRecord<ZNFE_GribPotControlDesc>();
        EXPECT_EQ(cabinet->GetMesh(), nullptr);
        cabinet->SetMesh(mesh.Get());
        pot->SetMesh(mesh.Get());
        EXPECT_EQ(mesh->GetRefCount(), 3);
        cabinet->SetMesh(mesh.Get()); // the same record again keeps its count
        EXPECT_EQ(mesh->GetRefCount(), 3);
    }
    EXPECT_EQ(mesh->GetRefCount(), 1);
}

// The description keeps several arrays side by side. Filling two of them must leave the others at
// a count of 0, so code that walks them together cannot assume equal lengths.
TEST(FrontEndDescriptors, ParticleArraysAreIndependent)
{
    ZefPtr<ZNFE_MeshObjectParticleDesc> mesh = NewRecord<ZNFE_MeshObjectParticleDesc>();
    // The offset a new record starts with, before any setter is called.
    EXPECT_EQ(mesh->GetParticleLayerOffset(), 4);
    SetTexts(mesh->m_EffectNames, {"Sparks"});
    mesh->m_SpawnDelay.Edit(1)[0] = 200;
    EXPECT_EQ(mesh->m_LocatorNames.GetCount(), 0u);
    EXPECT_EQ(mesh->m_SpawnLoopTime.GetCount(), 0u);
    EXPECT_EQ(mesh->m_EffectNames.GetCount(), 1u);
    EXPECT_EQ(mesh->m_SpawnDelay[0], 200u);
}

// One placement record is shared by two accessories: the local pointer, the hat and the glasses
// make 3, and 1 is left once both accessories are gone.
TEST(FrontEndDescriptors, SharedAccessoryPlacementIsCountedPerHolder)
{
    ZefPtr<ZNFE_AttachmentOffsets> offsets = NewRecord<ZNFE_AttachmentOffsets>();
    {
        ZefPtr<ZNFE_GribAttachments> hat = NewRecord<ZNFE_GribAttachments>();
        ZefPtr<ZNFE_GribAttachments> glasses = NewRecord<ZNFE_GribAttachments>();
        hat->SetFrontEndOffsets(offsets.Get());
        glasses->SetFrontEndOffsets(offsets.Get());
        EXPECT_EQ(offsets->GetRefCount(), 3);
    }
    EXPECT_EQ(offsets->GetRefCount(), 1);
}

TEST(FrontEndDescriptors, ReleasingListContentsReleasesRowsAndCells)
{
    // Live counts cover the whole class, so records held elsewhere may be included; the test
    // compares against these starting values and not against zero.
    int rowsBefore = ZNFE_ListBoxRows::sClass.GetLiveCount();
    int cellsBefore = ZNFE_StringColumns::sClass.GetLiveCount();
    // Goes into all three rows and is also held here, so it must outlive the contents while the
    // string cells do not.
    ZefPtr<ZNFE_IconColumns> kept = NewRecord<ZNFE_IconColumns>();
    {
        ZefPtr<ZNFE_ListBoxContents> contents = NewRecord<ZNFE_ListBoxContents>();
        // The local row and cell pointers end with each pass. From then on only the contents hold
        // the rows and only the rows hold the string cells, so destroying the contents frees both
        // levels.
        for (int i = 0; i < 3; ++i) {
            ZefPtr<ZNFE_ListBoxRows> row = NewRecord<ZNFE_ListBoxRows>();
            ZefPtr<ZNFE_StringColumns> cell = NewRecord<ZNFE_StringColumns>();
            EXPECT_EQ(row->m_Columns.Append(cell.Get()), S_OK);
            EXPECT_EQ(row->m_Columns.Append(kept.Get()), S_OK);
            EXPECT_EQ(contents->m_Rows.Append(row.Get()), S_OK);
        }
        EXPECT_EQ(ZNFE_ListBoxRows::sClass.GetLiveCount(), rowsBefore + 3);
        // One reference from the local pointer and one from each of the three rows.
        EXPECT_EQ(kept->GetRefCount(), 4);
    }
    EXPECT_EQ(ZNFE_ListBoxRows::sClass.GetLiveCount(), rowsBefore);
    EXPECT_EQ(ZNFE_StringColumns::sClass.GetLiveCount(), cellsBefore);
    EXPECT_EQ(kept->GetRefCount(), 1);
}

// Uses the shared manager, not one of its own, because ZNFE_SortedRowOrder is given only the
// contents and has to find named data values by itself. Resetting before and after keeps values of
// one test from reaching another.
class ListSort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = ZefGetDataResourceManager();
        ASSERT_NE(m_Manager, nullptr);
        EXPECT_EQ(m_Manager->Reset(), S_OK);
    }
    void TearDown() override { EXPECT_EQ(m_Manager->Reset(), S_OK); }

    void AddRow(ZNFE_ListBoxContents* contents, const char* sort)
    {
        ZefPtr<ZNFE_ListBoxRows> row = NewRecord<ZNFE_ListBoxRows>();
        row->SetSort(XString(sort));
        EXPECT_EQ(contents->m_Rows.Append(row.Get()), S_OK);
    }
    XDataResourceManager* m_Manager = nullptr;
};

// The result lists row indices in sorted order, not the rank of each row. The keys are b, c and a,
// so row 2 comes first, then rows 0 and 1; ranks would read 1, 2, 0.
TEST_F(ListSort, KeysFromDataValuesSortWithTheRest)
{
    ASSERT_EQ(m_Manager->AddResource(XString("FE.SortKey"), "a", 3, 0), S_OK);
    ZefPtr<ZNFE_ListBoxContents> contents = NewRecord<ZNFE_ListBoxContents>();
    AddRow(contents.Get(), "b");
    AddRow(contents.Get(), "c");
    // A leading + makes the rest the name of a data value, whose text becomes the key: here "a".
    AddRow(contents.Get(), "+FE.SortKey");
    EXPECT_EQ(ZNFE_SortedRowOrder(*contents), (std::vector<uint32_t>{2, 0, 1}));
}

// Rows 2 and 4 both have empty keys and come first in their original order, then the two "m" rows,
// 1 and 3. Row 0 starts with byte 0xC3, which is 195 unsigned and sorts after "m" at 109; as a
// signed char it would be -61 and come first.
TEST_F(ListSort, EqualKeysKeepTheirOrderAndBytesCompareUnsigned)
{
    ZefPtr<ZNFE_ListBoxContents> contents = NewRecord<ZNFE_ListBoxContents>();
    AddRow(contents.Get(), "\xC3\xA9"); // a byte above 127 sorts after ASCII
    AddRow(contents.Get(), "m");
    AddRow(contents.Get(), "+FE.Missing"); // no such value: an empty key
    AddRow(contents.Get(), "m");
    AddRow(contents.Get(), "");
    EXPECT_EQ(ZNFE_SortedRowOrder(*contents), (std::vector<uint32_t>{2, 4, 1, 3, 0}));
}

} // namespace

namespace {

TEST(FrontEndLevelDetails, FileNamesStayInsideTheDataFolders)
{
    ZefPtr<ZNFE_LevelDetails> level = NewRecord<ZNFE_LevelDetails>();
    // A new record, with neither name set, passes.
    EXPECT_TRUE(level->HasContainedFileNames());
    level->SetLevel_ScriptName(XString("Scripts/Mission1.lua"));
    level->SetLevel_FileName(XString("Levels/Mission1"));
    EXPECT_TRUE(level->HasContainedFileNames());
    // Stepping up with ".." is refused although the script name is still acceptable: one bad name
    // is enough.
    level->SetLevel_FileName(XString("../Mission1"));
    EXPECT_FALSE(level->HasContainedFileNames());
    // Puts the good level name back, so that only the absolute script path can cause the refusal
    // below.
    level->SetLevel_FileName(XString("Levels/Mission1"));
    level->SetLevel_ScriptName(XString("/tmp/evil.lua"));
    EXPECT_FALSE(level->HasContainedFileNames());
}

} // namespace

namespace {

// FillFrom takes the text settings and message lists from the box, while the font size and the
// auto-clear flag come from its arguments.
TEST(SoftwareKeyboard, ParametersComeFromTheTextEntryBox)
{
    ZefPtr<ZNFE_TextEditBoxDesc> box = NewRecord<ZNFE_TextEditBoxDesc>();
    box->SetTextGameDataId(XString("FE.TeamName"));
    box->SetMaxTextWidthChars(12);
    box->SetMaxTextWidthPixels(300);
    box->SetInvalidChars(XString("<>"));
    box->SetNumbersOnly(true);
    box->SetSoftwareKeyboardTitleID(XString("FETXT.EnterName"));
    SetTexts(box->m_Messages_Edited, {"FE.NameDone", "FE.Save#1"});
    SetTexts(box->m_Messages_NewChar, {"FE.Click"});
    ZefPtr<ZNFE_SoftwareKeyBoardData> keyboard = NewRecord<ZNFE_SoftwareKeyBoardData>();
    // Three old messages against two in the box: a fill that appended would leave 5, and one that
    // only overwrote the first entries would leave 3. The count of 2 below shows that the list is
    // replaced.
    SetTexts(keyboard->m_Messages_Edited, {"old", "older", "oldest"});
    keyboard->FillFrom(*box, 18.0f, true);
    EXPECT_STREQ(keyboard->GetTextGameDataId().GetText(), "FE.TeamName");
    EXPECT_EQ(keyboard->GetMaxTextWidthChars(), 12u);
    EXPECT_EQ(keyboard->GetMaxTextWidthPixels(), 300u);
    EXPECT_STREQ(keyboard->GetInvalidChars().GetText(), "<>");
    EXPECT_TRUE(keyboard->GetNumbersOnly());
    EXPECT_STREQ(keyboard->GetSoftwareKeyboardTitleID().GetText(), "FETXT.EnterName");
    EXPECT_EQ(keyboard->GetFontSize(), 18.0f);
    EXPECT_TRUE(keyboard->GetAutoClear());
    ASSERT_EQ(keyboard->m_Messages_Edited.GetCount(), 2u);
    // Compares addresses, not characters: both strings point at the same buffer. The arrays
    // holding them have separate blocks, as the next check shows.
    EXPECT_EQ(keyboard->m_Messages_Edited[1].GetText(), box->m_Messages_Edited[1].GetText()); // shared text
    EXPECT_NE(keyboard->m_Messages_Edited.GetBlock(), box->m_Messages_Edited.GetBlock());
    ASSERT_EQ(keyboard->m_Messages_NewChar.GetCount(), 1u);
    // Filling the same record again must also clear a flag that the first fill had set.
    keyboard->FillFrom(*box, 18.0f, false);
    EXPECT_FALSE(keyboard->GetAutoClear());
}

} // namespace
