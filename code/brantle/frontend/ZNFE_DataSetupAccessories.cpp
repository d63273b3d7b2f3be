// The accessory editor's requests: a designer picks an accessory and one of its offset sets, nudges
// its position, scale and orientation while the preview Grib wears it, adds or deletes sets, and
// saves the accessory bank as XML. The editor's state lives in the "ZND.Temp*" values; the records
// are changed in place, so every front-end Grib sees a change at once.
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/frontend/TablePopulationRows.h"
#include "code/brantle/frontend/ZNFE_DataSetupService.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Turns request verbs into changes of the selected accessory record and of the two lists that show
// it. AccessoryRequest picks the handler, and the handlers pass state through the named data
// values rather than through members, so a value has to be written before the method that reads it
// runs. SelectAccessory leads into SelectOffset, which loads one offset set into the nine edit
// values; AdjustEditValue changes one of them and ApplyEditValues writes the nine back into the
// set. ChangeOffsets alters the number of sets and then selects again. Records and lists are
// changed between opening an edit and EndEdit.
constexpr uint32_t kAccessoryBank = 25;
// Passed to both the load and the save of the bank, so the two have to keep using the same flag.
constexpr uint32_t kAccessoryXmlFlag = 0x40;
constexpr const char* kAccessoryList = "ZNFED.AttachList";
constexpr const char* kAccessoryOffsetList = "ZNFED.NoOfOffsets";

// The nine edit values: orientation, scale, position, X, Y, Z in turn; "B" after each names its
// restore point.
const char* const kAccessoryEditNames[9] = {
    "ZND.TempOrien.X", "ZND.TempOrien.Y",    "ZND.TempOrien.Z",    "ZND.TempScale.X",    "ZND.TempScale.Y",
    "ZND.TempScale.Z", "ZND.TempPosition.X", "ZND.TempPosition.Y", "ZND.TempPosition.Z",
};

// The adjust verbs by edit value.
const char* const kAccessoryEditVerbs[9] = {"OrienX", "OrienY",    "OrienZ",    "ScaleX",   "ScaleY",
                                            "ScaleZ", "PositionX", "PositionY", "PositionZ"};

// The message carries the address of a string literal, which stays valid for the whole run, so
// receivers may read it at any time.
void AccessoryReady()
{
    MessageNameHandle handle("ZNMsg.GribControl");
    ZNBroadcastMessage<PointerMessage>(handle, reinterpret_cast<uintptr_t>("AttachmentsReady"));
}

// Returns its own copy of the text, so a caller may overwrite the data value while still using the
// result. A missing value and an empty one both read as "".
std::string AccessoryString(const char* name)
{
    const char* text = nullptr;
    return ZefSucceeded(ZNGetDataString(name, &text)) && text != nullptr ? std::string(text) : std::string();
}

// The accessory record of that name (null when there is none), and its value for an edit.
ZNFE_GribAttachments* AccessoryRecord(const std::string& name, ZefPtr<XDataResource>* value)
{
    // An empty name is how the editor says that nothing is selected, so it is answered before any
    // lookup.
    if (name.empty())
        return nullptr;
    ZefPtr<XDataResource> found;
    // The value has to be a container and its class has to derive from ZNFE_GribAttachments before
    // the cast below is valid; a name that belongs to some other resource gives null.
    if (ZNGetDataResource(name.c_str(), &found) != S_OK || found == nullptr || found->GetKind() != kDRK_Container)
        return nullptr;
    XContainer* record = found->GetContainer();
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&ZNFE_GribAttachments::sClass))
        return nullptr;
    // Filled in only on success. Callers that mean to change the record need this value, because
    // the edit is opened on it and not on the record.
    if (value != nullptr)
        *value = found;
    return static_cast<ZNFE_GribAttachments*>(record);
}

// Slot 0 is yellow, 1 turquoise and 2 green; the "Nothing" row of a slot and its accessories share
// the colour.
ZNFE_GradientColours AccessorySlotColour(uint32_t slot)
{
    return slot == 1 ? kGC_TextEdit_Turquoise : (slot == 2 ? kGC_TextBox_Green : kGC_TextBox_Yellow);
}

