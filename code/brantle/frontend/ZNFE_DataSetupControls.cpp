// The controller pages of the set-up service: the PC controls menu edits a working copy of the
// input mapping ("Q.InputMapping") on six pages, and accepting copies it over the live mapping
// that the input translation builds its control groups from. The mappings come from the banks
// and the save game: one that is missing or not a mapping is logged and nothing is copied over
// it, so a broken working copy never replaces the player's live bindings.
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_BaseItemDesc.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/player/InputMappingDetails.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/InputConversionService.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/frontend/ZNFE_DataSetupService.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/scene/actions/XCloneAction.h"

#include <string>

namespace {

// Lets the player edit key bindings on a copy and put them into use in one step. ControllerSetup
// picks the handler for a verb: Init clones the live mapping into the working one, StartCapture
// and TakeCapturedBinding carry one control out to the capture slot and back, and AcceptControls
// clones the working mapping over the live one, reloads the input and saves. A control is found by
// its label, and the same label names the data value that displays its binding, so a changed
// binding has to be shown again. Handlers that change the working copy close their edit before
// CheckControls compares the mappings and sets "Q.Changed".
constexpr const char* kWorkingMappingName = "Q.InputMapping";
constexpr const char* kLiveMappingName = "InputMapping";
constexpr const char* kDefaultMappingName = "DefInputMapping";
// Holds a single control: StartCapture fills it and TakeCapturedBinding reads it back.
constexpr const char* kCaptureSlotName = "Q.ControllerInput";
// The list whose first row has a cell per page; CheckControls recolours those cells.
constexpr const char* kPageStripName = "ZNFE.ControlPagesList";
// Pages are counted from 0 in code and in "ZNFE.Controller.Page", but from 1 in item names,
// descriptors and kControlPageOfIndex.
constexpr uint32_t kControlPages = 6;
// Mouse buttons 9 and 10 are the wheel's two directions.
constexpr uint32_t kWheelUp = 9;
constexpr uint32_t kWheelDown = 10;

// Ties the argument of a "GetInput" request to the label under which the mapping keeps that
// control.
struct ControlRequest
{
    const char* Request;
    // Passed to FindControl as it stands, so the spelling, as in "FETXT.Control.Secondry", is part
    // of the key and cannot be tidied here alone.
    const char* Label;
};

constexpr ControlRequest kControlRequests[] = {
    {"Left", "FETXT.Control.Left"},
    {"Right", "FETXT.Control.Right"},
    {"Up", "FETXT.Control.Forwards"},
    {"Down", "FETXT.Control.Backwards"},
    {"Jump", "FETXT.Control.Jump"},
    {"RollLeft", "FETXT.Control.RollLeft"},
    {"RollRight", "FETXT.Control.RollRight"},
    {"AimUp", "FETXT.Control.AimUp"},
    {"AimDown", "FETXT.Control.AimDown"},
    {"AimLeft", "FETXT.Control.AimLeft"},
    {"AimRight", "FETXT.Control.AimRight"},
    {"Fire", "FETXT.Control.Fire"},
    {"Fire2", "FETXT.Control.Secondry"},
    {"LookLeft", "FETXT.Control.LookLeft"},
    {"LookRight", "FETXT.Control.LookRight"},
    {"LookUp", "FETXT.Control.LookUp"},
    {"LookDown", "FETXT.Control.LookDown"},
    {"ZoomIn", "FETXT.Control.ZoomIn"},
    {"ZoomOut", "FETXT.Control.ZoomOut"},
    {"1stPerson", "FETXT.Control.1stPerson"},
    {"Blimp", "FETXT.Control.Blimp"},
    {"Inventory", "FETXT.Control.Inventory"},
    {"Fuse", "FETXT.Control.Fuse"},
    {"LocalCam", "FETXT.Control.LocalCam"},
    {"Taunt", "FETXT.Control.Taunt"},
    {"Names", "FETXT.Control.Names"},
    {"Distance", "FETXT.Control.Distance"},
    {"ChatToggle", "FETXT.Control.ToggleChat"},
    {"BlimpPan", "FETXT.Control.BlimpPan"},
    {"CenterGrib", "FETXT.Control.CenterGrib"},
    {"GribSelect", "FETXT.Control.GribSelect"},
    {"Sensitivity", "FETXT.Control.Sensitivity"},
    {"InvertX", "FETXT.Control.InvertX"},
    {"InvertY", "FETXT.Control.InvertY"},
    {"InvertYFP", "FETXT.Control.InvertYFP"},
    {"MenuUp", "FETXT.Control.MenuUp"},
    {"MenuDown", "FETXT.Control.MenuDown"},
    {"MenuLeft", "FETXT.Control.MenuLeft"},
    {"MenuRight", "FETXT.Control.MenuRight"},
    {"MenuSelect", "FETXT.Control.MenuSelect"},
    {"MenuCancel", "FETXT.Control.MenuCancel"},
};

// The page (1 to 6) of each control index of the live list; 0: on no page.
constexpr uint8_t kControlPageOfIndex[] = {
    1, 1, 1, 1, 1, 1, 1,    // 0-6
    2, 2, 2, 2, 2, 2,       // 7-12
    3, 3, 3, 3, 3, 3,       // 13-18
    4, 4, 6, 3, 1, 0, 0, 0, // 19-26
    4, 0, 0, 0, 0, 6, 6, 6, // 27-34
    3, 2, 4, 2,             // 35-38
    5, 5, 5, 5, 5, 5,       // 39-44
};

// The option controls' values and display texts, by the type of their binding.
struct ControlOption
{
    // Compared with the type of a control's first binding; a match means that the key field holds
    // an on or off value and not a key.
    InputMappingTypeEnum Type;
    const char* Label;
};

// Backflip is not listed because it reads "Backwards" or "Forwards" instead of yes or no;
// ControlsShowBinding handles it separately.
constexpr ControlOption kYesNoOptions[] = {
    {kIM_InvertX, "FETXT.Control.InvertX"},
    {kIM_InvertY, "FETXT.Control.InvertY"},
    {kIM_InvertYFP, "FETXT.Control.InvertYFP"},
    {kIM_Vibration, "FETXT.Control.Vibration"},
};

void ControlsLog(const std::string& line)
{
    *ZefGetLog() << line.c_str();
}

// Index 21 gives page 6, and index 24 gives 0, as does anything past the table's last entry, 44.
// CheckControls uses the result directly as an array index, so the table must not hold a number
// above kControlPages.
uint32_t ControlsPageOf(uint32_t index)
{
    return index < std::size(kControlPageOfIndex) ? kControlPageOfIndex[index] : 0;
}

// The mapping held by the value; with a guard, opened for editing. Null when it is missing or
// holds something else.
InputMappingDetails* ControlsMapping(const char* name, DataResourceEdit* guard)
{
    // The result is a borrowed pointer: the reference taken here is released on return. A caller
    // that passes a guard has to keep it alive while it writes and call EndEdit when done.
    ZefPtr<XDataResource> value;
    if (ZefFailed(ZNGetDataResource(name, &value)) || !value)
        return nullptr;
    XContainer* record = guard != nullptr ? value->BeginEdit(guard) : value->GetContainer();
    // The class is checked on both paths, for reading and for editing, because the cast below does
    // not check anything itself.
    if (record == nullptr || record->GetClass() == nullptr ||
        !record->GetClass()->IsDerivedFrom(&InputMappingDetails::sClass))
        return nullptr;
    return static_cast<InputMappingDetails*>(record);
}

// The name of a controller page's last row: the rows are the page's buttons, named by their place.
// A page missing from the banks keeps the name it had.
void ControlsSetLastRow(const char* page)
{
    // Counts the page's button children and stores the name of the last one: a page with seven
    // buttons gives "ControlRow7".
    ZefPtr<XDataResource> value;
    if (ZefFailed(ZNGetDataResource(page, &value)) || !value)
        return;
    XContainer* record = value->GetContainer();
    if (record == nullptr || record->GetClass() == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_BaseItemDesc::sClass))
        return;
    auto* holder = static_cast<ZNFE_BaseItemDesc*>(record);
    uint32_t rows = 0;
    for (uint32_t i = 0; i < holder->m_ChildrenItems.GetCount(); ++i) {
        ZNFE_BaseItemDesc* child = holder->m_ChildrenItems[i];
        // Classes derived from the button count as rows as well; other children and empty entries
        // are passed over and do not use up a number.
        if (child != nullptr && child->GetClass() != nullptr &&
            child->GetClass()->IsDerivedFrom(&ZNFE_MenuButtonDesc::sClass))
            ++rows;
    }
    // A page without buttons keeps the earlier name, since there is no "ControlRow0" to point to.
    if (rows != 0)
        (void)ZNSetDataString("ZNFE.Controller.LastRow", ("ControlRow" + std::to_string(rows)).c_str());
}

