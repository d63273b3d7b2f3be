#pragma once
// DetailEntityStore: a decoration of a stored land frame (a tree, a light, a spawn volume, a
// statue stand-in, ...), as a level file holds it. Keywords in its Name give it its role; the
// live decoration built from it is a LandDetail.
#include "code/brantle/data/records/GameRecord.h"
#include "engine/scene/graph/XNode.h"

#define ZN_DETAIL_ENTITY_STORE_FIELDS(FIELD, ARRAY)                                                                    \
    FIELD(0, Name, XString, "", "")                                                                                    \
    FIELD(1, ResourceName, XString, "", "")                                                                            \
    FIELD(2, Position, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                             \
    FIELD(3, Orientation, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                          \
    FIELD(4, VoxelPos, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                             \
    FIELD(5, Scale, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))

class DetailEntityStore : public XNode
{
    ZN_DECLARE_RECORD(DetailEntityStore, XNode, "{21651468-1532-4D6B-ADC6-3AFF7901F81D}", ZN_DETAIL_ENTITY_STORE_FIELDS)
};