// The slot of the accessory list (0 hat, 1 glasses, 2 moustache).
uint32_t AccessorySlot(AttachmentTypeEnum type)
{
    // Every type other than glasses and moustache lands in slot 0, partial hats included. Gloves
    // would too, which is why the list builder drops them first.
    return type == kAttachmentGlasses ? 1 : (type == kAttachmentMustache ? 2 : 0);
}

void AccessoryColumnLook(ZNFE_StringColumns* text, float fontSize, bool keepWhiteSpace, ZNFE_GradientColours front)
{
    text->m_FontSize = fontSize;
    text->m_KeepWhiteSpace = keepWhiteSpace;
    text->m_Justification = kEdgeJustifyCentreCentre;
    text->m_ColourFRONT_Normal = front;
    text->m_ColourFRONT_Highlight = kGC_Solid_White;
    text->m_ColourBACK_Normal = ZNFE_BackgroundColours(5);
    text->m_ColourBACK_Highlight = ZNFE_BackgroundColours(4);
}

ZefPtr<ZNFE_ListBoxRows> AccessoryRow(float height, ZNFE_StringColumns* text)
{
    ZefPtr<ZNFE_ListBoxRows> row = TableNew<ZNFE_ListBoxRows>();
    row->m_BorderFitContents = true;
    row->m_RowHeight = height;
    TableAppendFramed(row.Get(), text, TableNew<ZNFE_GapColumns>().Get());
    return row;
}

// The step of an adjust code: by its length, 0 to 2 for position, scale, orientation.
float AccessoryStep(size_t length, uint32_t group)
{
    // Rows go by code length and columns by group. A two-character code on a scale gives
    // kSteps[1][1], 0.05; a three-character one on an orientation gives kSteps[2][2], 0.1. Lengths
    // outside 1 to 4 give 0, which AdjustEditValue relies on for its reset and restore codes.
    static const float kSteps[4][3] = {
        {0.01f, 0.01f, 0.01f}, {0.1f, 0.05f, 0.05f}, {1.0f, 0.1f, 0.1f}, {10.0f, 0.5f, 0.5f}};
    return length >= 1 && length <= 4 ? kSteps[length - 1][group] : 0.0f;
}

// A decimal set number; anything else (or a negative or huge one) is no set of any accessory.
uint32_t AccessoryNumber(const std::string& text)
{
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for one of this call.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // When no digits were read, end stays at the start of the text. "-1", "abc" and "99999999999"
    // all give UINT32_MAX, which SelectOffset then turns into set 0 because it lies past the last
    // set.
    if (end == text.c_str() || errno != 0 || value < 0 || value > int64_t(UINT32_MAX))
        return UINT32_MAX;
    return uint32_t(value);
}

// The restore points are written only on request: loading a set renews them, while clearing the
// edit values to zero leaves the earlier ones in place.
void AccessoryWriteEditValues(const float values[9], bool withRestorePoints)
{
    for (uint32_t i = 0; i < 9; ++i)
        (void)ZNSetDataFloat(kAccessoryEditNames[i], values[i]);
    if (withRestorePoints)
        for (uint32_t i = 0; i < 9; ++i)
            (void)ZNSetDataFloat((std::string(kAccessoryEditNames[i]) + "B").c_str(), values[i]);
}

// The cast turns a negative number into a very large one, so the callers' single test against the
// set count covers both ends of the range.
uint32_t AccessoryOffsetNumber()
{
    return uint32_t(ZNDataWholeOr("ZND.TempOffsetNo", 0));
}

} // namespace

