/*
 * Reduces a match's logical state to numbers, checksums and texts, and finds where two machines
 * disagree. Filling a message and checking one against the local state go through the same helpers
 * for the schedule, camera, inventories and Grib records, so both sides narrow and hash values
 * alike; a change to a helper must reach every machine at once. Both paths also draw from the
 * logic random generator, so they alter the state they measure and must run equally often on each
 * machine. Grib checks travel without slot numbers and are paired by their position among the
 * active slots. A separate route compares two finished messages without reading live state.
 */
#include "code/brantle/net/messages/GameStateValidationMsg.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMatchSchedule.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/base/ZefHelpCrc.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/ZefRandom.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

// The field lists come from the header's macros, the same ones the class declarations use, so a
// field is added or changed there and not here.
ZN_IMPLEMENT_RECORD(GribDataChecksums, XContainer, ZN_GRIB_DATA_CHECKSUMS_FIELDS)
ZN_IMPLEMENT_RECORD(GameStateValidationMsg, ClientMsg, ZN_GAME_STATE_VALIDATION_MSG_FIELDS)

namespace {

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Floats match when equal or of the same bits (a NaN both machines computed alike matches).
bool SameFloat(float a, float b)
{
    // The first test lets 0.0 match -0.0, whose bits differ; the second is needed because a NaN is
    // never equal to itself.
    return a == b || Bits(a) == Bits(b);
}

// Slots come from named data values and may be -1 or out of range, so they pass through here
// before they index anything per slot.
bool IsGribSlot(int32_t slot)
{
    return slot >= 0 && slot < kGribSlotCount;
}

// The local Grib of a slot when its record says it is in play.
const GribDataContainer* ActiveGrib(int32_t slot)
{
    // A missing record and an inactive Grib both give null, so callers need one test only.
    const GribDataContainer* grib = ZNGetGribData(slot);
    return grib != nullptr && grib->m_Active ? grib : nullptr;
}

// The three inventory checksums of a slot's Grib: its allied group's, its team's, its own.
struct InventoryChecksums
{
    uint32_t Alliance = 0;
    uint32_t Team = 0;
    uint32_t Grib = 0;
};

// Follows slot to Grib, Grib to team and team to allied group, and stops at the first missing
// link; the sums not yet reached stay 0. The Grib's own inventory depends on the slot alone, so it
// is summed even when the slot has no record.
InventoryChecksums InventoriesOf(int32_t slot)
{
    InventoryChecksums sums;
    if (!IsGribSlot(slot))
        return sums;
    sums.Grib = ZNInventoryChecksum(ZNGetGribInventory(slot));
    const GribDataContainer* grib = ZNGetGribData(slot);
    if (grib == nullptr)
        return sums;
    const int32_t team = grib->m_TeamIndex;
    sums.Team = ZNInventoryChecksum(ZNGetTeamInventory(team));
    if (const TeamDataContainer* teamData = ZNGetTeamData(team))
        sums.Alliance = ZNInventoryChecksum(ZNGetAllianceInventory(teamData->m_AlliedGroup));
    return sums;
}

// The match's schedule: the task manager's schedule text without the presentation's timed tasks
// ("" without a task manager).
XString ScheduleText()
{
    // Both Initialise and ValidateNow take their text from here, so the same filtering applies to
    // the two strings that are later compared byte for byte.
    XString text;
    if (const TaskManager* manager = ZefGetTaskManager())
        (void)manager->GetScheduleText(text);
    return XString(ZNMatchScheduleText(text.c_str()).c_str());
}

// Serves the mismatch log line only; 0 stands for no task manager and takes no part in the
// comparison.
uint32_t CurrentTime()
{
    const TaskManager* manager = ZefGetTaskManager();
    return manager != nullptr ? manager->GetCurrentTime() : 0;
}

// What the check compares of the current logical camera; an empty name and zeros without one.
struct CameraChecksums
{
    XString Name;
    uint32_t View = 0;
    uint32_t Position = 0;
    uint32_t Target = 0;
    uint32_t Up = 0;
};

CameraChecksums CurrentCamera()
{
    CameraChecksums sums;
    ZNLogicalCameraState state;
    ZNCameraDirector* cameras = ZNGetCameraDirector();
    // Without a director or a current camera the defaults are returned, so two machines that both
    // lack a camera still match.
    if (cameras == nullptr || !cameras->GetCurrentCameraState(&state))
        return sums;
    sums.Name = state.Name;
    sums.View = ZNMatrixChecksum(state.ViewMatrix);
    sums.Position = ZNVectorChecksum(state.Position);
    sums.Target = ZNVectorChecksum(state.TargetPosition);
    sums.Up = ZNVectorChecksum(state.UpVector);
    return sums;
}

// One draw of the logic generator that leaves its used flag as it was.
uint32_t DrawRandom()
{
    // The setter hands back the previous flag, which is restored after the draw. The draw itself
    // still advances the generator, so each machine has to make it the same number of times.
    const uint8_t used = ZefSetLogicRandomUsed(0);
    const uint32_t value = ZefLogicRandom();
    ZefSetLogicRandomUsed(used);
    return value;
}

// In the attribute, 2 is the position of the format and 3 that of the first variadic argument, so
// the compiler checks each call's arguments against its format.
void AppendF(XString* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendF(XString* text, const char* format, ...)
{
    // The terminator takes one byte, so the longest piece that fits is 159 characters; a longer
    // one is dropped whole, not shortened. Text of unknown length, such as a camera name,
    // therefore goes through AppendQuoted instead.
    char buffer[160];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Every form here is a few numbers: one that would not fit is a fault of this file.
    if (n >= 0 && size_t(n) < sizeof buffer)
        (void)text->Append(buffer); // the listing is for people: what does not fit is cut
}

// A text value in quotes, with quotes, backslashes and bytes outside printable ASCII escaped.
void AppendQuoted(XString* text, const char* value)
{
    (void)text->AppendChar('"');
    // Reading the bytes as unsigned makes values from 0x80 up compare greater than 0x7E; as signed
    // chars they could be negative. An escape has exactly two hex digits, so a"b becomes "a\x22b".
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p != 0; ++p) {
        if (*p == '"' || *p == '\\' || *p < 0x20 || *p > 0x7E)
            AppendF(text, "\\x%02x", *p);
        else
            (void)text->AppendChar(char(*p));
    }
    (void)text->AppendChar('"');
}

} // namespace

