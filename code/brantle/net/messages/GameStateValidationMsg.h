#pragma once
// The turn-end check of a network game: the machine whose team played builds a
// GameStateValidationMsg from its state (Initialise) and sends it; every other machine, at the same
// logical time, compares it with its own state (ValidateNow). Nothing corrects machines that drift
// apart; a mismatch replays the round, and every difference is written to the logs (the network
// debug log, the Grib field lines to the error log) so a divergence can be traced. The record is
// also the oracle of determinism: ToText gives it as one line that two runs of a match must share.
//
// Checksums, all unsigned 32-bit with wrap-around:
//   vector V(x, y, z) = ((bits(x) ^ 0xCDCDCDCD) + bits(y)) ^ bits(z), bits() the float's pattern;
//   matrix = 0x45454545 + the sum of its sixteen patterns in memory order;
//   inventory = CRC-32 of the inventory's text form (WeaponInventory::ToString), 0 for none.
//
// The active Grib slot is "ActiveGribIndex", or "LastActiveGribIndex" while that is -1; GribIndex
// keeps its low 8 bits, and the comparison uses those 8 bits (so -1 matches -1). A slot outside
// 0 to 15 names no Grib: its per-slot values (inventories) are 0 on both sides. The camera values
// come from the camera manager's current logical camera, and are 0 and "" without one.
#include "code/brantle/net/messages/ClientMsg.h"

#include <string>

class GribDataContainer;
class WeaponInventory;
struct XMatrix4;

enum SourceOfValidation : uint8_t
{
    SOV_UNDEFINED = 0,
    SOV_TIMESYNC = 1,
    SOV_DISABLE_NET_INPUT_MESSAGE = 2,
};

uint32_t ZNVectorChecksum(const XVector3& vector);
uint32_t ZNMatrixChecksum(const XMatrix4& matrix);
uint32_t ZNInventoryChecksum(const WeaponInventory* inventory);

// The checked values of one Grib, carried inside the validation (never sent alone).
#define ZN_GRIB_DATA_CHECKSUMS_FIELDS(FIELD, ARRAY)                                                                    \
    FIELD(0, WeaponFuse, uint8_t, 0, 0)                                                                                \
    FIELD(1, Team, uint8_t, 0, 0)                                                                                      \
    FIELD(2, PoisonRate, uint8_t, 0, 0)                                                                                \
    FIELD(3, PendingPoison, uint8_t, 0, 0)                                                                             \
    FIELD(4, Weapon, uint8_t, 0, 0)                                                                                    \
    FIELD(5, Energy, uint16_t, 0, 0)                                                                                   \
    FIELD(6, DamagePending, int16_t, 0, 0)                                                                             \
    FIELD(7, InitialEnergy, uint16_t, 0, 0)                                                                            \
    FIELD(8, CurrentEnergy, uint16_t, 0, 0)                                                                            \
    FIELD(9, Pos, uint32_t, 0, 0)                                                                                      \
    FIELD(10, Rot, uint32_t, 0, 0)                                                                                     \
    FIELD(11, Vel, uint32_t, 0, 0)                                                                                     \
    FIELD(12, LastColNorm, uint32_t, 0, 0)                                                                             \
    FIELD(13, SlopeAngle, float, 0.0f, 0.0f)                                                                           \
    FIELD(14, WeaponAng, float, 0.0f, 0.0f)                                                                            \
    FIELD(15, AfterTouch, uint32_t, 0, 0)                                                                              \
    FIELD(16, GunWobblePitch, float, 0.0f, 0.0f)                                                                       \
    FIELD(17, GunWobbleYaw, float, 0.0f, 0.0f)

class GribDataChecksums : public XContainer
{
    ZN_DECLARE_RECORD(GribDataChecksums, XContainer, "{d5c095a2-cedd-4870-8c42-8f45bdb4ecf2}",
                      ZN_GRIB_DATA_CHECKSUMS_FIELDS)
public:
    // The 18 values from a Grib's record (narrowed as the fields are).
    void Initialise(const GribDataContainer& grib);
    // True when all 18 match the Grib's record (floats: the same value or the same bits); one
    // line on the error log per difference.
    bool Compare(const GribDataContainer& grib) const;
    // The values as comma-separated text (floats by their bit patterns).
    void AppendText(XString* text) const;
};

