// libFuzzer target: arbitrary bytes as the input batches a peer sends, over the wire format into
// the replay store (NetStoredMessageArray::Execute) and, at their times, to the game's handlers of
// input: the weapon manager, the aiming entity and the fuse entity on a fresh match. A batch may be
// of any kind, name any message of the game's vocabulary or one of the weapons' inputs (declared
// here in every kind, so the handlers meet every record kind), carry any times and values, and
// come in or out of its sender's turn. Whatever it sends, nothing crashes, leaks or reads out of
// range, and the store never holds more of a peer's messages than its limit.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "code/brantle/net/messages/NetStoredMessageArray.h"
#include "code/brantle/net/records/Player.h"
#include "code/brantle/net/stream/NetStream.h"
#include "code/brantle/weapons/AdjustableWeaponSettings.h"
#include "code/brantle/weapons/AimedWeaponLogicEntity.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kSection = 14;

// The weapons' inputs, which the fuzz input names by a small index so most batches reach them.
const char* const kInputs[] = {"Input.FirePressed",   "Input.FireReleased",  "Input.AimUpPressed",
                               "Input.AimUpReleased", "Input.AimMouse",      "Input.FusePressed",
                               "Input.Fuse3Pressed",  "Input.SomeInputFrom", "Weapon.DelayedPanelChanged",
                               "Input.JumpPressed",   "Input.MouseMoved",    "Input.FireUtilPressed"};
constexpr uint32_t kInputCount = sizeof(kInputs) / sizeof(kInputs[0]);

// The network game as the store and the batches ask it: the peer is in turn or not.
class FuzzNet final : public NetService
{
public:
    bool IsCurrentTeamLocal() override { return false; }
    bool IsStalled() override { return false; }
    void Pump(uint32_t) override {}
    bool IsPlayerInTurn(const Player*) override { return m_InTurn; }
    bool m_InTurn = true;
};

template <class Record> void AddRecord(XDataResourceManager* data, const char* name)
{
    ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
    (void)data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), kSection, 0);
}

template <class Record> void AddRecords(XDataResourceManager* data, const char* form, int count)
{
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), form, i);
        AddRecord<Record>(data, name);
    }
}

void SetUpMatch(XDataResourceManager* data)
{
    if (ZefFailed(data->Reset()))
        std::abort(); // the records of the last input would stay
    AddRecords<GribDataContainer>(data, "Grib.Data%.2d", kGribSlotCount);
    AddRecords<WeaponInventory>(data, "Inventory.Grib%.2d", kGribSlotCount);
    AddRecords<TeamDataContainer>(data, "Team.Data%.2d", kTeamSlotCount);
    AddRecords<WeaponInventory>(data, "Inventory.Team%.2d", kTeamSlotCount);
    AddRecords<WeaponInventory>(data, "Inventory.Alliance%.2d", kAlliedGroupCount);
    AddRecords<WeaponDelays>(data, "Inventory%d.WeaponDelays", kTeamSlotCount);
    AddRecord<GunWeaponPropertiesContainer>(data, "kWeaponShotgun");
    AddRecord<PayloadWeaponPropertiesContainer>(data, "kWeaponBazooka");
    for (const char* name :
         {"ActiveGribIndex", "Grib.WeaponDisableMovement", "RetreatTime", "ObjectCount.Active", "Turn.PayloadFired",
          "AI.BulletCount", "CurrentTeamIndex", "FCS.GameOver", "Weapon.Default.PostLaunchDelay"})
        (void)data->AddResource(XString(name), int32_t(0), kSection, 0);
    for (const char* name : {"Weapon.MinAimAngle", "Weapon.MaxAimAngle", "Tweaks.AimAngleDelta",
                             "Grib.AimMouseUD.Sensitivity", "Water.Level", "Gravity", "Wind.Speed"})
        (void)data->AddResource(XString(name), 0.001f, kSection, 0);
    ZNCacheGameDataHandles();
    if (WeaponInventory* inventory = ZNGetGribInventory(0))
        inventory->SetShotgun(2);
    if (GribDataContainer* grib = ZNGetGribData(0)) {
        grib->SetPhysicsState(kGPS_Ambulatory);
        grib->SetEnergy(100);
        grib->SetWeaponIndex(kWeaponShotgun);
    }
}

struct Reader
{
    const uint8_t* Data;
    size_t Size;
    uint8_t Byte()
    {
        if (Size == 0)
            return 0;
        --Size;
        return *Data++;
    }
    uint32_t Word()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(Byte()) << (8 * i);
        return value;
    }
};