// The steps are not symmetric in x, y and z, so the order of the operations is part of the value
// both machines must share. (0, 0, 0) gives 0xCDCDCDCD and (1, 0, 0) gives 0x3F800000 ^ 0xCDCDCDCD
// = 0xF24DCDCD. It works on bit patterns, so 0.0 and -0.0 give different sums here, unlike in
// SameFloat.
uint32_t ZNVectorChecksum(const XVector3& vector)
{
    return ((Bits(vector.x) ^ 0xCDCDCDCDu) + Bits(vector.y)) ^ Bits(vector.z);
}

uint32_t ZNMatrixChecksum(const XMatrix4& matrix)
{
    // Unsigned addition wraps, so overflow is well defined. For an identity matrix the four ones
    // add 4 * 0x3F800000 = 0xFE000000, and the result is 0x43454545.
    uint32_t sum = 0x45454545u;
    for (float element : matrix.m)
        sum += Bits(element);
    return sum;
}

// Hashes the text form, so any change to what WeaponInventory::ToString writes changes the
// checksum and has to be the same on all machines.
uint32_t ZNInventoryChecksum(const WeaponInventory* inventory)
{
    if (inventory == nullptr)
        return 0;
    XString text;
    inventory->ToString(&text);
    return ZefHelp::Crc::Update(0, text.GetText(), size_t(text.GetLength()));
}

