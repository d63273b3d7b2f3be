// libFuzzer target: the check of the key bindings a save game holds ("InputMapping") against the
// game's defaults. The first byte chooses the input's form: odd, the rest is an object file read
// as the save's record is (any class, any graph); even, the rest edits a copy of the defaults, four
// bytes an edit (control, binding, what, value), as a hand-edited or foreign save would. Whatever
// the record holds, the check answers with a reason or passes it; the defaults always pass.
#include "code/brantle/data/player/InputMappingDetails.h"
#include "code/brantle/flow/InputMappingCheck.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/fuzz/FuzzInput.h"
#include "tools/databanks/InputMappingValues.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

ZefPtr<InputMappingDetails> DefaultMapping()
{
    ZefPtr<InputMappingDetails> mapping(
        static_cast<InputMappingDetails*>(InputMappingDetails::sClass.CreateInstance()));
    FillPlayerInputMapping(mapping.Get());
    return mapping;
}

// One edit of a copy of the defaults: what = 0..7 changes a binding's type, key or axis, a
// control's group, message or label, drops a binding or repeats a control.
void Edit(InputMappingDetails* mapping, const uint8_t* e)
{
    const uint32_t controls = mapping->m_InputEventMappings.GetCount();
    if (controls == 0)
        return;
    InputEventMappingContainer* control = mapping->m_InputEventMappings[e[0] % controls];
    const uint32_t bindings = control->m_InputMappings.GetCount();
    InputDetailsContainer* binding = bindings != 0 ? control->m_InputMappings[e[1] % bindings] : nullptr;
    const uint32_t value = uint32_t(e[3]) | uint32_t(e[1]) << 8;
    switch (e[2] % 8) {
    case 0:
        if (binding != nullptr)
            binding->m_Type = InputMappingTypeEnum(e[3] % 8);
        break;
    case 1:
        if (binding != nullptr)
            binding->m_Key = e[3] == 0xFF ? 0xFFFFFFFFu : value;
        break;
    case 2:
        if (binding != nullptr)
            binding->m_JoystickAxis = value;
        break;
    case 3:
        control->m_Group = e[3];
        break;
    case 4:
        control->m_Message = mapping->m_InputEventMappings[e[3] % controls]->m_Message;
        break;
    case 5:
        control->m_FEResourceID = e[3] % 2 ? "" : mapping->m_InputEventMappings[e[3] % controls]->m_FEResourceID;
        break;
    case 6:
        if (bindings != 0)
            (void)control->m_InputMappings.Remove(e[1] % bindings);
        break;
    case 7:
        (void)mapping->m_InputEventMappings.Append(control);
        break;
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
    if (size == 0 || size > 1u << 16)
        return 0;
    const ZefPtr<InputMappingDetails> defaults = DefaultMapping();
    std::string why;
    if ((data[0] & 1) != 0) {
        ZefPtr<XMemoryStream> memory = FuzzInputStream(data + 1, size - 1);
        ZefPtr<XBinaryObjectIn> reader(XBinaryObjectIn::Create());
        (void)reader->SetStream(memory.Get());
        ZefObjectBase* root = nullptr;
        // As a load of the save's values has it: a graph that holds itself in a cycle is refused.
        if (ZefFailed(reader->ReadReference(&root, nullptr)) || ZefFailed(ZefRefuseObjectCycle(&root, "fuzz")) ||
            root == nullptr)
            return 0;
        ZefPtr<ZefObjectBase> held;
        held.Attach(root);
        if (root->GetClass()->IsDerivedFrom(&InputMappingDetails::sClass))
            (void)ZNCheckInputMapping(*static_cast<InputMappingDetails*>(root), *defaults, &why);
        return 0;
    }
    const ZefPtr<InputMappingDetails> mapping = DefaultMapping();
    for (size_t at = 1; at + 4 <= size; at += 4)
        Edit(mapping.Get(), data + at);
    if (!ZNCheckInputMapping(*mapping, *defaults, &why) && why.empty())
        std::abort(); // a refusal always names its reason
    if (!ZNCheckInputMapping(*defaults, *defaults, &why))
        std::abort();
    return 0;
}
