#pragma once
// The store through which every translated input passes before it reaches the game. The input
// translation hands each message to one of the six record operations with its dispatch time (the
// next 20 ms logic tick); the store holds it until the task manager reaches that time and then
// broadcasts it, so input only ever takes effect on logic-tick boundaries. Due messages go out
// kind by kind (plain, int, two-int, text, float, two-float), in recording order within a kind.
//
// A message recorded by a handler while a dispatch pass runs waits in a side queue and goes out in
// a later pass. While the network game service sets Recording, recordable messages (not local-only,
// not while the chat console or the in-game menu is open, and only while the current team plays on
// this machine) are also collected per kind and sent to the other machines in batches: at the end
// of every update, or at once when a kind has collected 101. Without a network game the batches are
// dropped. Texts are copied into the store. "GameLogic.GameLoadComplete" empties it, so nothing
// recorded before a game began is dispatched in it.
//
// With "/RECORDINPUT:<file>" every dispatched message is also written to a recording (saved when
// the store ends); with "/REPLAYINPUT:<file>" the recording's messages of each phase entry are
// handed to the store when that entry comes, so the run repeats the recorded input at the same
// logical times. Main thread only.
//
// What another machine sends is taken only as far as this machine would have recorded and sent it
// itself: a registered id, not local-only, of the kind its producer records it as (the input
// translation declares its mappings, and whatever this machine records is declared by that), and
// carried out only while the sender's team is the one in turn when its time comes.
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "code/brantle/net/records/Player.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BaseNetMsg;
class InputRecording;
struct RecordedInput;
class NetStoredMessageArray;

class ReplayMessageStoreService : public Service, public ZNSingleInstance<ReplayMessageStoreService>
{
    ZEF_DECLARE_CLASS(ReplayMessageStoreService, Service, "{12deeb1d-9960-4b79-a3ef-639ca68ad67b}")
public:
    enum Kind : uint8_t
    {
        kPlain = 0,
        kInt = 1,
        kTwoInt = 2,
        kString = 3,
        kFloat = 4,
        kTwoFloat = 5,
        kKindCount = 6,
    };
    static constexpr int32_t kUpdateMs = 10;
    // A kind's send queue goes out at once when it holds more than this many messages.
    static constexpr size_t kBatchLimit = 100;
    static constexpr size_t kLocalOnlyCount = 32;
    // Most messages of one kind from one other machine waiting at once; beyond it a peer's messages
    // are refused (an honest machine sends at most 101 a batch, every 10 ms, for the next ticks).
    static constexpr size_t kPeerPendingLimit = 4096;
    static const char* const kLocalOnlyNames[kLocalOnlyCount];

    struct StoredMessage
    {
        Kind Type = kPlain;
        uint16_t Id = 0;
        uint32_t Time = 0;
        int32_t Int1 = 0;
        int32_t Int2 = 0;
        float Float1 = 0.0f;
        float Float2 = 0.0f;
        XString Text;
        // The player whose machine sent it; null for this machine's own input.
        ZefPtr<Player> Sender;
    };

    ReplayMessageStoreService();
    ~ReplayMessageStoreService() override;
    ReplayMessageStoreService(const ReplayMessageStoreService&) = delete;
    ReplayMessageStoreService& operator=(const ReplayMessageStoreService&) = delete;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The record operations: nothing happens while no store exists.
    static void RecordMessage(uint16_t id, uint32_t time);
    static void RecordIntMessage(uint16_t id, int32_t value, uint32_t time);
    static void RecordTwoIntMessage(uint16_t id, int32_t value1, int32_t value2, uint32_t time);
    static void RecordFloatMessage(uint16_t id, uint32_t time, float value);
    static void RecordTwoFloatMessage(uint16_t id, uint32_t time, float value1, float value2);
    static void RecordStringMessage(uint16_t id, const char* text, uint32_t time);

    // ⌈time / 10⌉ × 10 in unsigned 32-bit arithmetic.
    static uint32_t RoundTime(uint32_t time) { return (time + 9u) / 10u * 10u; }