void ControlsLogBroken(const char* name)
{
    ControlsLog(std::string("Error: the input mapping '") + name + "' is missing or is not a mapping\n");
}

// Accepts a null control and may return null, so callers can chain it onto a lookup and test only
// the result.
InputDetailsContainer* ControlsFirstBinding(const InputEventMappingContainer* control)
{
    return control != nullptr && control->m_InputMappings.GetCount() != 0 ? control->m_InputMappings[0] : nullptr;
}

// Two missing bindings count as equal, a missing and a present one do not. Type, key and axis all
// have to agree.
bool ControlsSameBinding(const InputDetailsContainer* a, const InputDetailsContainer* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->m_Type == b->m_Type && a->m_Key == b->m_Key && a->m_JoystickAxis == b->m_JoystickAxis;
}

// The working control must not be null, while a missing live one counts as a difference. Bindings
// are compared place by place, so the same bindings in another order also differ.
bool ControlsBindingsDiffer(const InputEventMappingContainer* working, const InputEventMappingContainer* live)
{
    if (live == nullptr || working->m_InputMappings.GetCount() != live->m_InputMappings.GetCount())
        return true;
    for (uint32_t j = 0; j < working->m_InputMappings.GetCount(); ++j)
        if (!ControlsSameBinding(working->m_InputMappings[j], live->m_InputMappings[j]))
            return true;
    return false;
}