// The casts keep the low bits that fit the field: an integer fuse of 300 would be stored as 44.
// Compare runs the local Grib through this same method, so narrowing by itself never causes a
// mismatch.
void GribDataChecksums::Initialise(const GribDataContainer& grib)
{
    m_WeaponFuse = uint8_t(grib.m_WeaponFuse);
    m_Team = grib.m_TeamIndex;
    m_PoisonRate = uint8_t(grib.m_PoisonRate);
    m_PendingPoison = uint8_t(grib.m_PendingPoison);
    m_Weapon = uint8_t(grib.m_WeaponIndex);
    m_Energy = grib.m_Energy;
    // Going through uint16_t keeps the low 16 bits and then reads them as signed, so the field can
    // carry a negative amount.
    m_DamagePending = int16_t(uint16_t(grib.m_DamagePending));
    m_InitialEnergy = uint16_t(grib.m_InitialEnergy);
    m_CurrentEnergy = uint16_t(grib.m_CurrentEnergy);
    m_Pos = ZNVectorChecksum(grib.m_Position);
    m_Rot = ZNVectorChecksum(grib.m_Orientation);
    m_Vel = ZNVectorChecksum(grib.m_Velocity);
    m_LastColNorm = ZNVectorChecksum(grib.m_LastCollisionNormal);
    m_SlopeAngle = grib.m_SlopeAngle;
    m_WeaponAng = grib.m_WeaponAngle;
    m_AfterTouch = ZNVectorChecksum(grib.m_AfterTouchVector);
    m_GunWobblePitch = grib.m_GunWobblePitch;
    m_GunWobbleYaw = grib.m_GunWobbleYaw;
}

bool GribDataChecksums::Compare(const GribDataContainer& grib) const
{
    // The local Grib is converted to the same form first, so like is compared with like: narrowed
    // values with narrowed values, checksums with checksums.
    GribDataChecksums local;
    local.Initialise(grib);
    // All results are worked out before any is reported, and the loop below has no early exit, so
    // one call lists every differing field. The four plain floats use SameFloat, so a NaN with the
    // same bits on both sides is no difference.
    const struct
    {
        bool Same;
        const char* Line;
    } checks[] = {
        {m_WeaponFuse == local.m_WeaponFuse, "Weapon fuse does not match\r\n"},
        {m_Team == local.m_Team, "Team does not match\r\n"},
        {m_PoisonRate == local.m_PoisonRate, "Poison does not match\r\n"},
        {m_PendingPoison == local.m_PendingPoison, "Pending poison does not match\r\n"},
        {m_Weapon == local.m_Weapon, "Weapon does not match\r\n"},
        {m_Energy == local.m_Energy, "Energy does not match\r\n"},
        {m_DamagePending == local.m_DamagePending, "Damage pending does not match\r\n"},
        {m_InitialEnergy == local.m_InitialEnergy, "Initiali energy does not match\r\n"},
        {m_CurrentEnergy == local.m_CurrentEnergy, "Current energy does not match\r\n"},
        {m_Pos == local.m_Pos, "Position does not match\r\n"},
        {m_Rot == local.m_Rot, "Rotation does not match\r\n"},
        {m_Vel == local.m_Vel, "Velocity does not match\r\n"},
        {m_LastColNorm == local.m_LastColNorm, "Last collision normal does not match\r\n"},
        {m_AfterTouch == local.m_AfterTouch, "Aftertouch does not match\r\n"},
        {SameFloat(m_SlopeAngle, local.m_SlopeAngle), "Slope angle does not match\r\n"},
        {SameFloat(m_WeaponAng, local.m_WeaponAng), "Weapon angle does not match\r\n"},
        {SameFloat(m_GunWobblePitch, local.m_GunWobblePitch), "Gun wobble pitch does not match\r\n"},
        {SameFloat(m_GunWobbleYaw, local.m_GunWobbleYaw), "Gun wobble yaw does not match\r\n"},
    };
    bool same = true;
    for (const auto& check : checks) {
        if (!check.Same) {
            ZefReportError(check.Line);
            same = false;
        }
    }
    return same;
}