// One batch of the kind the input chooses, its messages read from the input.
ZefPtr<NetStoredMessageArray> ReadBatch(Reader& reader, const std::vector<uint16_t>& vocabulary, const uint16_t* inputs)
{
    static ZefClass* const kKinds[] = {&NetStoredMessageArray::sClass,       &NetStoredIntMessageArray::sClass,
                                       &NetStoredTwoIntMessageArray::sClass, &NetStoredStringMessageArray::sClass,
                                       &NetStoredFloatMessageArray::sClass,  &NetStoredTwoFloatMessageArray::sClass};
    const uint8_t head = reader.Byte();
    ZefPtr<NetStoredMessageArray> batch(static_cast<NetStoredMessageArray*>(kKinds[head % 6]->CreateInstance()));
    const uint32_t n = reader.Byte() % 24;
    uint32_t* ids = batch->m_Msg.Edit(n);
    uint32_t* times = batch->m_Time.Edit(n);
    // The value arrays the kind has, each of its own length now and then (a broken batch).
    std::vector<MFieldArray<int32_t>*> ints;
    std::vector<MFieldArray<float>*> floats;
    MFieldArray<XString>* texts = nullptr;
    const ZefClass* cls = batch->GetClass();
    if (cls == &NetStoredIntMessageArray::sClass)
        ints = {&static_cast<NetStoredIntMessageArray*>(batch.Get())->m_Value1};
    if (cls == &NetStoredTwoIntMessageArray::sClass)
        ints = {&static_cast<NetStoredTwoIntMessageArray*>(batch.Get())->m_Value1,
                &static_cast<NetStoredTwoIntMessageArray*>(batch.Get())->m_Value2};
    if (cls == &NetStoredFloatMessageArray::sClass)
        floats = {&static_cast<NetStoredFloatMessageArray*>(batch.Get())->m_Value1};
    if (cls == &NetStoredTwoFloatMessageArray::sClass)
        floats = {&static_cast<NetStoredTwoFloatMessageArray*>(batch.Get())->m_Value1,
                  &static_cast<NetStoredTwoFloatMessageArray*>(batch.Get())->m_Value2};
    if (cls == &NetStoredStringMessageArray::sClass)
        texts = &static_cast<NetStoredStringMessageArray*>(batch.Get())->m_Text;
    const uint32_t valueCount = (head & 0x80) != 0 ? n / 2 : n;
    std::vector<int32_t*> intValues;
    for (MFieldArray<int32_t>* array : ints)
        intValues.push_back(array->Edit(valueCount));
    std::vector<float*> floatValues;
    for (MFieldArray<float>* array : floats)
        floatValues.push_back(array->Edit(valueCount));
    XString* textValues = texts != nullptr ? texts->Edit(valueCount) : nullptr;
    for (uint32_t i = 0; ids != nullptr && times != nullptr && i < n; ++i) {
        const uint8_t pick = reader.Byte();
        if (pick < 192)
            ids[i] = inputs[pick % kInputCount];
        else if (pick < 250 && !vocabulary.empty())
            ids[i] = vocabulary[reader.Word() % vocabulary.size()];
        else
            ids[i] = reader.Word(); // any id at all, the engine's own among them
        // Mostly due within the input's time, now and then at any time at all.
        times[i] = (head & 0x40) != 0 ? reader.Word() : uint32_t(reader.Byte() % 64u) * 10u;
        if (i >= valueCount)
            continue;
        for (int32_t* values : intValues)
            if (values != nullptr)
                values[i] = int32_t(reader.Word());
        for (float* values : floatValues)
            if (values != nullptr) {
                const uint32_t bits = reader.Word();
                std::memcpy(&values[i], &bits, sizeof(float));
            }
        if (textValues != nullptr) {
            char text[16] = {};
            const uint32_t length = reader.Byte() % sizeof(text);
            for (uint32_t c = 0; c < length; ++c)
                text[c] = char(reader.Byte() | 1);
            textValues[i] = XString(text);
        }
    }
    return batch;
}

// What lives for the whole run: the task manager with the vocabulary registered once (each
// input's tasks come and go), the ids the fuzz input picks from, and the stream.
struct PeerInputWorld
{
    ZefPtr<TaskManager> Manager;
    ZefPtr<MessageRegistrationService> Registry;
    ZefPtr<BaseTask> Relay;
    std::vector<uint16_t> Vocabulary;
    uint16_t Inputs[kInputCount] = {};
    NetStream Stream;
};