// The result tells whether the verb belongs to the accessory editor, not whether it had an effect:
// a known verb with an empty or unusable argument still returns true.
bool ZNFE_DataSetupService::AccessoryRequest(const std::string& verb, const std::string& argument)
{
    if (verb == "AttachList") {
        if (argument == "Create")
            StartAccessoryEditor();
        else if (argument == "DisplayOffsets")
            BuildOffsetList();
    } else if (verb == "AttachSelected") {
        // An empty argument is passed on deliberately: the "Nothing" rows send one, and
        // SelectAccessory answers it by deselecting.
        SelectAccessory(argument);
    } else if (verb == "AttachOffset") {
        if (!argument.empty())
            SelectOffset(AccessoryNumber(argument));
    } else if (verb == "AttachmentLoad") {
        if (ZefFailed(ZNLoadDataBankByIndex(kAccessoryBank, kAccessoryXmlFlag)))
            ZefReportErrorF("The accessory bank could not be loaded\n");
        // Runs after a failed load as well, so the selection, the edit values and both lists start
        // over in either case.
        StartAccessoryEditor();
    } else if (verb == "AttachmentSave") {
        const std::string path = std::string("Data/Tweak/") + ZNGetDataBankName(kAccessoryBank) + ".xml";
        if (ZefFailed(ZNSaveDataBank(path.c_str(), uint8_t(kAccessoryBank), kAccessoryXmlFlag)))
            ZefReportErrorF("The accessory bank was not saved to %s\n", path.c_str());
        else
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Accessory editor saved " << path.c_str() << "\n";
        (void)ZNSetDataInt("ZND.TempLoadEnable", 0);
    } else if (verb == "OffsetAdd" || verb == "OffsetDelete") {
        ChangeOffsets(verb == "OffsetAdd");
    } else {
        // The position of the verb is also the index of the value it adjusts, so
        // kAccessoryEditVerbs and kAccessoryEditNames have to stay in the same order.
        for (uint32_t i = 0; i < 9; ++i)
            if (verb == kAccessoryEditVerbs[i]) {
                if (!argument.empty())
                    AdjustEditValue(i, argument);
                return true;
            }
        return false;
    }
    return true;
}

// Clears the selection before building the lists, because BuildOffsetList reads the selected name
// and set number. With the name empty, the offset list comes out empty. The preview is told last,
// when the values are settled.
void ZNFE_DataSetupService::StartAccessoryEditor()
{
    for (const char* name : {"ZND.TempAttach", "ZND.TempAttachName", "ZND.TempGlasses", "ZND.TempHat", "ZND.TempTash"})
        (void)ZNSetDataString(name, "");
    (void)ZNSetDataInt("ZND.TempOffsetNo", 0);
    const float zero[9] = {};
    AccessoryWriteEditValues(zero, false);
    (void)ZNSetDataInt("ZND.TempEnableXYZ", 0);
    (void)ZNSetDataInt("ZND.TempLoadEnable", 0);
    BuildAccessoryList();
    BuildOffsetList();
    AccessoryReady();
}