    void Initialize();
    bool IsRecordable(uint16_t id) const;
    void SendPending();
    void ClearAll();
    // A message received from another machine: straight into its kind's dispatch queue.
    void Accept(StoredMessage message);
    // Every message of a batch the sender's machine sent, in its order; a batch whose arrays differ
    // in length is taken only as far as all of them reach. A message this machine would not send
    // itself (no registered game message, local-only, a kind its producer never records it as) or
    // one beyond the sender's kPeerPendingLimit is passed over and counted in refused, with one log line for
    // the batch naming the sender. The count taken.
    uint32_t AcceptBatch(const NetStoredMessageArray* batch, Player* sender = nullptr, uint32_t* refused = nullptr);
    // Whether a peer's message of this id and kind is one this machine would send itself.
    bool IsPeerInput(uint16_t id, Kind kind);

    // The kinds each input message is recorded as, declared by whatever produces input (the input
    // translation for its mappings); a record operation declares its own message too. Kept for
    // the whole run, so a declaration made before the store exists counts.
    static void DeclareInput(uint16_t id, Kind kind);
    static bool IsDeclaredInput(uint16_t id, Kind kind);
    static void ForgetDeclaredInput(); // for tests

    void SetRecording(bool recording) { m_SendRecording = recording; }
    bool IsRecording() const { return m_SendRecording; }
    bool IsDispatching() const { return m_Dispatching; }
    // The flow's in-game menu: while it shows nothing is recordable.
    static void SetInGameMenuShown(bool shown);
    // The flow entered a phase (its clock starts again): recorded input is counted per entry.
    static void PhaseEntered();
    uint32_t GetPhaseEntry() const { return m_PhaseEntry; }
    // The recording made so far (null without "/RECORDINPUT"), and a recording to replay.
    const InputRecording* GetRecording() const { return m_Recording.get(); }
    // Records from now on; the recording is saved to path (none when empty) as the store ends.
    void StartRecording(const char* path);
    void SetReplay(std::vector<RecordedInput> replay);
    void SaveRecording();

    size_t GetPendingCount(Kind kind) const { return m_Dispatch[kind].size() + m_Side[kind].size(); }
    size_t GetSendQueueCount(Kind kind) const { return m_Send[kind].size(); }
    const std::vector<uint16_t>& GetLocalOnlyTable() const { return m_LocalOnly; }
    // Batches handed to the network game service, or dropped without one, since construction.
    uint32_t GetBatchCount() const { return m_Batches; }

private:
    void Record(StoredMessage message);
    void OfferForSending(const StoredMessage& message);
    void SendQueue(Kind kind);
    void Dispatch(const StoredMessage& message, uint32_t now);
    bool SenderMayDispatch(const StoredMessage& message);
    void WriteToRecording(const StoredMessage& message);
    void AcceptReplayed();
    void OpenRecordingFiles();

    std::vector<StoredMessage> m_Dispatch[kKindCount];
    std::vector<StoredMessage> m_Side[kKindCount];
    std::vector<StoredMessage> m_Send[kKindCount];
    std::vector<uint16_t> m_LocalOnly;
    MessageInterestHolder m_LoadCompleteInterest;
    bool m_Dispatching = false;
    bool m_SendRecording = false;
    bool m_HotSeatHoldReported = false; // the hot seat's hold said once until input is taken again
    std::unique_ptr<InputRecording> m_Recording;
    std::string m_RecordPath;
    std::vector<RecordedInput> m_Replay;
    size_t m_ReplayNext = 0;
    uint32_t m_PhaseEntry = 0;
    bool m_ReplayPending = false;
    bool m_ReplayFinished = false;
    uint32_t m_ClearCount = 0;
    uint32_t m_Batches = 0;
    // Peers' messages dropped in this pass for coming out of their sender's turn.
    uint32_t m_OutOfTurn = 0;
    ZefPtr<Player> m_OutOfTurnSender;
    const char* m_OutOfTurnName = "";
};
