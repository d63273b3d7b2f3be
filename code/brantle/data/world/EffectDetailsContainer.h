/*
 * Declares a record whose one field, numbered 0, is an array of strings, so it can hold several
 * names.
 */
#pragma once
// EffectDetailsContainer: a list of effect names.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_EFFECT_DETAILS_CONTAINER_FIELDS(FIELD, ARRAY) ARRAY(0, EffectNames, XString)

class EffectDetailsContainer : public XContainer
{
    ZN_DECLARE_RECORD(EffectDetailsContainer, XContainer, "{885658BF-DBAB-49AC-B9B3-008FCF5E5694}",
                      ZN_EFFECT_DETAILS_CONTAINER_FIELDS)
};