// Refills the list with one "Nothing" row per slot and then a row per accessory record. The sort
// key starts with the slot digit, which keeps hats, glasses and moustaches in separate groups when
// the rows are ordered by it.
void ZNFE_DataSetupService::BuildAccessoryList()
{
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList(kAccessoryList, &guard);
    if (list == nullptr)
        return;
    static const char* const kSlotValues[3] = {"ZND.TempHat", "ZND.TempGlasses", "ZND.TempTash"};
    for (uint32_t k = 0; k < 3; ++k) {
        ZefPtr<ZNFE_StringColumns> text = TableNew<ZNFE_StringColumns>();
        text->m_Text = XString("Nothing");
        AccessoryColumnLook(text.Get(), 30.0f, false, AccessorySlotColour(k));
        ZefPtr<ZNFE_ListBoxRows> row = AccessoryRow(35.0f, text.Get());
        // The bare digit is a prefix of the keys of the slot's accessories, so in plain text order
        // "0" comes before "0Fez" and "Nothing" heads its group.
        row->m_Sort = XString(std::to_string(k).c_str());
        // Choosing "Nothing" empties the slot's own value as well as the selected name; the
        // closing AttachSelected has no argument, so SelectAccessory takes its path for no
        // accessory.
        TableSetActions(row->m_Messages_Selected,
                        {std::string("ZNMsg.SetDataResource^") + kSlotValues[k] + "^",
                         "ZNMsg.SetDataResource^ZND.TempAttachName^Nothing", "ZNMsg.SetDataResource^ZND.TempAttach^",
                         "ZNMsg.GribControl$AttachmentsReady", "ZNMsg.Request^AttachSelected^"});
        TableAppendRow(list, row.Get());
    }
    uint32_t iterator = 0;
    ZefPtr<XDataResource> value;
    while (const auto* accessory = ZNGetNextDataRecord<ZNFE_GribAttachments>(&iterator, &value)) {
        // Gloves have no slot in this list, and AccessorySlot would file them under hats.
        if (accessory->m_Type == kAttachmentGloves)
            continue;
        const uint32_t k = AccessorySlot(accessory->m_Type);
        const char* dataName = value->GetName() != nullptr ? value->GetName() : "";
        ZefPtr<ZNFE_StringTableColumns> text = TableNew<ZNFE_StringTableColumns>();
        // The id of the display name is preferred and the mesh id stands in when there is none.
        // The same id is used below to look up the text for sorting.
        const XString& id = accessory->m_MeshTextNameID.IsEmpty() ? accessory->m_MeshID : accessory->m_MeshTextNameID;
        text->m_Text = id;
        AccessoryColumnLook(text.Get(), 20.0f, false, AccessorySlotColour(k));
        ZefPtr<ZNFE_ListBoxRows> row = AccessoryRow(25.0f, text.Get());
        const char* shown = nullptr;
        if (ZefSucceeded(ZNGetDataString(id.c_str(), &shown)) && shown != nullptr)
            row->m_Sort = XString((std::to_string(k) + shown).c_str());
        // The row sends the name of the data resource, not the text it shows, because
        // AccessoryRecord looks the accessory up by that name.
        TableSetActions(row->m_Messages_Selected, {std::string("ZNMsg.Request^AttachSelected^") + dataName});
        TableAppendRow(list, row.Get());
    }
    (void)guard.EndEdit();
}

// Shows the sets of the selected accessory. With three sets and number 2 the rows read "Default",
// "1" and "--> 2 <--". A selected name that is no accessory record is cleared, and the list is
// then left empty.
void ZNFE_DataSetupService::BuildOffsetList()
{
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList(kAccessoryOffsetList, &guard);
    if (list == nullptr)
        return;
    const std::string name = AccessoryString("ZND.TempAttach");
    const ZNFE_GribAttachments* accessory = AccessoryRecord(name, nullptr);
    if (!name.empty() && accessory == nullptr)
        (void)ZNSetDataString("ZND.TempAttach", "");
    const uint32_t n = AccessoryOffsetNumber();
    const uint32_t c = accessory != nullptr ? accessory->m_Offsets.GetCount() : 0;
    // Number 0 passes even without sets, and the loop then adds nothing. A number past the end,
    // such as 3 with three sets, leaves the list empty.
    if (accessory != nullptr && !(n != 0 && n >= c))
        for (uint32_t i = 0; i < c; ++i) {
            // Set 0 is not marked even when it is the selected one; it keeps its "Default" text
            // and the white colour.
            const bool selected = i == n && i != 0;
            ZefPtr<ZNFE_StringColumns> text = TableNew<ZNFE_StringColumns>();
            // The joined string is a temporary that lives to the end of this statement, so its
            // c_str() is still valid while the XString is built from it.
            text->m_Text = XString(
                i == 0 ? "Default" : (selected ? "--> " + std::to_string(i) + " <--" : std::to_string(i)).c_str());
            AccessoryColumnLook(text.Get(), 15.0f, true, selected ? kGC_TextBox_Green : kGC_Solid_White);
            ZefPtr<ZNFE_ListBoxRows> row = AccessoryRow(15.0f, text.Get());
            TableSetActions(row->m_Messages_Selected, {"ZNMsg.Request^AttachOffset^" + std::to_string(i)});
            TableAppendRow(list, row.Get());
        }
    (void)guard.EndEdit();
}

