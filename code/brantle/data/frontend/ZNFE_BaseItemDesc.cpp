/*
 * Implements the shared descriptor records and enumerations from the header's macros, and maps
 * animation and audio values to names through two tables indexed by enumerator.
 */
#include "code/brantle/data/frontend/ZNFE_BaseItemDesc.h"

ZN_IMPLEMENT_RECORD_ENUM(ZNFE_ControlAnimsEnum, ZNFE_CONTROL_ANIMS)
ZN_IMPLEMENT_RECORD_ENUM(ZNFE_ControlAudioEnum, ZNFE_CONTROL_AUDIO)
ZN_IMPLEMENT_RECORD_ENUM(ZNFE_BorderTypeEnum, ZNFE_BORDER_TYPES)
ZN_IMPLEMENT_RECORD_ENUM(ZNFE_BackgroundColours, ZNFE_BACKGROUND_COLOURS)
ZN_IMPLEMENT_RECORD_ENUM(ZNFE_TextAnimationEnum, ZNFE_TEXT_ANIMATIONS)
ZN_IMPLEMENT_RECORD_ENUM(ZNFE_PositionalEnum, ZNFE_POSITIONS)
ZN_IMPLEMENT_RECORD_ENUM(EdgeJustificationEnum, ZNFE_EDGE_JUSTIFICATIONS)
ZN_IMPLEMENT_RECORD(ZNFE_BaseItemDesc, XContainer, ZNFE_BASE_ITEM_DESC_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_BaseGfxItemDesc, ZNFE_BaseItemDesc, ZNFE_BASE_GFX_ITEM_DESC_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_BaseInputItemDesc, ZNFE_BaseGfxItemDesc, ZNFE_BASE_INPUT_ITEM_DESC_FIELDS)

namespace {

// Order must follow ZNFE_CONTROL_ANIMS, since the value is the index: kANIM_Wide_Highlight is 26
// and gives "highlight2".
const char* const kAnimClips[] = {
    "",           "click",        "click_error",       "highlight",  "in_bigbounce",       "in_flipy",
    "in_next",    "in_prev",      "in_scalehitxy",     "in_scaley",  "in_slidex",          "in_speech",
    "in_springx", "in_springxy",  "in_titleunderline", "in_tooltip", "out_next",           "out_prev",
    "out_scalex", "out_scalexy",  "out_scaley",        "out_speech", "out_titleunderline", "out_tooltip",
    "reset",      "title_scroll", "highlight2",        "in_chat",    "out_chat",           "",
};
// Catches a missing or extra entry, but not two entries swapped.
static_assert(sizeof(kAnimClips) / sizeof(kAnimClips[0]) == kANIM_LAST + 1);

// Order must follow ZNFE_CONTROL_AUDIO. Names may differ from the enumerators or repeat:
// kAUDIO_Error gives "A.Error", and kAUDIO_Typewriter (30) and kAUDIO_Typewriter_Delete (40) share
// "Typewriter".
const char* const kAudioSounds[] = {
    "",
    "Cancel",
    "Click",
    "Click2",
    "Click3",
    "A.Error",
    "Grenade",
    "Highlight",
    "In_Bigbounce",
    "In_Book",
    "In_Controller",
    "In_CrateDice",
    "In_Custom",
    "In_Net",
    "In_Next",
    "In_Prev",
    "In_Scalehitxy",
    "In_ScaleY",
    "In_SlideX",
    "In_SoundVid",
    "In_Speech",
    "In_SpringX",
    "In_WeaponFactory",
    "In_GribPot",
    "Out_Book",
    "Out_Next",
    "Out_Prev",
    "Out_Scale",
    "Out_Scalexy",
    "Out_ScaleY",
    "Typewriter",
    "Gribpot_button",
    "Gribpot_handle_pull",
    "Gribpot_intro",
    "Gribpot_nudge",
    "Gribpot_outro",
    "Gribpot_spin_loop",
    "Gribpot_spin_start",
    "Gribpot_spin_stop",
    "PageTurn",
    "Typewriter",
    "",
};
static_assert(sizeof(kAudioSounds) / sizeof(kAudioSounds[0]) == kAUDIO_LAST + 1);

} // namespace

// The result is a static string and never null, so callers test for an empty one. A negative
// number converted to uint32_t becomes large and also gives the empty string.
const char* ZNFE_ControlAnimClip(uint32_t anim)
{
    return anim < kANIM_LAST ? kAnimClips[anim] : "";
}

const char* ZNFE_ControlAudioSound(uint32_t audio)
{
    return audio < kAUDIO_LAST ? kAudioSounds[audio] : "";
}
