// libFuzzer target: arbitrary bytes as what menu data and language banks hand the front end: menu
// names with animation digits, "name^value" pairs written into data values of every kind, set-up
// command names, and display templates filled with texts and numbers. Nothing is written that the
// text does not fit, no template reaches printf unchecked, and the sanitizers catch the rest.
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/flow/FrontEndText.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/object/ZefCore.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void FrontEndTextFuzzValues()
{
    FuzzStartQuietly();
    XDataResourceManager* data = ZefGetDataResourceManager();
    if (data == nullptr)
        std::abort(); // no values to write into
    (void)data->AddResource(XString("F.Int"), int32_t(0), 0, 0);
    (void)data->AddResource(XString("F.Uint"), uint32_t(0), 0, 0);
    (void)data->AddResource(XString("F.Float"), 0.0f, 0, 0);
    (void)data->AddResource(XString("F.Text"), "", 0, 0);
    const float vector[3] = {0.0f, 0.0f, 0.0f};
    (void)data->AddResource(XString("F.Vector"), &vector[0], 0, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (FrontEndTextFuzzValues(), true);
    (void)ready;
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    int32_t selector = 0;
    (void)ZNFE_SplitMenuSelector(text.c_str(), &selector);
    std::string first;
    std::string second;
    if (ZNSplitTwoTexts(text.c_str(), &first, &second)) {
        static const char* const kNames[] = {"F.Int", "F.Uint", "F.Float", "F.Text", "F.Vector"};
        (void)ZNFE_SetDataFromText(kNames[mode % 5], second.c_str()); // refusals are the normal case
        (void)ZNFE_SetDataFromText(first.c_str(), second.c_str());
    }
    const ZNTemplateArg args[3] = {ZNTemplateArg{"Text", 0},
                                   ZNTemplateArg{nullptr, int32_t(uint32_t(mode) * 16777619u)},
                                   ZNTemplateArg{text.c_str(), 0}};
    char out[96];
    (void)ZNFillTextTemplate(out, 1 + mode % sizeof(out), text.c_str(), args, mode % 4);
    (void)ZNFormatRecordText(text.c_str(), uint32_t(mode) * 2654435761u);
    (void)ZNEqualsNoCase(text.c_str(), "QuickStartHvHvHvH");
    return 0;
}
