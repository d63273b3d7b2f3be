#pragma once
// RawDataSet: a scene node carrying a block of raw bytes.
#include "code/brantle/data/records/GameRecord.h"
#include "engine/scene/graph/XNode.h"

#define ZN_RAW_DATA_SET_FIELDS(FIELD, ARRAY) ARRAY(0, RawData, uint8_t)

class RawDataSet : public XNode
{
    ZN_DECLARE_RECORD(RawDataSet, XNode, "{C249A423-A040-49E4-886D-C74AEB0D1968}", ZN_RAW_DATA_SET_FIELDS)
};