// Writes 9 + 5 + 4 = 18 values in three pieces, each well within AppendF's buffer. The first two
// pieces end in a comma and the last does not, which joins them into one list.
void GribDataChecksums::AppendText(XString* text) const
{
    AppendF(text, "%u,%u,%u,%u,%u,%u,%d,%u,%u,", m_WeaponFuse, m_Team, m_PoisonRate, m_PendingPoison, m_Weapon,
            m_Energy, m_DamagePending, m_InitialEnergy, m_CurrentEnergy);
    AppendF(text, "%08x,%08x,%08x,%08x,%08x,", m_Pos, m_Rot, m_Vel, m_LastColNorm, m_AfterTouch);
    AppendF(text, "%08x,%08x,%08x,%08x", Bits(m_SlopeAngle), Bits(m_WeaponAng), Bits(m_GunWobblePitch),
            Bits(m_GunWobbleYaw));
}

// Takes a raw byte and not the enum, because a received message can hold any value. The results
// are string literals, so callers neither copy nor free them.
const char* GameStateValidationMsg::GetSourceName(uint8_t source)
{
    switch (source) {
    case SOV_UNDEFINED:
        return "SOV_UNDEFINED";
    case SOV_TIMESYNC:
        return "SOV_TIMESYNC";
    case SOV_DISABLE_NET_INPUT_MESSAGE:
        return "SOV_DISABLE_NET_INPUT_MESSAGE";
    default:
        return "SOV_UNKNOWN";
    }
}

int32_t GameStateValidationMsg::FindActiveGribSlot()
{
    int32_t slot = -1;
    (void)ZNGetDataInt("ActiveGribIndex", &slot); // missing: stays -1
    // The fallback applies to -1 only. With ActiveGribIndex at -1 and LastActiveGribIndex at 3 the
    // result is 3, while an out-of-range value such as 20 is returned as it is; callers test it
    // with IsGribSlot.
    if (slot == -1)
        (void)ZNGetDataInt("LastActiveGribIndex", &slot);
    return slot;
}

// Can be called again on the same message: the Grib list is emptied first and the other values set
// here are overwritten. An invalid slot is reported but does not stop the work, so the rest of the
// state is still recorded and the random draw still happens.
void GameStateValidationMsg::Initialise(uint8_t source)
{
    m_SourceOfValidation = source;
    const int32_t slot = FindActiveGribSlot();
    if (!IsGribSlot(slot))
        ZefReportError("(GameStateValidationMsg::Initialise : couldn't determing grib in play\r\n");
    (void)m_GribCheck.Remove(0, m_GribCheck.GetCount()); // emptying an array cannot fail
    // A slot of -1 is stored as 255; ValidateNow applies the same cast to its own slot before
    // comparing.
    m_GribIndex = uint8_t(slot);
    for (int32_t i = 0; i < kGribSlotCount; ++i) {
        const GribDataContainer* grib = ActiveGrib(i);
        // Inactive slots leave no gap in the list: with slots 1, 4 and 9 active, the entries are
        // 0, 1 and 2. ValidateNow must walk the slots in the same ascending order to pair them.
        if (grib == nullptr)
            continue;
        ZefPtr<GribDataChecksums> check(static_cast<GribDataChecksums*>(GribDataChecksums::sClass.CreateInstance()));
        // A check that cannot be created is left out, which makes the list shorter; the receiver
        // then sees a difference in the Grib counts.
        if (check.Get() == nullptr)
            continue;
        check->Initialise(*grib);
        (void)m_GribCheck.Append(check.Get()); // never more than the Grib slots: it fits
    }
    // Exactly one draw, outside any condition, to pair with the single draw in ValidateNow.
    m_Random = DrawRandom();
    m_TaskVerificationString = ScheduleText();
    const CameraChecksums camera = CurrentCamera();
    m_ViewMatrixChecksum = camera.View;
    m_CurrentCamera = camera.Name;
    m_TargetPositionChecksum = camera.Target;
    m_PositionChecksum = camera.Position;
    m_UpVectorChecksum = camera.Up;
    // A missing value counts as 0 on every machine.
    m_RoundTime = uint32_t(ZNDataIntOr("RoundTimeRemaining", 0));
    // The three clocks are carried for ToText; neither ValidateNow nor FindDifference compares
    // them.
    m_TurnTime = uint32_t(ZNDataIntOr("TurnTimeRemaining", 0));
    m_HotSeattime = uint32_t(ZNDataIntOr("HotSeatTimeRemaining", 0));
    const InventoryChecksums inventories = InventoriesOf(slot);
    m_AllianceInventoryChecksum = inventories.Alliance;
    m_TeamInventoryChecksum = inventories.Team;
    m_GribInventoryChecksum = inventories.Grib;
}