PeerInputWorld* PeerInputSetUp()
{
    auto* world = new PeerInputWorld;
    world->Manager = ZefPtr<TaskManager>(static_cast<TaskManager*>(TaskManager::sClass.CreateInstance()));
    if (!world->Manager || ZefFailed(world->Manager->Init()) || ZefFailed(ZNRegisterNetGameClasses(&world->Stream)))
        std::abort();
    world->Registry = ZefPtr<MessageRegistrationService>(
        static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance()));
    world->Manager->AddTask(world->Registry.Get());
    (void)ZNRegisterMessageCatalogue(world->Registry.Get()); // every name is new here
    world->Relay = ZefPtr<BaseTask>(static_cast<BaseTask*>(XMessageRelayService::sClass.CreateInstance()));
    world->Manager->AddTask(world->Relay.Get());
    for (const char* const* list : kZNMessageLists)
        for (size_t i = 0; list[i] != nullptr; ++i) {
            int16_t id = -1;
            if (ZefSucceeded(world->Registry->FindMessage(list[i], &id)))
                world->Vocabulary.push_back(uint16_t(id));
        }
    for (uint32_t i = 0; i < kInputCount; ++i) {
        int16_t id = -1;
        (void)world->Registry->FindMessage(kInputs[i], &id); // a missing one stays the engine's id 0: refused
        world->Inputs[i] = uint16_t(id);
    }
    return world;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 14)
        return 0;
    static PeerInputWorld* const world = PeerInputSetUp();
    XDataResourceManager* resources = ZefGetDataResourceManager();
    if (resources == nullptr)
        std::abort();
    SetUpMatch(resources);
    CollisionManagerService::Reset();
    TaskManager* manager = world->Manager.Get();
    (void)manager->ResetTime(0);
    // The weapons' inputs declared in every kind, so the handlers meet every record kind.
    for (uint16_t id : world->Inputs)
        for (int kind = 0; kind < ReplayMessageStoreService::kKindCount; ++kind)
            ReplayMessageStoreService::DeclareInput(id, ReplayMessageStoreService::Kind(kind));
    ZefPtr<ReplayMessageStoreService> store(
        static_cast<ReplayMessageStoreService*>(ReplayMessageStoreService::sClass.CreateInstance()));
    std::vector<ZefPtr<BaseTask>> tasks = {ZefPtr<BaseTask>(store.Get())};
    for (const ZefClass* cls : {static_cast<const ZefClass*>(&LogicalWeaponManagerService::sClass),
                                static_cast<const ZefClass*>(&AimedWeaponLogicEntity::sClass),
                                static_cast<const ZefClass*>(&AdjustableFuseWeaponLogicEntity::sClass)})
        tasks.emplace_back(static_cast<BaseTask*>(const_cast<ZefClass*>(cls)->CreateInstance()));
    for (const ZefPtr<BaseTask>& task : tasks)
        manager->AddTask(task.Get());

    ZefPtr<Player> peer(static_cast<Player*>(Player::sClass.CreateInstance()));
    peer->m_Nick = XString("peer");
    FuzzNet net;
    Reader reader{data, size};
    uint32_t now = 0;
    for (int steps = 0; steps < 64 && reader.Size > 0; ++steps) {
        const uint8_t op = reader.Byte();
        if (op < 160) {
            // A batch over the wire, as the network game service reads it.
            ZefPtr<NetStoredMessageArray> batch = ReadBatch(reader, world->Vocabulary, world->Inputs);
            if (ZefFailed(world->Stream.WriteToBuffer(batch.Get())))
                continue;
            uint32_t length = 0;
            const uint8_t* bytes = world->Stream.GetWrittenData(&length);
            std::vector<uint8_t> packet(bytes, bytes + length);
            world->Stream.SetReadPosition(packet.data(), uint32_t(packet.size()));
            ZefPtr<XContainer> read = world->Stream.Read();
            if (read && read->GetClass()->IsDerivedFrom(&NetStoredMessageArray::sClass))
                (void)static_cast<NetStoredMessageArray*>(read.Get())->Execute(peer.Get()); // refusals expected
        } else if (op < 224) {
            // Time passes a few ticks at a time: the task manager walks it in 10 ms passes.
            now += uint32_t(reader.Byte() % 32u) * 10u;
            (void)manager->Update(&now);
        } else if (op < 240) {
            net.m_InTurn = !net.m_InTurn;
        } else {
            (void)ZNSetDataInt("ActiveGribIndex", int32_t(reader.Byte()) - 8);
        }
        for (int kind = 0; kind < ReplayMessageStoreService::kKindCount; ++kind)
            if (store->GetPendingCount(ReplayMessageStoreService::Kind(kind)) >
                ReplayMessageStoreService::kPeerPendingLimit)
                std::abort(); // a peer's messages beyond the limit
    }
    now += 300;
    (void)manager->Update(&now);
    if (CollisionManagerService::GetQuery().Open)
        std::abort(); // a query left open
    for (const ZefPtr<BaseTask>& task : tasks)
        manager->RemoveTask(task->GetTaskId());
    manager->ReleaseRemovedTasks();
    ReplayMessageStoreService::ForgetDeclaredInput();
    CollisionManagerService::Reset();
    ZNReleaseGameDataHandles();
    (void)resources->Reset();
    return 0;
}