// A text of the banks, or "<id>" when the bank lacks it.
std::string ControlsTextOrId(const char* id)
{
    // The id in angle brackets shows up in the menu in place of the text, which makes a missing
    // entry visible.
    const char* text = nullptr;
    if (ZefFailed(ZNGetDataString(id, &text)) || text == nullptr)
        return std::string("<") + id + ">";
    return text;
}

// Up to 10 is low, 11 to 50 medium and above that high, so the values 10, 50 and 100 set by
// StepSensitivity give one word each. The limits have to agree with the ones there.
std::string ControlsSensitivityText(uint32_t value)
{
    return ControlsTextOrId(value > 50 ? "FETXT.High" : value > 10 ? "FETXT.Med" : "FETXT.Low");
}

std::string ControlsBackflipText(uint32_t value)
{
    return ControlsTextOrId(value != 0 ? "FETXT.Backwards" : "FETXT.Forwards");
}

std::string ControlsYesNoText(uint32_t value)
{
    return SetUpText(value != 0 ? "FETXT.Yes" : "FETXT.No");
}

// The display value named by the control's label: the option's word or the binding's name.
void ControlsShowBinding(const InputEventMappingContainer* control)
{
    // Writes what the menu shows for a control. Its type decides the wording: a sensitivity word,
    // a backflip direction, yes or no, or the name of the key. A control without a binding or
    // without a label has nothing to show.
    const InputDetailsContainer* binding = ControlsFirstBinding(control);
    const char* label = control != nullptr ? control->GetFEResourceID().GetText() : "";
    if (binding == nullptr || label[0] == '\0')
        return;
    const uint32_t key = binding->m_Key;
    switch (InputMappingTypeEnum(binding->m_Type)) {
    case kIM_MouseSensitivity:
        (void)ZNSetDataString("FETXT.Control.Sensitivity", ControlsSensitivityText(key).c_str());
        return;
    case kIM_BackFlip:
        (void)ZNSetDataString("FETXT.Control.Backflip", ControlsBackflipText(key).c_str());
        return;
    default:
        break;
    }
    // Has to come before the key name below, because for these types the key field is a switch and
    // not a key.
    for (const ControlOption& option : kYesNoOptions)
        if (binding->m_Type == option.Type) {
            (void)ZNSetDataString(option.Label, ControlsYesNoText(key).c_str());
            return;
        }
    std::string name;
    // Everything left is an ordinary binding, whose readable name comes from the conversion
    // service.
    InputConversionService::GetBindingName(*binding, &name);
    (void)ZNSetDataString(label, name.c_str()); // a label the bank does not show is no value
}

// Empty entries need no test here, because ControlsShowBinding accepts null.
void ControlsShowAll(const InputMappingDetails* mapping)
{
    for (uint32_t i = 0; i < mapping->m_InputEventMappings.GetCount(); ++i)
        ControlsShowBinding(mapping->m_InputEventMappings[i]);
}

