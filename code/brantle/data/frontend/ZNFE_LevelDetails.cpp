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