// The set number goes back to 0 on both paths. For a valid accessory the name has to be stored
// before SelectOffset is called, because SelectOffset reads it back from the data value instead of
// taking it as a parameter.
void ZNFE_DataSetupService::SelectAccessory(const std::string& name)
{
    (void)ZNSetDataInt("ZND.TempOffsetNo", 0);
    const ZNFE_GribAttachments* accessory = AccessoryRecord(name, nullptr);
    if (accessory != nullptr) {
        (void)ZNSetDataString("ZND.TempAttach", name.c_str());
        (void)ZNSetDataString("ZND.TempAttachName", AccessoryString(accessory->m_MeshTextNameID.c_str()).c_str());
        SelectOffset(0);
        return;
    }
    BuildOffsetList(); // still the previous accessory's
    const float zero[9] = {};
    AccessoryWriteEditValues(zero, false);
    (void)ZNSetDataString("ZND.TempAttach", "");
    (void)ZNSetDataString("ZND.TempAttachName", "");
    (void)ZNSetDataInt("ZND.TempEnableXYZ", 0);
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Accessory editor fits nothing\n";
}

// Makes one set the current one: stores its number, names it in the slot's value, loads its nine
// numbers and refreshes the preview and the list. Does nothing when no valid accessory is
// selected.
void ZNFE_DataSetupService::SelectOffset(uint32_t n)
{
    const std::string name = AccessoryString("ZND.TempAttach");
    const ZNFE_GribAttachments* accessory = AccessoryRecord(name, nullptr);
    if (accessory == nullptr)
        return;
    const uint32_t c = accessory->m_Offsets.GetCount();
    // A number past the end falls back to the default set: with three sets, 5 becomes 0. An
    // accessory without sets ends up at 0 as well.
    if (n != 0 && n >= c)
        n = 0;
    (void)ZNSetDataInt("ZND.TempOffsetNo", int32_t(n));
    // The slot's value holds name and set together, so set 2 of an accessory "Fez" is stored as
    // "Fez:2".
    const std::string tag = name + ":" + std::to_string(n);
    const AttachmentTypeEnum type = accessory->m_Type;
    if (type == kAttachmentHat || type == kAttachmentPartialHat)
        (void)ZNSetDataString("ZND.TempHat", tag.c_str());
    else if (type == kAttachmentGlasses)
        (void)ZNSetDataString("ZND.TempGlasses", tag.c_str());
    else if (type == kAttachmentMustache)
        (void)ZNSetDataString("ZND.TempTash", tag.c_str());
    // With no sets n is 0 and c is 0, so the range test is still needed before indexing.
    const ZNFE_AttachmentOffsets* set = n < c ? accessory->m_Offsets[n] : nullptr;
    if (set != nullptr) {
        // The order matches kAccessoryEditNames. Part i fills places 3 * i to 3 * i + 2, so the Y
        // scale (part 1) lands in values[4].
        const XVector3* parts[3] = {&set->m_OrientationOffset, &set->m_ScaleOffset, &set->m_PositionOffset};
        float values[9];
        for (uint32_t i = 0; i < 3; ++i) {
            values[3 * i] = parts[i]->x;
            values[3 * i + 1] = parts[i]->y;
            values[3 * i + 2] = parts[i]->z;
        }
        // The restore points are renewed on each selection, so a restore goes back to the numbers
        // the set had when it was last selected.
        AccessoryWriteEditValues(values, true);
        (void)ZNSetDataInt("ZND.TempEnableXYZ", 1);
    } else {
        // No sets (or an empty entry in a damaged record): nothing to edit.
        const float zero[9] = {};
        AccessoryWriteEditValues(zero, false);
        (void)ZNSetDataInt("ZND.TempEnableXYZ", 0);
    }
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "Accessory editor fits " << name.c_str() << " set " << n << "\n";
    AccessoryReady();
    BuildOffsetList();
}