// Never returns early: a failed check only clears the result, so the random draw is always made
// and the log shows all the differences, not just the first.
bool GameStateValidationMsg::ValidateNow(uint8_t expectedSource)
{
    bool valid = true;
    if (m_SourceOfValidation != expectedSource) {
        ZN_NET_LOG("(CLNT): Source of validation mismatch");
        ZN_NET_LOG_STRING("(CLNT): Message sent from ", GetSourceName(m_SourceOfValidation), true);
        ZN_NET_LOG_STRING("(CLNT): Message check from ", GetSourceName(expectedSource), true);
        valid = false;
    }
    const int32_t slot = FindActiveGribSlot();
    // Having no active Grib is logged but is not a mismatch in itself. If the sender had none
    // either, both sides hold 255 and the index check below passes.
    if (!IsGribSlot(slot))
        ZN_NET_LOG("(CLNT): No active grib in GameStateValidationMsg::ValidateNow()");
    if (m_GribIndex != uint8_t(slot)) {
        if (ZNIsNetworkLogOn()) {
            char line[128];
            std::snprintf(line, sizeof line,
                          "(CLNT): Grib indexes are different! This client is grib %u Remote "
                          "Client is grib %u",
                          unsigned(uint8_t(slot)), unsigned(m_GribIndex));
            ZN_NET_LOG(line);
        }
        valid = false;
    }
    // Drawn whatever the checks above found. Moving this into a branch would leave this machine's
    // generator one step behind the sender's after a mismatch, and later draws would differ too.
    const uint32_t random = DrawRandom();
    const XString schedule = ScheduleText();
    // The whole text is compared, not a checksum, so both lists can be written to the log for
    // reading side by side.
    if (std::strcmp(schedule.GetText(), m_TaskVerificationString.GetText()) != 0) {
        ZN_NET_LOG_UNSIGNED("(CLNT): Clients Task list mismatch at time", CurrentTime(), true);
        ZN_NET_LOG("(CLNT): This Clients Task List :-");
        ZN_NET_LOG(schedule.GetText());
        ZN_NET_LOG("(CLNT): Remote(Lead) Clients Task List : -");
        ZN_NET_LOG(m_TaskVerificationString.GetText());
        valid = false;
    }
    if (random != m_Random) {
        if (ZNIsNetworkLogOn()) {
            char line[96];
            std::snprintf(line, sizeof line, "(CLNT): Random's dont match (ours = %u, theirs = %u", random, m_Random);
            ZN_NET_LOG(line);
        }
        valid = false;
    }
    const CameraChecksums camera = CurrentCamera();
    // The name is compared as text and the rest as checksums; each differing line is logged, so it
    // shows which part of the camera drifted.
    const struct
    {
        bool Same;
        const char* Line;
    } cameraChecks[] = {
        {std::strcmp(m_CurrentCamera.GetText(), camera.Name.GetText()) == 0,
         "(CLNT): Data Mismatch for Active Cameras name"},
        {m_ViewMatrixChecksum == camera.View, "(CLNT): Data Mismatch for Camera's Active View Matrix"},
        {m_PositionChecksum == camera.Position, "(CLNT): Data Mismatch for Camera's Logical Position"},
        {m_TargetPositionChecksum == camera.Target, "(CLNT): Data Mismatch for Camera's Logical Target Position"},
        {m_UpVectorChecksum == camera.Up, "(CLNT): Data Mismatch for Camera's Logical Up Vector"},
    };
    for (const auto& check : cameraChecks) {
        if (!check.Same) {
            ZN_NET_LOG(check.Line);
            valid = false;
        }
    }
    // The received checks pair with the local active Gribs in slot order; a different number of
    // them is a mismatch of its own, and no pairing goes past either list.
    bool gribsDiffer = false;
    // Counted in a pass of its own, because the pairing loop below stops when the received list
    // runs out and would miss extra local Gribs.
    uint32_t localActive = 0;
    for (int32_t i = 0; i < kGribSlotCount; ++i)
        localActive += ActiveGrib(i) != nullptr ? 1 : 0;
    const uint32_t received = m_GribCheck.GetCount();
    if (localActive != received) {
        if (ZNIsNetworkLogOn()) {
            char line[128];
            std::snprintf(line, sizeof line,
                          "(CLNT): Grib counts are different! This client has %u active gribs "
                          "Remote Client sent %u",
                          localActive, received);
            ZN_NET_LOG(line);
        }
        gribsDiffer = true;
    }
    // Indexes the received list and moves only on active local slots. With slots 0, 2 and 5 active
    // and two checks received, 0 pairs with entry 0 and 2 with entry 1, then the loop ends; slot 5
    // is covered by the count check. When the counts differ, a pair may join different Gribs, so
    // read the field errors with that in mind.
    uint32_t next = 0;
    for (int32_t i = 0; i < kGribSlotCount && next < received; ++i) {
        const GribDataContainer* grib = ActiveGrib(i);
        if (grib == nullptr)
            continue;
        const GribDataChecksums* check = m_GribCheck[next++];
        // A null entry counts as a mismatch. Compare writes its field lines first, so the line
        // that names the slot has to follow it.
        if (check == nullptr || !check->Compare(*grib)) {
            ZefReportErrorF("The above errors refer to local grib %d\r\n", int(i));
            gribsDiffer = true;
        }
    }
    // Uses the local slot, not the one in the message, so when the active Gribs differ the
    // inventories usually come from different Gribs and may be reported as well.
    const InventoryChecksums inventories = InventoriesOf(slot);
    if (inventories.Alliance != m_AllianceInventoryChecksum || inventories.Team != m_TeamInventoryChecksum ||
        inventories.Grib != m_GribInventoryChecksum) {
        ZN_NET_LOG("(CLNT): Data Mismatch for weapon inventory");
        gribsDiffer = true;
    }
    // Kept apart from the overall result so that this closing line appears only when counts, Grib
    // fields or inventories differ.
    if (gribsDiffer) {
        ZN_NET_LOG("There was a mismatch between the local and remote grib data - see log above for details");
        valid = false;
    }
    return valid;
}

