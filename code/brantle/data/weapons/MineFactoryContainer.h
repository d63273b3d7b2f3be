#pragma once
// MineFactoryContainer: the set-up of the mine factory world object ("kMineFactoryData"): how
// many mines it keeps on the landscape, how many prompts it waits, the velocity it gives a
// mine, and the explosion when the factory itself blows up.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_MINE_FACTORY_FIELDS(FIELD, ARRAY)                                                                           \
    FIELD(0, NumMineActivation, uint8_t, 0, 0)                                                                         \
    FIELD(1, NumTurnsInactive, uint8_t, 0, 0)                                                                          \
    FIELD(2, MineVelocityX, float, 0.0f, 0.0f)                                                                         \
    FIELD(3, MineVelocityY, float, 0.0f, 0.0f)                                                                         \
    FIELD(4, MineVelocityZ, float, 0.0f, 0.0f)                                                                         \
    FIELD(5, DamageMagnitude, float, 0.0f, 0.0f)                                                                       \
    FIELD(6, ImpulseMagnitude, float, 0.0f, 0.0f)                                                                      \
    FIELD(7, GribDamageRadius, float, 0.0f, 0.0f)                                                                      \
    FIELD(8, LandDamageRadius, float, 0.0f, 0.0f)                                                                      \
    FIELD(9, ImpulseRadius, float, 0.0f, 0.0f)

class MineFactoryContainer : public XContainer
{
    ZN_DECLARE_RECORD(MineFactoryContainer, XContainer, "{9EB665F1-5DD4-4B2D-82FF-16A36732F208}",
                      ZN_MINE_FACTORY_FIELDS)
};
