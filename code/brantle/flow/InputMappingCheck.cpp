/*
 * Compares the live key bindings with the defaults, control by control, and overwrites them with a
 * deep copy of the defaults when something does not fit. The check stops at the first problem and
 * describes it in words, which end up in the error report. Its first pass proves that both lists
 * have the same shape and hold no null entries; the second pass, which looks for shared bindings,
 * dereferences entries without asking again and so must stay after it.
 */
#include "code/brantle/flow/InputMappingCheck.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/actions/XCloneAction.h"

namespace {

// The largest code of each kind of binding: scan codes, the mouse's buttons with the wheel's two
// directions (9, 10), the pad's buttons, axes and hats.
constexpr uint32_t kMaxScanCode = 255;
constexpr uint32_t kMaxMouseButton = 10;
constexpr uint32_t kMaxPadButton = 127;
constexpr uint32_t kMaxPadAxis = 7;
constexpr uint32_t kMaxPadHat = 3;
constexpr uint32_t kMaxSensitivity = 100;

// kIM_InvertYFP is tested by itself because the range from mouse sensitivity to kIM_Other does not
// cover it.
bool IsOptionType(uint32_t type)
{
    return (type >= kIM_MouseSensitivity && type <= kIM_Other) || type == kIM_InvertYFP;
}

// Names a control for the report by its front-end label, or by its message when the label is
// empty.
std::string QuotedControl(const InputEventMappingContainer& control)
{
    const char* label = control.GetFEResourceID().GetText();
    return std::string("'") + (label[0] != '\0' ? label : control.GetMessage().GetText()) + "'";
}

// Empty when the binding is in range for its kind, else what is wrong.
std::string BindingProblem(const InputDetailsContainer& binding)
{
    const uint32_t key = binding.m_Key;
    // Returns an empty string for a key up to and including the limit. Key code 300 against 255
    // gives "key code 300 is beyond 255".
    const auto beyond = [&](uint32_t most, const char* what) {
        return key > most ? std::string(what) + " " + std::to_string(key) + " is beyond " + std::to_string(most)
                          : std::string();
    };
    switch (binding.m_Type) {
    case kIM_Keyboard:
        return key == 0 ? std::string("key code 0 is no key") : beyond(kMaxScanCode, "key code");
    case kIM_MouseButton:
        return beyond(kMaxMouseButton, "mouse button");
    case kIM_JoystickButton:
        return beyond(kMaxPadButton, "pad button");
    case kIM_JoystickAxis:
        if (binding.m_JoystickAxis > 1)
            return "pad axis side " + std::to_string(binding.m_JoystickAxis) + " is neither 0 nor 1";
        return beyond(kMaxPadAxis, "pad axis");
    case kIM_JoystickPov:
        return beyond(kMaxPadHat, "pad hat");
    case kIM_MouseSensitivity:
        return beyond(kMaxSensitivity, "mouse sensitivity");
    case kIM_InvertX:
    case kIM_InvertY:
    case kIM_InvertYFP:
    case kIM_BackFlip:
    case kIM_Vibration:
        return beyond(1, "option value");
    case kIM_Undefined:
    case kIM_Other:
        return std::string();
    default:
        return "binding type " + std::to_string(uint32_t(binding.m_Type)) + " is unknown";
    }
}

// The axis side counts too, so the two directions of one pad axis are different bindings and may
// serve two controls.
bool SameBinding(const InputDetailsContainer& a, const InputDetailsContainer& b)
{
    return a.m_Type == b.m_Type && a.m_Key == b.m_Key && a.m_JoystickAxis == b.m_JoystickAxis;
}

// The entries are positions in the mapping's control list, which is why the control order has to
// match the defaults before this answer means anything.
bool AllowsDuplicateOf(const InputEventMappingContainer& control, uint32_t index)
{
    for (uint32_t i = 0; i < control.m_AllowedDuplacates.GetCount(); ++i)
        if (control.m_AllowedDuplacates[i] == index)
            return true;
    return false;
}

// Relies on the order of the enum: a kind numbered above kIM_JoystickAxis is left out of the
// search for shared bindings.
bool IsInputBinding(const InputDetailsContainer* binding)
{
    return binding != nullptr && binding->m_Type <= kIM_JoystickAxis;
}

// The class is checked before the cast, so a value holding another record reads as null, just like
// a missing one.
const InputMappingDetails* MappingValue(const char* name)
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr || record->GetClass() == nullptr ||
        !record->GetClass()->IsDerivedFrom(&InputMappingDetails::sClass))
        return nullptr;
    return static_cast<const InputMappingDetails*>(record);
}

// A copy of the defaults over the live mapping, sharing nothing with them.
bool CopyDefaultMapping(const InputMappingDetails& defaults)
{
    // The defaults are cloned completely first, and the clone's fields are then copied into the
    // live record. Copying straight from the defaults could leave both records pointing at the
    // same child objects, and a later rebinding would change the defaults.
    ZefPtr<XCloneAction> clone(static_cast<XCloneAction*>(XCloneAction::sClass.CreateInstance()));
    if (!clone || ZefFailed(clone->SetCloneMode(XCloneAction::kCloneAll)) ||
        ZefFailed(clone->Apply(const_cast<InputMappingDetails*>(&defaults))) || clone->GetResult() == nullptr)
        return false;
    ZefPtr<XDataResource> value;
    if (ZefFailed(ZNGetDataResource("InputMapping", &value)) || !value)
        return false;
    DataResourceEdit edit;
    // The live record itself stays in place and receives new fields; its class must match before
    // fields are copied into it.
    XContainer* live = value->BeginEdit(&edit);
    if (live == nullptr || live->GetClass() == nullptr ||
        !live->GetClass()->IsDerivedFrom(&InputMappingDetails::sClass))
        return false;
    if (ZefFailed(XContainer::CopyFields(live, clone->GetResult())))
        return false;
    (void)edit.EndEdit();
    return true;
}

} // namespace