void GameStateValidationMsg::ToText(XString* text) const
{
    // A null target is ignored; otherwise the old content is replaced, not extended.
    if (text == nullptr)
        return;
    *text = "";
    const char* schedule = m_TaskVerificationString.GetText();
    // The schedule can be long, so only its length and CRC go into the line; FindDifference gives
    // the full texts.
    const size_t scheduleLength = std::strlen(schedule);
    AppendF(text, "time=%u source=%s grib=%u random=%u", m_DispatchTime, GetSourceName(m_SourceOfValidation),
            m_GribIndex, m_Random);
    AppendF(text, " tasks=%u:%08x camera=", unsigned(scheduleLength),
            ZefHelp::Crc::Update(0, schedule, scheduleLength));
    // The name has no length limit and may hold spaces or quotes, so it is appended escaped and
    // outside AppendF's buffer.
    AppendQuoted(text, m_CurrentCamera.GetText());
    AppendF(text, " view=%08x position=%08x target=%08x up=%08x", m_ViewMatrixChecksum, m_PositionChecksum,
            m_TargetPositionChecksum, m_UpVectorChecksum);
    AppendF(text, " inventories=%08x,%08x,%08x", m_AllianceInventoryChecksum, m_TeamInventoryChecksum,
            m_GribInventoryChecksum);
    AppendF(text, " clocks=%u,%u,%u gribs=%u", m_RoundTime, m_TurnTime, m_HotSeattime, m_GribCheck.GetCount());
    for (uint32_t i = 0; i < m_GribCheck.GetCount(); ++i) {
        AppendF(text, " grib%u=", i);
        // A null entry leaves "gribN=" with nothing after it, so the numbering still agrees with
        // the list. N is the position in the list, not the Grib's slot.
        if (const GribDataChecksums* check = m_GribCheck[i])
            check->AppendText(text);
    }
}