// A copy of one mapping over another that shares nothing with the source (every control and
// binding copied); false, with a line on the log, when either is missing or broken.
bool ControlsCopyMapping(const char* from, const char* to)
{
    // The source is cloned in full before the target is opened, so a missing source or a failed
    // clone leaves the target as it was.
    InputMappingDetails* source = ControlsMapping(from, nullptr);
    if (source == nullptr) {
        ControlsLogBroken(from);
        return false;
    }
    ZefPtr<XCloneAction> clone(static_cast<XCloneAction*>(XCloneAction::sClass.CreateInstance()));
    if (!clone || ZefFailed(clone->SetCloneMode(XCloneAction::kCloneAll)) || ZefFailed(clone->Apply(source)) ||
        clone->GetResult() == nullptr) {
        ControlsLog(std::string("Error: the input mapping '") + from + "' could not be copied\n");
        return false;
    }
    // The target is filled from the clone and not from the source; otherwise the two mappings
    // could end up sharing controls, and an edit of the working copy would reach the live one.
    DataResourceEdit edit;
    InputMappingDetails* target = ControlsMapping(to, &edit);
    if (target == nullptr) {
        ControlsLogBroken(to);
        return false;
    }
    // The fields go into the existing record, which stays in place under its data value and is not
    // exchanged for the clone.
    if (ZefFailed(XContainer::CopyFields(target, clone->GetResult()))) {
        ControlsLog(std::string("Error: the input mapping '") + to + "' could not be written\n");
        return false;
    }
    (void)edit.EndEdit();
    return true;
}

// The wheel's other direction for a zoom control.
const char* ControlsWheelPartner(const char* label)
{
    // Made a string so that the comparison is by content and not by address. Labels other than the
    // two zoom controls have no partner.
    const std::string name = label;
    if (name == "FETXT.Control.ZoomIn")
        return "FETXT.Control.ZoomOut";
    if (name == "FETXT.Control.ZoomOut")
        return "FETXT.Control.ZoomIn";
    return nullptr;
}

// Accepts null, so it can be asked about a partner that does not exist.
bool ControlsIsWheel(const InputDetailsContainer* binding)
{
    return binding != nullptr && binding->m_Type == kIM_MouseButton &&
           (binding->m_Key == kWheelUp || binding->m_Key == kWheelDown);
}

// The capture's control copied into another: the label, message and group, and the first binding.
void ControlsCopyControl(InputEventMappingContainer* target, const InputEventMappingContainer* source)
{
    // Used in both directions, from the working copy into the slot and back again. Bindings after
    // the first are not touched, and when either side has no binding the label, message and group
    // are still copied.
    target->m_FEResourceID = source->m_FEResourceID;
    target->m_Message = source->m_Message;
    target->m_Group = source->m_Group;
    InputDetailsContainer* to = ControlsFirstBinding(target);
    const InputDetailsContainer* from = ControlsFirstBinding(source);
    if (to == nullptr || from == nullptr)
        return;
    to->m_Type = from->m_Type;
    to->m_Key = from->m_Key;
    to->m_JoystickAxis = from->m_JoystickAxis;
}

// The list holds positions in the mapping, not labels, so reordering the controls would change
// which pairs may share a key. Only the given control's own list is asked, not the other one's.
bool ControlsAllowsDuplicate(const InputEventMappingContainer* control, uint32_t index)
{
    for (uint32_t i = 0; i < control->m_AllowedDuplacates.GetCount(); ++i)
        if (control->m_AllowedDuplacates[i] == index)
            return true;
    return false;
}

// A control the mapping lacks reads as 0, which AcceptControls takes as switched off.
uint32_t ControlsKey(const InputMappingDetails* mapping, const char* label)
{
    const InputDetailsContainer* binding = mapping->FindBinding(label, 0);
    return binding != nullptr ? uint32_t(binding->m_Key) : 0;
}

// The message carries the pointer and not a copy of the text. ShowControlPage passes the text of a
// local string, so a receiver that needs it later has to make its own copy.
void ControlsSendText(const char* message, const char* text)
{
    MessageNameHandle handle(message);
    ZNBroadcastMessage<PointerMessage>(handle, reinterpret_cast<uintptr_t>(text));
}

} // namespace

