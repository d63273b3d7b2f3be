#pragma once
// SoundBankData: one entry of the list of speech banks that the front end offers (its
// identifier, shown name, content lock and whether it depends on the language);
// SoundBankColective: the list ("FE.SoundBankStore").
#include "code/brantle/data/records/GameRecord.h"

#define ZN_SOUND_BANK_DATA_FIELDS(FIELD, ARRAY)                                                                        \
    FIELD(0, NameID, XString, "", "")                                                                                  \
    FIELD(1, RealName, XString, "", "")                                                                                \
    FIELD(2, Lock, XString, "", "")                                                                                    \
    FIELD(3, LanguageBank, bool, false, false)

class SoundBankData : public XContainer
{
    ZN_DECLARE_RECORD(SoundBankData, XContainer, "{8B0C11FE-D7C9-4DB2-8B4A-1600E8FC0C3F}", ZN_SOUND_BANK_DATA_FIELDS)
};

// The class name is spelled "Colective".
#define ZN_SOUND_BANK_COLECTIVE_FIELDS(FIELD, ARRAY) ARRAY(0, SoundBanks, SoundBankData*)

class SoundBankColective : public XContainer
{
    ZN_DECLARE_RECORD(SoundBankColective, XContainer, "{5417323D-AC30-44F1-ACC2-B5C4606B39AD}",
                      ZN_SOUND_BANK_COLECTIVE_FIELDS)
};
