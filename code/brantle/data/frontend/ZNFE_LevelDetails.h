#pragma once
// ZNFE_LevelDetails: one entry of the front end's level lists (story missions, tutorials,
// challenges, multiplayer and network levels): the texts and image the menus show and the
// script and file the game loads. The match's own LevelDetails record is another class.
#include "code/brantle/data/records/GameRecord.h"

// kLT_Last ends the list.
// clang-format off
#define ZNFE_LEVEL_TYPES(VALUE)       \
    VALUE(kLT_Multiplayer)            \
    VALUE(kLT_MultiplayerDestruction) \
    VALUE(kLT_MultiplayerDefend)      \
    VALUE(kLT_MultiplayerSurvivor)    \
    VALUE(kLT_Story)                  \
    VALUE(kLT_Random)                 \
    VALUE(kLT_Tutorial)               \
    VALUE(kLT_Challenge_Endurance)    \
    VALUE(kLT_Challenge_Quickest)     \
    VALUE(kLT_Deathmatch)             \
    VALUE(kLT_ChallengeRESERVED)      \
    VALUE(kLT_MultiplayerFort)        \
    VALUE(kLT_Network)                \
    VALUE(kLT_NetworkDemo)            \
    VALUE(kLT_ERROR)                  \
    VALUE(kLT_Last)
// clang-format on
ZN_DECLARE_RECORD_ENUM(ZNFE_LevelTypeEnum, ZNFE_LEVEL_TYPES)

// clang-format off
#define ZNFE_LEVEL_THEME_TYPES(VALUE) \
    VALUE(kTT_Ababian)                \
    VALUE(kTT_Wildwest)               \
    VALUE(kTT_Camelot)                \
    VALUE(kTT_Prehistoric)            \
    VALUE(kTT_Building)               \
    VALUE(kTT_PreSelectedTheme)       \
    VALUE(kTT_Last_Do_Not_Select)
// clang-format on
ZN_DECLARE_RECORD_ENUM(ZNFE_LevelThemeTypeEnum, ZNFE_LEVEL_THEME_TYPES)

#define ZNFE_LEVEL_PREVIEWS(VALUE) VALUE(kPT_ImagePreview) VALUE(kPT_GeneratePreview) VALUE(kPT_Last_Do_Not_Select)
ZN_DECLARE_RECORD_ENUM(ZNFE_LevelPreviewEnum, ZNFE_LEVEL_PREVIEWS)

#define ZNFE_LEVEL_DETAILS_FIELDS(FIELD, ARRAY)                                                                        \
    FIELD(0, Frontend_Name, XString, "", "")                                                                           \
    FIELD(1, Frontend_Briefing, XString, "", "")                                                                       \
    FIELD(2, Frontend_Image, XString, "", "")                                                                          \
    FIELD(3, Level_ScriptName, XString, "", "")                                                                        \
    FIELD(4, Level_FileName, XString, "", "")                                                                          \
    FIELD(5, Objectives, XString, "", "")                                                                              \
    FIELD(6, Level_Number, uint32_t, 0, 0)                                                                             \
    FIELD(7, Level_Type, ZNFE_LevelTypeEnum, kLT_Multiplayer, kLT_Multiplayer)                                         \
    FIELD(8, Lock, XString, "", "")                                                                                    \
    FIELD(9, Theme_Type, ZNFE_LevelThemeTypeEnum, kTT_PreSelectedTheme, kTT_PreSelectedTheme)                          \
    FIELD(10, Preview_Type, ZNFE_LevelPreviewEnum, kPT_ImagePreview, kPT_ImagePreview)                                 \
    FIELD(11, BonusTime, uint32_t, 600, 600)

class ZNFE_LevelDetails : public XContainer
{
    ZN_DECLARE_RECORD(ZNFE_LevelDetails, XContainer, "{3230B3A2-DA5A-4284-95C6-061B42A1D795}",
                      ZNFE_LEVEL_DETAILS_FIELDS)
public:
    // False when the level's script or file would leave the data folders (an absolute path, a
    // drive prefix or a ".." part): names from banks and peers are taken only inside them.
    bool HasContainedFileNames() const;
    // A statue-defence level of a fixed theme, shown by a picture rather than a generated preview,
    // is played on a statue-defence landscape assembled for the allied groups of the match.
    bool BuildsStatueLand() const;
};
