/*
 * Implements the level record and tests its script, data bank and landscape paths together,
 * failing if one leaves the data folders.
 */
#include "code/brantle/data/setup/LevelDetails.h"

#include "engine/runtime/io/XFileStorage.h"

ZN_IMPLEMENT_RECORD_ENUM(LevelTypeEnum, ZN_LEVEL_TYPES)
ZN_IMPLEMENT_RECORD(LevelDetails, XContainer, ZN_LEVEL_DETAILS_FIELDS)

bool LevelDetails::HasContainedFileNames() const
{
    return ZefIsContainedPath(m_ScriptName.GetText()) && ZefIsContainedPath(m_DataBank.GetText()) &&
           ZefIsContainedPath(m_LandFile.GetText());
}
