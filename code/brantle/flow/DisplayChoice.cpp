/*
 * Carries the display size and full-screen choice between the SAVE values and the running app. At
 * a restore the saved choice is read and checked, gives way to whatever the user's own switches
 * set, and is requested only if it differs from the current display. A separate helper steps
 * through the table of sizes.
 */
#include "code/brantle/flow/DisplayChoice.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"

namespace {

bool IsDisplaySize(uint32_t width, uint32_t height)
{
    return width >= 1 && width <= kMaxDisplaySize && height >= 1 && height <= kMaxDisplaySize;
}

uint64_t Area(uint32_t width, uint32_t height)
{
    // Widened before multiplying: 70000 by 70000 is 4,900,000,000, more than 32 bits hold.
    return uint64_t(width) * height;
}

} // namespace

ZNDisplaySize ZNNextDisplaySize(uint32_t width, uint32_t height)
{
    for (const ZNDisplaySize& size : kZNDisplaySizes) {
        const uint64_t area = Area(size.Width, size.Height);
        const uint64_t now = Area(width, height);
        // Takes the first entry that is larger by area, then by width, so the table must be sorted
        // that way for this to be the next size up. From 1440x1000 an entry of 1600x900 still
        // counts as larger, though both have 1,440,000 pixels. When nothing is larger, the choice
        // wraps to the first entry.
        if (area > now || (area == now && size.Width > width))
            return size;
    }
    return kZNDisplaySizes[0];
}

bool ZNReadDisplayChoice(ZNDisplayChoice* choice)
{
    const uint32_t width = ZNDataUintOr("SAVE.ScreenW", 0);
    const uint32_t height = ZNDataUintOr("SAVE.ScreenH", 0);
    if (width == 0 && height == 0)
        return false; // nothing chosen yet
    // A size with one side zero, such as 800x0, passes the test above and is reported here.
    // Whenever the result is false, *choice is left untouched.
    if (!IsDisplaySize(width, height)) {
        ZefReportErrorF("The saved window size %ux%u is no display size; the configured one is used\n", width, height);
        return false;
    }
    choice->Width = width;
    choice->Height = height;
    choice->FullScreen = ZNDataUintOr("SAVE.FullScreen", 0) != 0;
    return true;
}

void ZNWriteDisplayChoice(const ZNDisplayChoice& choice)
{
    // A save game without the values keeps none (an older bank); the display still changes.
    (void)ZNSetDataInt("SAVE.ScreenW", int32_t(choice.Width));
    (void)ZNSetDataInt("SAVE.ScreenH", int32_t(choice.Height));
    (void)ZNSetDataInt("SAVE.FullScreen", choice.FullScreen ? 1 : 0);
}

ZNDisplayChoice ZNCurrentDisplay(const Zef3dAppBase* app)
{
    if (app == nullptr)
        return {};
    return {app->GetWidth(), app->GetHeight(), (app->GetDisplayFlags() & kDisplayFullScreen) != 0};
}

bool ZNRequestDisplay(Zef3dAppBase* app, const ZNDisplayChoice& choice)
{
    if (app == nullptr || !app->RequestDisplayMode(choice.Width, choice.Height, choice.FullScreen))
        return false;
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "The display becomes " << choice.Width << "x" << choice.Height
        << (choice.FullScreen ? " full screen\n" : " windowed\n");
    return true;
}

bool ZNApplySavedDisplayChoice(Zef3dAppBase* app)
{
    ZNDisplayChoice saved;
    if (app == nullptr || !ZNReadDisplayChoice(&saved))
        return false;
    const ZNDisplayChoice now = ZNCurrentDisplay(app);
    ZNDisplayChoice wanted = saved;
    const uint8_t given = app->GetUserDisplaySwitches();
    // A size the user gave in part keeps that part's word: the saved size goes as a whole.
    if (given & (Zef3dAppBase::kUserGaveWidth | Zef3dAppBase::kUserGaveHeight)) {
        wanted.Width = now.Width;
        wanted.Height = now.Height;
    }
    if (given & Zef3dAppBase::kUserGaveScreenMode)
        wanted.FullScreen = now.FullScreen;
    // With 1920x1080 full screen saved, 1280x720 windowed running and only a width given by the
    // user, the request is 1280x720 full screen. An equal result requests nothing and returns
    // false.
    if (wanted == now)
        return false;
    return ZNRequestDisplay(app, wanted);
}
