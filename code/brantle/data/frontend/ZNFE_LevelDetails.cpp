#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"

#include "engine/runtime/io/XFileStorage.h"

ZN_IMPLEMENT_RECORD_ENUM(ZNFE_LevelTypeEnum, ZNFE_LEVEL_TYPES)
ZN_IMPLEMENT_RECORD_ENUM(ZNFE_LevelThemeTypeEnum, ZNFE_LEVEL_THEME_TYPES)
ZN_IMPLEMENT_RECORD_ENUM(ZNFE_LevelPreviewEnum, ZNFE_LEVEL_PREVIEWS)
ZN_IMPLEMENT_RECORD(ZNFE_LevelDetails, XContainer, ZNFE_LEVEL_DETAILS_FIELDS)

bool ZNFE_LevelDetails::HasContainedFileNames() const
{
    return ZefIsContainedPath(m_Level_ScriptName.GetText()) && ZefIsContainedPath(m_Level_FileName.GetText());
}

bool ZNFE_LevelDetails::BuildsStatueLand() const
{
    // The level type is asked too: the demonstration levels are random lands of a theme that show
    // no picture either.
    return m_Level_Type == kLT_MultiplayerDefend && m_Theme_Type != kTT_PreSelectedTheme &&
           m_Preview_Type == kPT_ImagePreview;
}