// Null parameters are treated as empty. An empty verb is ignored without a word, while an unknown
// one is logged together with its parameters, cut to kZefReportEchoMax characters.
void ZNFE_DataSetupService::ControllerSetup(const char* p1, const char* p2)
{
    const std::string verb = p1 != nullptr ? p1 : "";
    const std::string argument = p2 != nullptr ? p2 : "";
    if (verb.empty())
        return;
    if (verb == "Init" || verb == "RestoreDefault") {
        const bool init = verb == "Init";
        // Both verbs overwrite the working copy and differ only in the source. When the copy
        // fails, the page and the displayed values stay as they are.
        if (!ControlsCopyMapping(init ? kLiveMappingName : kDefaultMappingName, kWorkingMappingName))
            return;
        // Restoring the defaults keeps the player on the current page; only Init opens the first
        // one.
        if (init)
            ShowControlPage(0, 0);
        // Each display value has to be written again, because the copy replaced the bindings
        // without touching what the menu shows.
        if (const InputMappingDetails* working = ControlsMapping(kWorkingMappingName, nullptr))
            ControlsShowAll(working);
        (void)ZNSetDataInt("Q.Changed", CheckControls(false) ? 1 : 0);
    } else if (verb == "PrevPage" || verb == "NextPage") {
        const uint32_t page = uint32_t(ZNDataWholeOr("ZNFE.Controller.Page", 0));
        // Only offered while the next or previous page exists: a page beyond the ends stays put.
        // At either end the button just pressed turns off; the highlight moves to the other one so
        // something still shows as chosen.
        if (verb == "PrevPage" && page > 0 && page < kControlPages) {
            // From page 1 this goes to 0, where "previous" is no longer available.
            ShowControlPage(page, page - 1);
            if (page - 1 == 0)
                ControlsSendText("ZNMsg.SelectItem", "NextPage");
        } else if (verb == "NextPage" && page + 1 < kControlPages) {
            ShowControlPage(page, page + 1);
            // True when the page just shown is the last: from 4 the new page is 5, and 4 + 2 is 6.
            if (page + 2 == kControlPages)
                ControlsSendText("ZNMsg.SelectItem", "PrevPage");
        }
    } else if (verb == "GetInput") {
        StartCapture(argument);
    } else if (verb == "SetInput") {
        TakeCapturedBinding();
    } else if (verb == "Update") {
        AcceptControls();
    } else if (verb == "InvertY" || verb == "InvertYFP" || verb == "InvertX" || verb == "Vibration" ||
               verb == "Backflip") {
        // The verb is the tail of the label, so "InvertY" becomes "FETXT.Control.InvertY". A new
        // option needs a matching label as well as its verb in this test.
        ToggleControlOption(("FETXT.Control." + verb).c_str());
    } else if (verb == "Sensitivity") {
        StepSensitivity(argument);
    } else {
        ControlsLog("Error: 'ZNMsg.ControllerSetup' message had invalid params.\n");
        ControlsLog("Error: P1 = '" + verb.substr(0, kZefReportEchoMax) + "'\n");
        if (p2 != nullptr)
            ControlsLog("Error: P2 = '" + argument.substr(0, kZefReportEchoMax) + "'\n");
        else
            ControlsLog("Error: p2 = NULL");
    }
}

// Swaps the page item in the menu and updates everything that depends on the page number. Going
// from 2 to 3 removes "PC Controller Page3", adds "ZNFE.ControlsPC4" and leaves both arrows
// enabled. The caller has to keep the new page below kControlPages, as it is not checked here.
void ZNFE_DataSetupService::ShowControlPage(uint32_t from, uint32_t to)
{
    // 0 to 0 is the call that opens the menu, when there is no earlier page to remove.
    if (from != 0 || to != 0) {
        const std::string item = "PC Controller Page" + std::to_string(from + 1);
        ControlsSendText("ZNMsg.RemoveItem", item.c_str());
    }
    const std::string descriptor = "ZNFE.ControlsPC" + std::to_string(to + 1);
    MessageNameHandle add("ZNMsg.AddItem");
    ZNBroadcastMessage<TwoTextMessage>(add, descriptor.c_str(), "PC Controller Menu");
    (void)ZNSetDataInt("ZNFE.Controller.EnableNext", to + 1 < kControlPages ? 1 : 0);
    (void)ZNSetDataInt("ZNFE.Controller.EnablePrev", to > 0 ? 1 : 0);
    (void)ZNSetDataInt("ZNFE.Controller.Page", int32_t(to));
    // Pages differ in their number of buttons, so the name of the last row has to follow the page.
    ControlsSetLastRow(descriptor.c_str());
    // The total is written out as "/6", so it has to be changed together with kControlPages.
    const std::string counter = SetUpText(("FETXT.Page" + std::to_string(to + 1)).c_str()) + "/6";
    (void)ZNSetDataString("ZNFE.MissionPage", counter.c_str());
}