namespace {

// Collects the first difference of a walk over two records.
class DifferenceFinder
{
public:
    // The pointer is borrowed and may be null, in which case only Found() tells the result.
    explicit DifferenceFinder(TurnEndDifference* difference) : m_Difference(difference) {}
    bool Found() const { return m_Found; }

    void Number(const std::string& field, uint32_t ours, uint32_t theirs)
    {
        if (ours != theirs)
            Note(field, std::to_string(ours), std::to_string(theirs));
    }
    // Separate from Number because a negative value turned into uint32_t would read wrongly: -5
    // would be shown as 4294967291.
    void Signed(const std::string& field, int32_t ours, int32_t theirs)
    {
        if (ours != theirs)
            Note(field, std::to_string(ours), std::to_string(theirs));
    }
    void Checksum(const std::string& field, uint32_t ours, uint32_t theirs)
    {
        if (ours != theirs)
            Note(field, Hex(ours), Hex(theirs));
    }
    void Float(const std::string& field, float ours, float theirs)
    {
        if (!SameFloat(ours, theirs))
            Note(field, FloatText(ours), FloatText(theirs));
    }
    void Text(const std::string& field, const XString& ours, const XString& theirs)
    {
        if (std::strcmp(ours.GetText(), theirs.GetText()) != 0)
            Note(field, Quoted(ours.GetText()), Quoted(theirs.GetText()));
    }

private:
    static std::string Hex(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", value);
        return text;
    }
    static std::string FloatText(float value)
    {
        // Nine significant digits are enough to tell any two different floats apart, and the bits
        // also separate NaNs that print alike. 1.0f gives "1 (3f800000)".
        char text[48];
        std::snprintf(text, sizeof text, "%.9g (%08x)", double(value), Bits(value));
        return text;
    }
    static std::string Quoted(const char* value)
    {
        XString text;
        AppendQuoted(&text, value);
        // The return value is a std::string built from the text before the local XString is
        // destroyed.
        return text.GetText();
    }
    void Note(const std::string& field, std::string ours, std::string theirs)
    {
        // Later differences are dropped, so callers can run through all fields without testing
        // after each one, and the order of their calls decides which difference is reported.
        if (m_Found)
            return;
        m_Found = true;
        if (m_Difference != nullptr)
            *m_Difference = TurnEndDifference{field, std::move(ours), std::move(theirs)};
    }

    TurnEndDifference* m_Difference;
    bool m_Found = false;
};

// Follows the order of Compare's table, so the first field named here is also the first that
// Compare would report. The index is the position in the list: entry 2 gives names such as
// "GribCheck[2].Energy".
void FindGribDifference(DifferenceFinder& find, uint32_t index, const GribDataChecksums& ours,
                        const GribDataChecksums& theirs)
{
    const std::string at = "GribCheck[" + std::to_string(index) + "].";
    find.Number(at + "WeaponFuse", ours.m_WeaponFuse, theirs.m_WeaponFuse);
    find.Number(at + "Team", ours.m_Team, theirs.m_Team);
    find.Number(at + "PoisonRate", ours.m_PoisonRate, theirs.m_PoisonRate);
    find.Number(at + "PendingPoison", ours.m_PendingPoison, theirs.m_PendingPoison);
    find.Number(at + "Weapon", ours.m_Weapon, theirs.m_Weapon);
    find.Number(at + "Energy", ours.m_Energy, theirs.m_Energy);
    find.Signed(at + "DamagePending", ours.m_DamagePending, theirs.m_DamagePending);
    find.Number(at + "InitialEnergy", ours.m_InitialEnergy, theirs.m_InitialEnergy);
    find.Number(at + "CurrentEnergy", ours.m_CurrentEnergy, theirs.m_CurrentEnergy);
    find.Checksum(at + "Pos", ours.m_Pos, theirs.m_Pos);
    find.Checksum(at + "Rot", ours.m_Rot, theirs.m_Rot);
    find.Checksum(at + "Vel", ours.m_Vel, theirs.m_Vel);
    find.Checksum(at + "LastColNorm", ours.m_LastColNorm, theirs.m_LastColNorm);
    find.Checksum(at + "AfterTouch", ours.m_AfterTouch, theirs.m_AfterTouch);
    find.Float(at + "SlopeAngle", ours.m_SlopeAngle, theirs.m_SlopeAngle);
    find.Float(at + "WeaponAng", ours.m_WeaponAng, theirs.m_WeaponAng);
    find.Float(at + "GunWobblePitch", ours.m_GunWobblePitch, theirs.m_GunWobblePitch);
    find.Float(at + "GunWobbleYaw", ours.m_GunWobbleYaw, theirs.m_GunWobbleYaw);
}

} // namespace

