#pragma once
// FlagDataContainer: a team flag ("Flag.UK" and the like): its caption's text resource and its TGA
// image.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_FLAG_DATA_CONTAINER_FIELDS(FIELD, ARRAY)                                                                    \
    FIELD(0, TextResource, XString, "", "")                                                                            \
    FIELD(1, TargaName, XString, "", "")

class FlagDataContainer : public XContainer
{
    ZN_DECLARE_RECORD(FlagDataContainer, XContainer, "{E773A429-E48A-4BA4-8671-FF87A3B25802}",
                      ZN_FLAG_DATA_CONTAINER_FIELDS)
};
