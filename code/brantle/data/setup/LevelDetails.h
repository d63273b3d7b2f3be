#pragma once
// LevelDetails: the description of one level (name, script, data bank, theme, landscape file,
// time of day, particles, kind, briefing, picture, number, lock and the computer players'
// path-node settings). The front end's level lists use ZNFE_LevelDetails instead; both exist.
// The file names it holds come from banks and peers: loaders take them only inside the mounted
// data folders (HasContainedFileNames).
#include "code/brantle/data/records/GameRecord.h"

// kLast ends the list.
#define ZN_LEVEL_TYPES(VALUE)                                                                                          \
    VALUE(kCampagne)                                                                                                   \
    VALUE(kRandom) VALUE(kCustom) VALUE(kTutorial) VALUE(kChallenge) VALUE(kMultiplayer) VALUE(kAttract) VALUE(kLast)
ZN_DECLARE_RECORD_ENUM(LevelTypeEnum, ZN_LEVEL_TYPES)

#define ZN_LEVEL_DETAILS_FIELDS(FIELD, ARRAY)                                                                          \
    FIELD(0, LevelName, XString, "", "")                                                                               \
    FIELD(1, ScriptName, XString, "", "")                                                                              \
    FIELD(2, DataBank, XString, "", "")                                                                                \
    FIELD(3, Theme, XString, "", "")                                                                                   \
    FIELD(4, CustomTheme, XString, "", "")                                                                             \
    FIELD(5, LandFile, XString, "", "")                                                                                \
    FIELD(6, TimeOfDay, XString, "", "")                                                                               \
    FIELD(7, Particles, XString, "", "")                                                                               \
    FIELD(8, LevelType, LevelTypeEnum, kCampagne, kCampagne)                                                           \
    FIELD(9, Brief, XString, "", "")                                                                                   \
    FIELD(10, Image, XString, "", "")                                                                                  \
    FIELD(11, LevelNumber, uint32_t, 0, 0)                                                                             \
    FIELD(12, Lock, XString, "", "")                                                                                   \
    FIELD(13, LongestWins, bool, true, true)                                                                           \
    FIELD(14, AIPathNodeStartYOffset, float, 0.0f, 0.0f)                                                               \
    FIELD(15, AIPathNodeCollisionStep, float, 20.0f, 20.0f)

class LevelDetails : public XContainer
{
    ZN_DECLARE_RECORD(LevelDetails, XContainer, "{C4A116AE-350A-4F59-A6B5-24501BD5A38B}", ZN_LEVEL_DETAILS_FIELDS)
public:
    // False when the script, data bank or landscape file would leave the data folders
    // (an absolute path, a drive prefix or a ".." part).
    bool HasContainedFileNames() const;
};