// The length of the code chooses the action and its first character the direction. One to four
// characters step the value, five reset it to 1 for a scale or 0 otherwise, and six bring back the
// restore point. "--" on PositionX at 1.0 takes off 0.1 and gives 0.9. Other lengths have a step
// of 0 and leave the value unchanged.
void ZNFE_DataSetupService::AdjustEditValue(uint32_t index, const std::string& code)
{
    const char* name = kAccessoryEditNames[index];
    // These numbers are the columns of the step table, which run position, scale, orientation, the
    // reverse of the order of the edit values.
    const uint32_t group = index < 3 ? 2 : (index < 6 ? 1 : 0); // orientation, scale, position
    float v = ZNDataFiniteFloatOr(name, 0.0f);
    float step = AccessoryStep(code.size(), group);
    if (code.size() == 5)
        v = group == 1 ? 1.0f : 0.0f;
    else if (code.size() == 6)
        v = ZNDataFiniteFloatOr((std::string(name) + "B").c_str(), 0.0f);
    if (code[0] == '-')
        step = -step;
    // A sum that is no longer finite is dropped and the value before the step is kept.
    const float next = std::isfinite(v + step) ? v + step : v;
    (void)ZNSetDataFloat(name, next);
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Accessory editor sets " << name << " to " << next << "\n";
    ApplyEditValues();
}

// Writes the nine edit values into the selected set. The range and the entry are checked before
// the edit is opened, so a stale set number leaves the record alone.
void ZNFE_DataSetupService::ApplyEditValues()
{
    ZefPtr<XDataResource> value;
    const ZNFE_GribAttachments* accessory = AccessoryRecord(AccessoryString("ZND.TempAttach"), &value);
    if (accessory == nullptr)
        return;
    const uint32_t n = AccessoryOffsetNumber();
    if (n >= accessory->m_Offsets.GetCount() || accessory->m_Offsets[n] == nullptr)
        return;
    float values[9];
    for (uint32_t i = 0; i < 9; ++i)
        values[i] = ZNDataFiniteFloatOr(kAccessoryEditNames[i], 0.0f);
    {
        DataResourceEdit guard;
        auto* record = static_cast<ZNFE_GribAttachments*>(value->BeginEdit(&guard));
        if (record == nullptr)
            return;
        ZNFE_AttachmentOffsets* set = record->m_Offsets[n];
        set->m_OrientationOffset = XVector3{values[0], values[1], values[2]};
        set->m_ScaleOffset = XVector3{values[3], values[4], values[5]};
        set->m_PositionOffset = XVector3{values[6], values[7], values[8]};
        (void)guard.EndEdit();
    }
    // Sent after the edit has ended, so the preview is not told about a half-written set.
    AccessoryReady();
    (void)ZNSetDataInt("ZND.TempLoadEnable", 1);
}

// Adding appends a new set and selects it; deleting removes the current one and selects the
// default. The sets behind a deleted one move down, so after deleting 1 of 0, 1, 2 the former set
// 2 is number 1. Set 0 can be deleted too, and the next set then becomes the default.
void ZNFE_DataSetupService::ChangeOffsets(bool add)
{
    ZefPtr<XDataResource> value;
    const ZNFE_GribAttachments* accessory = AccessoryRecord(AccessoryString("ZND.TempAttach"), &value);
    if (accessory == nullptr)
        return;
    const uint32_t n = AccessoryOffsetNumber();
    const uint32_t c = accessory->m_Offsets.GetCount();
    // Also covers an accessory without sets, where the count is 0.
    if (!add && n >= c)
        return;
    {
        DataResourceEdit guard;
        auto* record = static_cast<ZNFE_GribAttachments*>(value->BeginEdit(&guard));
        if (record == nullptr)
            return;
        if (add) {
            ZefPtr<ZNFE_AttachmentOffsets> set = TableNew<ZNFE_AttachmentOffsets>();
            // When the append fails the edit is closed and the selection stays where it was.
            if (ZefFailed(record->m_Offsets.Append(set.Get()))) {
                (void)guard.EndEdit();
                ZefReportErrorF("No room for another offset set\n");
                return;
            }
        } else
            (void)record->m_Offsets.Remove(n, 1);
        (void)guard.EndEdit(); // the record's hooks run before the new selection
    }
    (void)ZNSetDataInt("ZND.TempLoadEnable", 1);
    // c was counted before the append, so it is the index of the new set: with three sets before,
    // the new one is 3.
    SelectOffset(add ? c : 0);
}