// Reads the two records only and draws no random value, so it can run at any time and any number
// of times. The difference is written only when one is found; otherwise the caller's object keeps
// its content.
bool GameStateValidationMsg::FindDifference(const GameStateValidationMsg& theirs, TurnEndDifference* difference) const
{
    DifferenceFinder find(difference);
    find.Number("DispatchTime", m_DispatchTime, theirs.m_DispatchTime);
    // Compared by name, so the report reads SOV_TIMESYNC and not 1; values outside the enum share
    // the name SOV_UNKNOWN.
    find.Text("SourceOfValidation", XString(GetSourceName(m_SourceOfValidation)),
              XString(GetSourceName(theirs.m_SourceOfValidation)));
    find.Number("GribIndex", m_GribIndex, theirs.m_GribIndex);
    find.Number("Random", m_Random, theirs.m_Random);
    find.Text("TaskVerificationString", m_TaskVerificationString, theirs.m_TaskVerificationString);
    find.Text("CurrentCamera", m_CurrentCamera, theirs.m_CurrentCamera);
    find.Checksum("ViewMatrixChecksum", m_ViewMatrixChecksum, theirs.m_ViewMatrixChecksum);
    find.Checksum("PositionChecksum", m_PositionChecksum, theirs.m_PositionChecksum);
    find.Checksum("TargetPositionChecksum", m_TargetPositionChecksum, theirs.m_TargetPositionChecksum);
    find.Checksum("UpVectorChecksum", m_UpVectorChecksum, theirs.m_UpVectorChecksum);
    find.Checksum("AllianceInventoryChecksum", m_AllianceInventoryChecksum, theirs.m_AllianceInventoryChecksum);
    find.Checksum("TeamInventoryChecksum", m_TeamInventoryChecksum, theirs.m_TeamInventoryChecksum);
    find.Checksum("GribInventoryChecksum", m_GribInventoryChecksum, theirs.m_GribInventoryChecksum);
    // Only entries that both lists have can be paired, so neither index runs past its end.
    const uint32_t count = std::min(m_GribCheck.GetCount(), theirs.m_GribCheck.GetCount());
    for (uint32_t i = 0; i < count && !find.Found(); ++i) {
        const GribDataChecksums* ours = m_GribCheck[i];
        const GribDataChecksums* other = theirs.m_GribCheck[i];
        // If just one entry is null, the difference is shown as 1 for present and 0 for absent;
        // two null entries agree.
        if (ours != nullptr && other != nullptr)
            FindGribDifference(find, i, *ours, *other);
        else
            find.Number("GribCheck[" + std::to_string(i) + "]", ours != nullptr, other != nullptr);
    }
    // Comes last, so a differing field in a shared entry is reported before the count. Lists of 3
    // and 4 entries whose first three agree give "GribCheck count" with 3 and 4.
    find.Number("GribCheck count", m_GribCheck.GetCount(), theirs.m_GribCheck.GetCount());
    return find.Found();
}
