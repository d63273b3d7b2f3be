#pragma once
// The player's choice of window size and full screen, made in the sound and video menu and kept
// in the save game ("SAVE.ScreenW", "SAVE.ScreenH": 0 while nothing was chosen; "SAVE.FullScreen").
// At start the saved choice replaces what Default.cfg gave, but never what the user's own
// switches gave (/W, /H, /FS, /WIN); the display reopens with it after the save game loads.
#include <cstdint>

class Zef3dAppBase;

struct ZNDisplayChoice
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    bool FullScreen = false;
    bool operator==(const ZNDisplayChoice&) const = default;
};

// The window sizes the menu steps through, smallest first.
struct ZNDisplaySize
{
    uint32_t Width;
    uint32_t Height;
};
inline constexpr ZNDisplaySize kZNDisplaySizes[] = {{640, 480},   {800, 600},  {1024, 768},  {1280, 720},
                                                    {1280, 1024}, {1600, 900}, {1600, 1200}, {1920, 1080}};

// The menu's next size after width x height: the next larger of the list (by area, then
// width), the first after the last.
ZNDisplaySize ZNNextDisplaySize(uint32_t width, uint32_t height);

// The saved choice; false (choice untouched) when none was made or the save's values are no
// display size (outside 1 to kMaxDisplaySize: a hand-edited save is outside input).
bool ZNReadDisplayChoice(ZNDisplayChoice* choice);
// Writes the choice into the save game's values (the save game is written by its own verb).
void ZNWriteDisplayChoice(const ZNDisplayChoice& choice);
// The running program's display as it stands (its requested size and mode); all 0 without one.
ZNDisplayChoice ZNCurrentDisplay(const Zef3dAppBase* app);
// Asks the program for the display of the choice; false when there is no program or the
// choice is no display size.
bool ZNRequestDisplay(Zef3dAppBase* app, const ZNDisplayChoice& choice);
// After the save game loads: the saved choice for each part the user's switches left open,
// asked for only when it differs from the display as it is. True when a change was asked for.
bool ZNApplySavedDisplayChoice(Zef3dAppBase* app);