// Puts the requested control into the capture slot and opens the pop-up that waits for the input.
// The working copy is only read here; it changes when TakeCapturedBinding runs.
void ZNFE_DataSetupService::StartCapture(const std::string& request)
{
    const char* label = nullptr;
    for (const ControlRequest& entry : kControlRequests)
        if (request == entry.Request)
            label = entry.Label;
    const InputMappingDetails* working = ControlsMapping(kWorkingMappingName, nullptr);
    const InputEventMappingContainer* control = working != nullptr ? working->FindControl(label) : nullptr;
    if (control == nullptr)
        return; // an unknown request, or a control the working copy lacks
    DataResourceEdit edit;
    ZefPtr<XDataResource> value;
    XContainer* slot =
        ZefSucceeded(ZNGetDataResource(kCaptureSlotName, &value)) && value ? value->BeginEdit(&edit) : nullptr;
    // The slot comes from a data bank, so its class is checked before it is written to. Without a
    // usable slot the pop-up is not opened.
    if (slot == nullptr || slot->GetClass() == nullptr ||
        !slot->GetClass()->IsDerivedFrom(&InputEventMappingContainer::sClass)) {
        ControlsLog(std::string("Error: the capture slot '") + kCaptureSlotName + "' is missing or broken\n");
        return;
    }
    // The label goes along with the binding, and by it TakeCapturedBinding finds the control
    // again.
    ControlsCopyControl(static_cast<InputEventMappingContainer*>(slot), control);
    (void)edit.EndEdit();
    // Opened after the edit has ended, so the pop-up finds the slot complete.
    ControlsSendText("ZNMsg.CreatePopUp", "ZNFEP.GetControllerInput");
}

// Moves the captured binding into the working copy and then settles its effects on other controls:
// the opposite zoom direction first, then controls of the same group that use the same input. The
// edit sits in its own block so that it is over before CheckControls looks the mappings up again.
void ZNFE_DataSetupService::TakeCapturedBinding()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("Q.ControllerInput", &record)) || record == nullptr ||
        record->GetClass() == nullptr || !record->GetClass()->IsDerivedFrom(&InputEventMappingContainer::sClass)) {
        ControlsLog(std::string("Error: the capture slot '") + kCaptureSlotName + "' is missing or broken\n");
        return;
    }
    const auto* slot = static_cast<const InputEventMappingContainer*>(record);
    {
        DataResourceEdit edit;
        InputMappingDetails* working = ControlsMapping(kWorkingMappingName, &edit);
        // The control is found by the label that StartCapture stored in the slot. If the working
        // copy has none by that label, nothing is changed.
        InputEventMappingContainer* control =
            working != nullptr ? working->FindControl(slot->GetFEResourceID().GetText()) : nullptr;
        if (control == nullptr)
            return;
        ControlsCopyControl(control, slot);
        ControlsShowBinding(control);
        // Read after the copy, so this is the new binding and not the one it replaced.
        const InputDetailsContainer* bound = ControlsFirstBinding(control);
        const char* partnerLabel = ControlsWheelPartner(control->GetFEResourceID().GetText());
        InputEventMappingContainer* partner = partnerLabel != nullptr ? working->FindControl(partnerLabel) : nullptr;
        // Null for a control that is not a zoom, and for a partner that is missing or has no
        // binding; both branches below then do nothing.
        InputDetailsContainer* other = ControlsFirstBinding(partner);
        if (other != nullptr && ControlsIsWheel(bound)) {
            // The wheel's two directions zoom the two ways.
            other->m_Type = kIM_MouseButton;
            // Putting zoom in on 9 sets zoom out to 10, and the other way round, whatever the
            // partner was bound to before.
            other->m_Key = bound->m_Key == kWheelUp ? kWheelDown : kWheelUp;
            ControlsShowBinding(partner);
        } else if (ControlsIsWheel(other)) {
            // This zoom control has left the wheel while its partner is still on it. The wheel
            // serves the pair or neither, so the partner becomes unbound and CheckControls marks
            // its page.
            other->m_Type = kIM_Undefined;
            other->m_Key = 1;
            ControlsShowBinding(partner);
        }
        // The position is needed because the allowed duplicates are listed by position, and so
        // that the loop below can pass over the control itself.
        uint32_t index = 0;
        for (uint32_t i = 0; i < working->m_InputEventMappings.GetCount(); ++i)
            if (working->m_InputEventMappings[i] == control)
                index = i;
        // Takes the new input away from other controls that use it. A rival keeps it when it is in
        // another group, is listed as an allowed duplicate or has no label. The first binding
        // alone is compared.
        for (uint32_t i = 0; i < working->m_InputEventMappings.GetCount(); ++i) {
            InputEventMappingContainer* rival = working->m_InputEventMappings[i];
            InputDetailsContainer* binding = ControlsFirstBinding(rival);
            if (i == index || binding == nullptr || rival->m_Group != control->m_Group ||
                ControlsAllowsDuplicate(control, i) || rival->GetFEResourceID().GetText()[0] == '\0' ||
                !ControlsSameBinding(binding, bound))
                continue;
            // Changing the type is enough: the binding no longer equals the new one, and
            // CheckControls sees it as unbound.
            binding->m_Type = kIM_Undefined;
            ControlsShowBinding(rival);
        }
        (void)edit.EndEdit();
    }
    (void)ZNSetDataInt("Q.Changed", CheckControls(false) ? 1 : 0);
}

