// The video options of the set-up service: the window size and full screen of the sound and
// video menu. A change shows at once (the display reopens after the frame) and is written into
// the save game's values, so the menu's accept keeps it across restarts and its back undoes it.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/DisplayChoice.h"
#include "code/brantle/frontend/ZNFE_DataSetupService.h"
#include "engine/kernel/app/Zef3dAppBase.h"

#include <string>

namespace {

std::string VideoOptionText(const char* name)
{
    const char* text = nullptr;
    (void)ZNGetDataString(name, &text); // a failure leaves the missing text
    return text != nullptr ? text : "";
}

void ShowVideoOptions(const ZNDisplayChoice& display)
{
    const std::string size = std::to_string(display.Width) + " x " + std::to_string(display.Height);
    (void)ZNSetDataString("ZND.Video.Size", size.c_str());
    (void)ZNSetDataString("ZND.Video.FullScreen",
                          VideoOptionText(display.FullScreen ? "FETXT.On" : "FETXT.Off").c_str());
}

// Asks for the display and keeps it as the player's choice.
void ChooseDisplay(const ZNDisplayChoice& choice)
{
    if (!ZNRequestDisplay(ZefGetApp(), choice))
        return; // no program to show it (a test without one), or no display size
    ZNWriteDisplayChoice(choice);
    ShowVideoOptions(choice);
}

} // namespace

void ZNFE_DataSetupService::VideoOptions(const char* verb)
{
    const std::string p2 = verb != nullptr ? verb : "";
    if (p2.empty())
        return;
    Zef3dAppBase* app = ZefGetApp();
    const ZNDisplayChoice now = ZNCurrentDisplay(app);
    if (p2 == "Display") {
        ShowVideoOptions(now);
    } else if (p2 == "Store") {
        s_StoredDisplay = now;
        s_StoredChoice = ZNDisplayChoice{};
        (void)ZNReadDisplayChoice(&s_StoredChoice); // none made: stays empty
    } else if (p2 == "Size") {
        const ZNDisplaySize next = ZNNextDisplaySize(now.Width, now.Height);
        ChooseDisplay({next.Width, next.Height, now.FullScreen});
    } else if (p2 == "FullScreen") {
        ChooseDisplay({now.Width, now.Height, !now.FullScreen});
    } else if (p2 == "Revert") {
        const bool stored = s_StoredDisplay.Width != 0;
        if (stored && !(s_StoredDisplay == now))
            (void)ZNRequestDisplay(app, s_StoredDisplay); // as it was when the menu opened
        ZNWriteDisplayChoice(s_StoredChoice);
        ShowVideoOptions(stored ? s_StoredDisplay : now);
    }
}
