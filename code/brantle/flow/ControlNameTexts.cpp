// The texts that name the player's controls: every labelled control's text value holds the name
// of its first binding ("Space", "Left mouse button"), and the help texts join them.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/player/InputMappingDetails.h"
#include "code/brantle/flow/InputConversionService.h"
#include "code/brantle/flow/InputTranslationService.h"

#include <string>

namespace {

std::string ControlNameText(const char* name)
{
    const char* text = nullptr;
    (void)ZNGetDataString(name, &text); // a missing value reads as the accessor's missing-value text
    return text != nullptr ? text : "";
}

void CopyControlNameText(const char* to, const char* from)
{
    (void)ZNSetDataString(to, ControlNameText(from).c_str()); // a text the banks lack is no value to write
}

// The option controls show their value, not a binding's name; the controller pages write it.
bool IsOptionBinding(uint32_t type)
{
    return (type >= kIM_MouseSensitivity && type <= kIM_Other) || type == kIM_InvertYFP;
}

} // namespace

void InputTranslationService::PublishControlNames()
{
    XContainer* record = nullptr;
    if (ZefSucceeded(ZNGetDataContainer("InputMapping", &record)) && record != nullptr &&
        record->GetClass() != nullptr && record->GetClass()->IsDerivedFrom(&InputMappingDetails::sClass)) {
        const auto* mapping = static_cast<const InputMappingDetails*>(record);
        for (uint32_t c = 0; c < mapping->m_InputEventMappings.GetCount(); ++c) {
            const InputEventMappingContainer* control = mapping->m_InputEventMappings[c];
            if (control == nullptr || control->GetFEResourceID().GetText()[0] == '\0' ||
                control->m_InputMappings.GetCount() == 0 || control->m_InputMappings[0] == nullptr)
                continue;
            const InputDetailsContainer& binding = *control->m_InputMappings[0];
            if (IsOptionBinding(binding.m_Type))
                continue;
            std::string name;
            InputConversionService::GetBindingName(binding, &name);
            (void)ZNSetDataString(control->GetFEResourceID().GetText(), name.c_str()); // as above
        }
    }
    const std::string movement = ControlNameText("FETXT.Control.Forwards") + ", " +
                                 ControlNameText("FETXT.Control.Backwards") + ", " +
                                 ControlNameText("FETXT.Control.Left") + ", " + ControlNameText("FETXT.Control.Right");
    (void)ZNSetDataString("Button.Movement", movement.c_str());
    CopyControlNameText("Button.Camera", "FETXT.Mouse");
    CopyControlNameText("Button.Aim", "FETXT.Mouse");
    CopyControlNameText("FETXT.Control.FuseUp", "FETXT.Control.Fuse");
    CopyControlNameText("FETXT.Control.Ninja.Lengthen", "FETXT.Control.Forwards");
    CopyControlNameText("FETXT.Control.Ninja.Shorten", "FETXT.Control.Backwards");
    CopyControlNameText("FETXT.Control.Ninja.Forwards", "FETXT.Control.Right");
    CopyControlNameText("FETXT.Control.Ninja.Backwards", "FETXT.Control.Left");
}