// Flips an option of the working copy and shows its new word. Options keep their state in the key
// field of their first binding.
void ZNFE_DataSetupService::ToggleControlOption(const char* label)
{
    {
        DataResourceEdit edit;
        InputMappingDetails* working = ControlsMapping(kWorkingMappingName, &edit);
        InputDetailsContainer* binding = working != nullptr ? working->FindBinding(label, 0) : nullptr;
        if (binding == nullptr) {
            ControlsLog(std::string("Error: the working input mapping has no '") + label + "'\n");
            return;
        }
        // Any value other than 0 counts as on, so a stored 5 goes to 0 first and then to 1.
        binding->m_Key = binding->m_Key != 0 ? 0 : 1;
        // The word is worked out while the edit is still open, since the binding should not be
        // relied on after EndEdit.
        const std::string text = std::string(label) == "FETXT.Control.Backflip" ? ControlsBackflipText(binding->m_Key)
                                                                                : ControlsYesNoText(binding->m_Key);
        (void)edit.EndEdit();
        (void)ZNSetDataString(label, text.c_str());
    }
    (void)ZNSetDataInt("Q.Changed", CheckControls(false) ? 1 : 0);
}

// Steps the working copy's mouse sensitivity and shows the new word.
void ZNFE_DataSetupService::StepSensitivity(const std::string& direction)
{
    {
        DataResourceEdit edit;
        InputMappingDetails* working = ControlsMapping(kWorkingMappingName, &edit);
        InputDetailsContainer* binding =
            working != nullptr ? working->FindBinding("FETXT.Control.Sensitivity", 0) : nullptr;
        if (binding == nullptr) {
            ControlsLog("Error: the working input mapping has no 'FETXT.Control.Sensitivity'\n");
            return;
        }
        // An empty direction counts as up, so a plain press on the control steps forward; anything
        // other than "+" goes down. From 50 up gives 100, and up again gives 10. A value between
        // the steps is treated as the step above it, so 30 goes up to 100 and down to 10.
        const bool up = direction.empty() || direction == "+";
        const uint32_t value = binding->m_Key;
        // Three steps that wrap round: low 10, medium 50, high 100.
        if (value <= 10)
            binding->m_Key = up ? 50 : 100;
        else if (value <= 50)
            binding->m_Key = up ? 100 : 10;
        else
            binding->m_Key = up ? 10 : 50;
        const std::string text = ControlsSensitivityText(binding->m_Key);
        (void)edit.EndEdit();
        (void)ZNSetDataString("FETXT.Control.Sensitivity", text.c_str());
    }
    (void)ZNSetDataInt("Q.Changed", CheckControls(false) ? 1 : 0);
}

// Puts the working copy into use. Both mappings are checked before anything is written, then the
// option values are passed on to the application data and the camera, the bindings are copied, the
// input is reloaded and the game is saved.
void ZNFE_DataSetupService::AcceptControls()
{
    const InputMappingDetails* working = ControlsMapping(kWorkingMappingName, nullptr);
    const InputMappingDetails* live = ControlsMapping(kLiveMappingName, nullptr);
    if (working == nullptr || live == nullptr) {
        ControlsLogBroken(working == nullptr ? kWorkingMappingName : kLiveMappingName);
        return;
    }
    // A working copy of another shape was never made from the live mapping (a bank without its
    // controls): accepting it would drop the player's bindings.
    if (working->m_InputEventMappings.GetCount() != live->m_InputEventMappings.GetCount()) {
        ControlsLog("Error: the working input mapping does not match the live one; nothing accepted\n");
        return;
    }
    // The options live in the mapping as bindings, but they are also kept as separate values, so
    // both have to be brought up to date here.
    const uint32_t invertY = ControlsKey(working, "FETXT.Control.InvertY");
    const uint32_t invertYFP = ControlsKey(working, "FETXT.Control.InvertYFP");
    const uint32_t invertX = ControlsKey(working, "FETXT.Control.InvertX");
    const uint32_t rumble = ControlsKey(working, "FETXT.Control.Vibration");
    // Without application data the named data values below are still written.
    if (AppData* app = GetAppData()) {
        app->InvertMouseFirstPerson = invertYFP != 0;
        app->ControllerFlag1 = invertX != 0; // the X inversion
        app->InvertMouseThirdPerson = invertY != 0;
    }
    (void)ZNSetDataInt("Camera.InvertX", invertX != 0 ? 1 : 0);
    (void)ZNSetDataInt("Camera.InvertY", invertY != 0 ? 1 : 0);
    (void)ZNSetDataInt("Camera.InvertYFP", invertYFP != 0 ? 1 : 0);
    (void)ZNSetDataInt("SAVE.Rumble", int32_t(rumble));
    // Reloading and saving come after the copy because the input service has to find the new
    // bindings in the live mapping. A failed copy has already been logged.
    if (!ControlsCopyMapping(kWorkingMappingName, kLiveMappingName))
        return;
    if (InputTranslationService* input = InputTranslationService::GetInstance())
        input->ReloadMappings();
    ControlsSendText("Input.EnableGroup", "Menu");
    // Without a save writer (tests, tools) the bindings last until the program ends.
    if (ZefFailed(ZNWriteSaveGame()))
        ControlsLog("Error: the save game could not be written\n");
}

