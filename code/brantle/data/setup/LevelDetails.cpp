#include "code/brantle/data/setup/LevelDetails.h"

#include "engine/runtime/io/XFileStorage.h"

ZN_IMPLEMENT_RECORD_ENUM(LevelTypeEnum, ZN_LEVEL_TYPES)
ZN_IMPLEMENT_RECORD(LevelDetails, XContainer, "{C4A116AE-350A-4F59-A6B5-24501BD5A38B}", ZN_LEVEL_DETAILS_FIELDS)

bool LevelDetails::HasContainedFileNames() const
{
    return ZefIsContainedPath(m_ScriptName.GetText()) && ZefIsContainedPath(m_DataBank.GetText()) &&
           ZefIsContainedPath(m_LandFile.GetText());
}