// The reason is written only on failure, so a caller's text survives a successful check. A null
// why is allowed; the text then goes to a local string.
bool ZNCheckInputMapping(const InputMappingDetails& mapping, const InputMappingDetails& defaults, std::string* why)
{
    std::string local;
    std::string& reason = why != nullptr ? *why : local;
    const uint32_t count = mapping.m_InputEventMappings.GetCount();
    if (count != defaults.m_InputEventMappings.GetCount()) {
        reason = std::to_string(count) + " controls where the game has " +
                 std::to_string(defaults.m_InputEventMappings.GetCount());
        return false;
    }
    for (uint32_t c = 0; c < count; ++c) {
        const InputEventMappingContainer* control = mapping.m_InputEventMappings[c];
        const InputEventMappingContainer* known = defaults.m_InputEventMappings[c];
        if (control == nullptr || known == nullptr) {
            reason = "control " + std::to_string(c) + " is missing";
            return false;
        }
        // Controls are matched by position, with both message and label equal. The same controls
        // in another order are therefore refused.
        if (control->GetMessage() != known->GetMessage() || control->GetFEResourceID() != known->GetFEResourceID()) {
            reason = "control " + std::to_string(c) + " " + QuotedControl(*control) +
                     " is not a control of the game (it has " + QuotedControl(*known) + " there)";
            return false;
        }
        if (control->m_InputMappings.GetCount() != known->m_InputMappings.GetCount()) {
            reason = "control " + QuotedControl(*control) + " has " +
                     std::to_string(control->m_InputMappings.GetCount()) + " bindings where the game has " +
                     std::to_string(known->m_InputMappings.GetCount());
            return false;
        }
        for (uint32_t b = 0; b < control->m_InputMappings.GetCount(); ++b) {
            const InputDetailsContainer* binding = control->m_InputMappings[b];
            const InputDetailsContainer* knownBinding = known->m_InputMappings[b];
            if (binding == nullptr || knownBinding == nullptr) {
                reason = "control " + QuotedControl(*control) + " has a missing binding";
                return false;
            }
            const bool option = IsOptionType(knownBinding->m_Type);
            // An option must keep its exact kind, while a real binding may change freely among the
            // other kinds, for instance from a key to a pad button. An option and a real binding
            // never swap places.
            if (option != IsOptionType(binding->m_Type) || (option && binding->m_Type != knownBinding->m_Type)) {
                reason = "control " + QuotedControl(*control) + " has a binding of the wrong kind";
                return false;
            }
            const std::string problem = BindingProblem(*binding);
            if (!problem.empty()) {
                reason = "control " + QuotedControl(*control) + ": " + problem;
                return false;
            }
        }
    }
    // One binding for two labelled controls of a group would fire both.
    for (uint32_t c = 0; c < count; ++c) {
        const InputEventMappingContainer& control = *mapping.m_InputEventMappings[c];
        // A control without a label takes no part in the search for shared bindings, on either
        // side of a pair.
        if (control.GetFEResourceID().GetText()[0] == '\0')
            continue;
        // Starting at c + 1 visits each pair once, so the permission to share is asked of both
        // controls: either one may grant it.
        for (uint32_t d = c + 1; d < count; ++d) {
            const InputEventMappingContainer& other = *mapping.m_InputEventMappings[d];
            if (other.GetFEResourceID().GetText()[0] == '\0' || other.m_Group != control.m_Group ||
                AllowsDuplicateOf(control, d) || AllowsDuplicateOf(other, c))
                continue;
            // Testing the first binding's kind is enough, because SameBinding demands that the
            // second has the same kind.
            for (uint32_t b = 0; b < control.m_InputMappings.GetCount(); ++b)
                for (uint32_t e = 0; e < other.m_InputMappings.GetCount(); ++e)
                    if (IsInputBinding(control.m_InputMappings[b]) &&
                        SameBinding(*control.m_InputMappings[b], *other.m_InputMappings[e])) {
                        reason = "controls " + QuotedControl(control) + " and " + QuotedControl(other) +
                                 " share one binding";
                        return false;
                    }
        }
    }
    return true;
}

bool ZNKeepValidInputMapping()
{
    const InputMappingDetails* defaults = MappingValue("DefInputMapping");
    if (defaults == nullptr)
        return false; // nothing to check against (a tool's banks)
    const InputMappingDetails* live = MappingValue("InputMapping");
    // This text stays when there is no live record; a failed check replaces it with its own
    // reason.
    std::string why = "the save game holds none";
    if (live != nullptr && ZNCheckInputMapping(*live, *defaults, &why))
        return true;
    // The reason can quote labels and messages from the save game, so the echoed length is capped.
    ZefReportErrorF("The saved key bindings cannot be used (%.*s); the default bindings are used\n", kZefReportEchoMax,
                    why.c_str());
    // Without a live record there is nothing to copy into, so the copy is not tried and the second
    // error is reported at once.
    if (live == nullptr || !CopyDefaultMapping(*defaults))
        ZefReportError("The default key bindings could not be copied; the controls have no bindings\n");
    return false;
}