#define ZN_GAME_STATE_VALIDATION_MSG_FIELDS(FIELD, ARRAY)                                                              \
    FIELD(2, GribIndex, uint8_t, 0, 0)                                                                                 \
    FIELD(3, SourceOfValidation, uint8_t, 0, 0)                                                                        \
    FIELD(4, Random, uint32_t, 0, 0)                                                                                   \
    ARRAY(5, GribCheck, GribDataChecksums*)                                                                            \
    FIELD(6, TaskVerificationString, XString, "", "")                                                                  \
    FIELD(7, AllianceInventoryChecksum, uint32_t, 0, 0)                                                                \
    FIELD(8, TeamInventoryChecksum, uint32_t, 0, 0)                                                                    \
    FIELD(9, GribInventoryChecksum, uint32_t, 0, 0)                                                                    \
    FIELD(10, ViewMatrixChecksum, uint32_t, 0, 0)                                                                      \
    FIELD(11, CurrentCamera, XString, "", "")                                                                          \
    FIELD(12, TargetPositionChecksum, uint32_t, 0, 0)                                                                  \
    FIELD(13, TargetLookAtChecksum, uint32_t, 0, 0)                                                                    \
    FIELD(14, TargetUpVectorChecksum, uint32_t, 0, 0)                                                                  \
    FIELD(15, TargetLookAheadChecksum, uint32_t, 0, 0)                                                                 \
    FIELD(16, LookAheadChecksum, uint32_t, 0, 0)                                                                       \
    FIELD(17, ObjectPosChecksum, uint32_t, 0, 0)                                                                       \
    FIELD(18, ObjectRotChecksum, uint32_t, 0, 0)                                                                       \
    FIELD(19, ObjectVelocityChecksum, uint32_t, 0, 0)                                                                  \
    FIELD(20, fYaw, float, 0.0f, 0.0f)                                                                                 \
    FIELD(21, fPitch, float, 0.0f, 0.0f)                                                                               \
    FIELD(22, fLookAbove, float, 0.0f, 0.0f)                                                                           \
    FIELD(23, fDist, float, 0.0f, 0.0f)                                                                                \
    FIELD(24, fTargetDist, float, 0.0f, 0.0f)                                                                          \
    FIELD(25, PositionChecksum, uint32_t, 0, 0)                                                                        \
    FIELD(26, LookAtChecksum, uint32_t, 0, 0)                                                                          \
    FIELD(27, UpVectorChecksum, uint32_t, 0, 0)                                                                        \
    FIELD(28, RoundTime, uint32_t, 0, 0)                                                                               \
    FIELD(29, HotSeattime, uint32_t, 0, 0)                                                                             \
    FIELD(30, TurnTime, uint32_t, 0, 0)

// The first value in which two records differ: its name ("Random", "GribCheck[2].Energy") and its
// text in each record.
struct TurnEndDifference
{
    std::string Field;
    std::string Ours;
    std::string Theirs;
};

class GameStateValidationMsg : public ClientMsg
{
    ZN_DECLARE_RECORD(GameStateValidationMsg, ClientMsg, "{6e0495b8-81d7-450c-9c44-58b3cd3e0319}",
                      ZN_GAME_STATE_VALIDATION_MSG_FIELDS)
public:
    ZefResult Execute(Player* sender) override;
    // Fills the message from the local state. Draws one value of the logic random generator (the
    // comparing machines draw one as well, so the generators stay in step).
    void Initialise(uint8_t source);
    // Compares the message with the local state, drawing one logic random value as Initialise
    // does. True when everything compared matches; every check runs either way and writes its
    // differences to the logs.
    bool ValidateNow(uint8_t expectedSource);
    // The message as one line of text: every filled value by name, the schedule text by its length
    // and CRC-32, floats by their bit patterns, then one entry per Grib check.
    void ToText(XString* text) const;
    // Compares two records made at the same turn end on two machines, value by value in the
    // record's order (the time first; the clocks are not compared). False when they agree; else
    // true with the first difference, this record's value as Ours.
    bool FindDifference(const GameStateValidationMsg& theirs, TurnEndDifference* difference) const;

    // "SOV_UNDEFINED", "SOV_TIMESYNC", "SOV_DISABLE_NET_INPUT_MESSAGE", or "SOV_UNKNOWN".
    static const char* GetSourceName(uint8_t source);
    // The active Grib slot as both operations find it (-1 when neither value names one).
    static int32_t FindActiveGribSlot();
};
