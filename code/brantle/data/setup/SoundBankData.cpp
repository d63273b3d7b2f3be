/*
 * Implements the speech bank entry and its list from their field lists.
 */
#include "code/brantle/data/setup/SoundBankData.h"

ZN_IMPLEMENT_RECORD(SoundBankData, XContainer, ZN_SOUND_BANK_DATA_FIELDS)
ZN_IMPLEMENT_RECORD(SoundBankColective, XContainer, ZN_SOUND_BANK_COLECTIVE_FIELDS)