// Answers whether the working copy has changes that may be accepted, and colours the page strip on
// the way, so it writes to the menu although it is const. It has to run after each change for the
// strip to stay right.
bool ZNFE_DataSetupService::CheckControls(bool force) const
{
    const InputMappingDetails* working = ControlsMapping(kWorkingMappingName, nullptr);
    const InputMappingDetails* live = ControlsMapping(kLiveMappingName, nullptr);
    if (working == nullptr || live == nullptr)
        return false; // a bank without the mappings has no controls to change
    // One place per page from 1 on; place 0 takes the controls that are on no page and is not
    // shown.
    bool marked[kControlPages + 1] = {};
    bool unbound = false;
    bool changed = false;
    // The live mapping sets the range. When the working copy is shorter, the missing controls read
    // as null and are passed over.
    const uint32_t controls = live->m_InputEventMappings.GetCount();
    for (uint32_t i = 0; i < controls; ++i) {
        const InputEventMappingContainer* w =
            i < working->m_InputEventMappings.GetCount() ? working->m_InputEventMappings[i] : nullptr;
        const InputDetailsContainer* first = ControlsFirstBinding(w);
        // A control without a binding counts neither as unbound nor as changed.
        if (first == nullptr)
            continue;
        // An unbound control marks its page but does not itself count as a change. With one
        // control rebound and another left unbound, changed and unbound are both true, and the
        // answer is false unless forced.
        if (first->m_Type == kIM_Undefined) {
            marked[ControlsPageOf(i)] = true;
            unbound = true;
        } else if (ControlsBindingsDiffer(w, live->m_InputEventMappings[i])) {
            changed = true;
        }
    }
    ZefPtr<XDataResource> value;
    DataResourceEdit edit;
    XContainer* record =
        ZefSucceeded(ZNGetDataResource(kPageStripName, &value)) && value ? value->BeginEdit(&edit) : nullptr;
    if (record == nullptr || record->GetClass() == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_ListBoxContents::sClass)) {
        // A missing strip costs only the colours; the result below is still worked out from the
        // mappings.
        ControlsLog(std::string("Failed to load data resource : ") + kPageStripName + "\n");
    } else {
        auto* strip = static_cast<ZNFE_ListBoxContents*>(record);
        ZNFE_ListBoxRows* row = strip->m_Rows.GetCount() != 0 ? strip->m_Rows[0] : nullptr;
        // Cell k stands for page k, and cell 0 is left alone. A strip without rows, or with fewer
        // cells than pages, ends the loop early.
        for (uint32_t k = 1; row != nullptr && k <= kControlPages && k < row->m_Columns.GetCount(); ++k) {
            ZNFE_Columns* cell = row->m_Columns[k];
            if (cell == nullptr || cell->GetClass() == nullptr ||
                !cell->GetClass()->IsDerivedFrom(&ZNFE_StringColumns::sClass))
                continue;
            // Both colours are set each time, so a page goes back to blue once its last unbound
            // control has a binding again.
            static_cast<ZNFE_StringColumns*>(cell)->m_ColourFRONT_Disabled =
                marked[k] ? kGC_ControllerUndefined : kGC_SubHeader_Blue;
        }
        (void)edit.EndEdit();
    }
    // Without force, a single unbound control holds back every change; with it, the changes count
    // regardless.
    return changed && (force || !unbound);
}
