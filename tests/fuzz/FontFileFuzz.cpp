// libFuzzer target: a font file ("ZN Font.zef" and the like) as a text resource loads it: an
// object file whose root is a graph set holding a multi-page font. Whatever the bytes, the load
// either builds a character table that text can be measured and fitted with, or is refused
// cleanly and keeps nothing; the sanitizers catch anything else.
#include "engine/resources/descriptors/XTextDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/scene/actions/XActionClass.h"
#include "tests/fuzz/FuzzScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
XTextDescriptor* g_Font = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (ZefFailed(ZefRegisterPendingClasses()) || ZefFailed(ZefFileStaticRegistrations()) ||
        ZefFailed(ZefStartActionSystem()))
        std::abort();
    // Broken fonts are the normal case here: keep the reports out of the output.
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    // Kept for the whole run: the font's data folder.
    XFileStorage* storage = XFileStorage::Create(FuzzScratchFolder().c_str());
    if (storage == nullptr)
        std::abort();
    storage->AddRef();
    ZefPublishDefaultStorage(storage);
    XGraphicalResourceManager* grm = ZefGetGraphicalResourceManager();
    if (grm == nullptr)
        std::abort();
    const ZefTextResourceRow row = {"Fuzz.Font", 0, 32, "font.zef", 0x204, 0.1f, -0.1f};
    if (ZefFailed(grm->RegisterTextResources(&row, 1)))
        std::abort();
    g_Font = static_cast<XTextDescriptor*>(static_cast<XBaseResourceDescriptor*>(grm->FindResource("Fuzz.Font")));
    if (g_Font == nullptr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    (void)FuzzWriteScratchFile("font.zef", data, size);
    if (ZefFailed(g_Font->Load())) {
        if (g_Font->IsLoaded() || g_Font->GetTemplateShape() != nullptr)
            std::abort();
        return 0;
    }
    // Text of every kind the game measures: plain, accented, unknown characters, cut UTF-8.
    static const char* const kTexts[] = {"Play", "Gr\303\274\303\237e", "\xe2\x82\xac 100", "\xf0\x9f\x92\xa3", "\xc3",
                                         ""};
    for (const char* text : kTexts) {
        const float width = g_Font->GetTextWidth(text);
        (void)width;
        (void)g_Font->FitText(text, 2.0f, 1.0f);
    }
    for (uint16_t code = 0; code < 300; ++code)
        (void)g_Font->FindCharacter(code);
    (void)g_Font->Unload();
    return 0;
}
