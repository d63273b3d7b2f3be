#pragma once
// ZNFE_GradientColours: the front end's text colour styles, each naming the top and bottom
// colours of a text's gradient (the front end supplies the colours). Shared by the front-end
// item descriptors and the team text styles of the data access; kGC_LAST_Dont_Use ends the list.
#include "code/brantle/data/records/GameRecord.h"

// clang-format off
#define ZNFE_GRADIENT_COLOURS(VALUE) \
    VALUE(kGC_Invalid)               \
    VALUE(kGC_Blank)                 \
    VALUE(kGC_Solid_White)           \
    VALUE(kGC_Solid_Black)           \
    VALUE(kGC_Solid_Team_Blue)       \
    VALUE(kGC_Solid_Team_Red)        \
    VALUE(kGC_Solid_Team_Green)      \
    VALUE(kGC_Solid_Team_Yellow)     \
    VALUE(kGC_Header_Orange)         \
    VALUE(kGC_SubHeader_Blue)        \
    VALUE(kGC_TextBox_Yellow)        \
    VALUE(kGC_List_Lable_Blue)       \
    VALUE(kGC_List_Data_Orange)      \
    VALUE(kGC_Button_Yellow)         \
    VALUE(kGC_Gribpot_Orange)        \
    VALUE(kGC_Team_Red)              \
    VALUE(kGC_Team_Blue)             \
    VALUE(kGC_Team_Green)            \
    VALUE(kGC_Team_Yellow)           \
    VALUE(kGC_Disabled_Grey)         \
    VALUE(kGC_Disabled_Grey_Light)   \
    VALUE(kGC_PressFire_Turquoise)   \
    VALUE(kGC_TextEdit_Turquoise)    \
    VALUE(kGC_Book_Brown)            \
    VALUE(kGC_PopUp_Red)             \
    VALUE(kGC_PopUp_Blue)            \
    VALUE(kGC_PopUp_Brown)           \
    VALUE(kGC_PopUp_LightBrown)      \
    VALUE(kGC_PopUp_Green)           \
    VALUE(kGC_ScrollText)            \
    VALUE(kGC_TextBox_Green)         \
    VALUE(kGC_ERROR_RED)             \
    VALUE(kGC_List_Lable_Cluster)    \
    VALUE(kGC_ControllerUndefined)   \
    VALUE(kGC_LAST_Dont_Use)
// clang-format on
ZN_DECLARE_RECORD_ENUM(ZNFE_GradientColours, ZNFE_GRADIENT_COLOURS)
