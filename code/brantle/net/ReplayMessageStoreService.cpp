#include "code/brantle/net/ReplayMessageStoreService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/net/ChatService.h"
#include "code/brantle/net/InputRecording.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/messages/NetStoredMessageArray.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <unordered_map>

namespace {

bool s_InGameMenuShown = false;

// Each declared input id with a bit for every kind it is recorded as.
std::unordered_map<uint16_t, uint8_t>& DeclaredInput()
{
    static std::unordered_map<uint16_t, uint8_t> declared;
    return declared;
}

const char* StoreMessageName(uint16_t id)
{
    const char* name = nullptr;
    MessageRegistrationService* registry = MessageRegistrationService::Get();
    if (registry == nullptr || ZefFailed(registry->GetMessageName(id, &name)) || name == nullptr)
        return "Unknown Message";
    return name;
}

const char* StoreSenderName(const Player* sender)
{
    return sender != nullptr ? sender->m_Nick.GetText() : "(unknown)";
}

// Builds the record in the message ring; when the ring is full, on the stack, so recorded input is
// never lost on one machine and kept on another.
template <class Record, class... Args> void Broadcast(uint16_t id, const Args&... args)
{
    if (Record* record = ZefNewMessage<Record>(id, args...)) {
        // without the registry nobody listens; the listeners' answers are their own
        (void)MessageRegistrationService::SendMessage(record);
        return;
    }
    Record local(id, args...);
    // without the registry nobody listens; the listeners' answers are their own
    (void)MessageRegistrationService::SendMessage(&local);
}

} // namespace

const char* const ReplayMessageStoreService::kLocalOnlyNames[kLocalOnlyCount] = {
    "HUD.TogglePlayerNames",
    "Input.KeyTyped",
    "Chat.ToggleConsole",
    "Chat.CloseConsole",
    "App.Pause",
    "Input.OpenPanelPressed",
    "Input.MouseMoved",
    "Input.MouseMoved.Captured",
    "Camera.LocalPressed",
    "Camera.LocalReleased",
    "Input.ClosePanelPressed",
    "Input.QuitMovie.Released",
    "Input.QuitMovie.Pressed",
    "Input.Menu.Left",
    "Input.Menu.Right",
    "Input.Menu.Up",
    "Input.Menu.Down",
    "Input.Menu.Left.Release",
    "Input.Menu.Right.Release",
    "Input.Menu.Up.Release",
    "Input.Menu.Down.Release",
    "Input.Menu.Select",
    "Input.Menu.Cancel",
    "Input.Menu.SelectReleased",
    "Input.Menu.CancelReleased",
    "Input.PageUp",
    "Input.PageDown",
    "Input.LeftMousePressed",
    "Input.LeftMouseReleased",
    "Input.RightMousePressed",
    "Input.RightMouseReleased",
    "Input.StartButton",
};

ReplayMessageStoreService::ReplayMessageStoreService() = default;

ReplayMessageStoreService::~ReplayMessageStoreService()
{
    SaveRecording();
}

void ReplayMessageStoreService::OpenRecordingFiles()
{
    const AppData* data = ZNPeekAppData();
    if (data == nullptr)
        return;
    // The file is named once, at start: a later change of the option never redirects the save.
    if (!data->RecordInputFile.IsEmpty())
        StartRecording(data->RecordInputFile.c_str());
    if (!data->ReplayInputFile.IsEmpty()) {
        std::vector<RecordedInput> replay;
        if (ZefSucceeded(InputRecording::Load(data->ReplayInputFile.c_str(), replay)))
            SetReplay(std::move(replay));
        else
            *ZefGetLog() << "ReplayMessageStoreService: no input is replayed from '" << data->ReplayInputFile.c_str()
                         << "'\n";
    }
}

void ReplayMessageStoreService::StartRecording(const char* path)
{
    m_Recording = std::make_unique<InputRecording>();
    m_RecordPath = path != nullptr ? path : "";
}

void ReplayMessageStoreService::SetReplay(std::vector<RecordedInput> replay)
{
    m_Replay = std::move(replay);
    m_ReplayNext = 0;
    m_ReplayPending = true;
    m_ReplayFinished = false;
}

void ReplayMessageStoreService::SaveRecording()
{
    if (!m_Recording || m_RecordPath.empty())
        return;
    if (ZefFailed(m_Recording->Save(m_RecordPath.c_str())))
        *ZefGetLog() << "ReplayMessageStoreService: the input recording could not be saved\n";
}

void ReplayMessageStoreService::PhaseEntered()
{
    if (ReplayMessageStoreService* store = GetInstance()) {
        ++store->m_PhaseEntry;
        // Taken at the next update: the entry's own start (a game's first clear) comes first.
        store->m_ReplayPending = !store->m_Replay.empty();
    }
}

void ReplayMessageStoreService::AcceptReplayed()
{
    m_ReplayPending = false;
    MessageRegistrationService* registry = MessageRegistrationService::Get();
    // Entries of earlier phase entries that never came are passed over.
    while (m_ReplayNext < m_Replay.size() && m_Replay[m_ReplayNext].Section <= m_PhaseEntry) {
        const RecordedInput& entry = m_Replay[m_ReplayNext++];
        if (entry.Section != m_PhaseEntry)
            continue;
        int16_t id = -1;
        if (registry == nullptr || !registry->IsMessageRegistered(entry.Name.c_str()) ||
            ZefFailed(registry->FindMessage(entry.Name.c_str(), &id))) {
            *ZefGetLog() << "ReplayMessageStoreService: '" << entry.Name.c_str()
                         << "' is no message of this program; not replayed\n";
            continue;
        }
        Accept(StoredMessage{Kind(entry.Kind),
                             uint16_t(id),
                             entry.Time,
                             entry.Int1,
                             entry.Int2,
                             entry.Float1,
                             entry.Float2,
                             XString(entry.Text.c_str()),
                             {}});
    }
}

void ReplayMessageStoreService::WriteToRecording(const StoredMessage& message)
{
    const char* name = nullptr;
    MessageRegistrationService* registry = MessageRegistrationService::Get();
    if (registry == nullptr || ZefFailed(registry->GetMessageName(message.Id, &name)) || name == nullptr)
        return; // an engine message has no name to replay it by
    RecordedInput entry;
    entry.Section = m_PhaseEntry;
    entry.Time = message.Time;
    entry.Kind = message.Type;
    entry.Name = name;
    entry.Int1 = message.Int1;
    entry.Int2 = message.Int2;
    entry.Float1 = message.Float1;
    entry.Float2 = message.Float2;
    entry.Text = message.Text.c_str();
    (void)m_Recording->Add(entry); // a full recording has said so once
    // The recording is written at the end; the drive tests see each message go in here.
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "ReplayMessageStoreService: records " << name << " at " << message.Time << "\n";
}

void ReplayMessageStoreService::SetInGameMenuShown(bool shown)
{
    s_InGameMenuShown = shown;
}

void ReplayMessageStoreService::Initialize()
{
    m_LocalOnly.assign(kLocalOnlyCount, 0);
    MessageRegistrationService* registry = MessageRegistrationService::Get();
    for (size_t i = 0; i < kLocalOnlyCount; ++i) {
        if (registry != nullptr && registry->IsMessageRegistered(kLocalOnlyNames[i])) {
            int16_t id = -1;
            (void)registry->FindMessage(kLocalOnlyNames[i], &id); // registered, as just asked: found
            m_LocalOnly[i] = uint16_t(id);
            continue;
        }
        *ZefGetLog() << "ReplayMessageStoreService::Initialize, message not found : " << kLocalOnlyNames[i] << "\n";
    }
    std::sort(m_LocalOnly.begin(), m_LocalOnly.end());
}

bool ReplayMessageStoreService::IsRecordable(uint16_t id) const
{
    if (ZNIsChatConsoleOpen() || s_InGameMenuShown)
        return false;
    if (std::binary_search(m_LocalOnly.begin(), m_LocalOnly.end(), id))
        return false;
    return ZNIsNetworkGame() && ZNIsCurrentTeamLocal();
}

void ReplayMessageStoreService::DeclareInput(uint16_t id, Kind kind)
{
    if (kind < kKindCount)
        DeclaredInput()[id] |= uint8_t(1u << kind);
}

bool ReplayMessageStoreService::IsDeclaredInput(uint16_t id, Kind kind)
{
    if (kind >= kKindCount)
        return false;
    const auto found = DeclaredInput().find(id);
    return found != DeclaredInput().end() && (found->second & (1u << kind)) != 0;
}

void ReplayMessageStoreService::ForgetDeclaredInput()
{
    DeclaredInput().clear();
}

bool ReplayMessageStoreService::IsPeerInput(uint16_t id, Kind kind)
{
    if ((id & kMsgRegisteredBit) == 0)
        return false; // an engine message (initialise, clean-up) is never a peer's
    MessageRegistrationService* registry = MessageRegistrationService::Get();
    const char* name = nullptr;
    if (registry == nullptr || ZefFailed(registry->GetMessageName(id, &name)) || name == nullptr)
        return false;
    if (m_LocalOnly.empty())
        Initialize(); // a store that was never initialised still knows what stays local
    if (std::binary_search(m_LocalOnly.begin(), m_LocalOnly.end(), id))
        return false;
    return IsDeclaredInput(id, kind);
}

void ReplayMessageStoreService::Record(StoredMessage message)
{
    // The hot seat of a network game runs its whole clock: the leader's input is held off until
    // the turn clock starts, so the hot seat ends at one known logic time on every machine and
    // the followers run through it without waiting behind the leader.
    if (m_SendRecording && IsRecordable(message.Id) && ZNDataIntOr("HotSeatTimeRemaining", 0) > 0) {
        if (!m_HotSeatHoldReported) {
            m_HotSeatHoldReported = true;
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                << "ReplayMessageStoreService: input held off until the turn clock starts\n";
        }
        return;
    }
    m_HotSeatHoldReported = false;
    // What this machine records it would send: another machine may send it too.
    DeclareInput(message.Id, message.Type);
    message.Time = RoundTime(message.Time);
    OfferForSending(message);
    const Kind kind = message.Type;
    (m_Dispatching ? m_Side[kind] : m_Dispatch[kind]).push_back(std::move(message));
}

void ReplayMessageStoreService::OfferForSending(const StoredMessage& message)
{
    if (!m_SendRecording || !IsRecordable(message.Id))
        return;
    std::vector<StoredMessage>& queue = m_Send[message.Type];
    queue.push_back(message);
    if (queue.size() > kBatchLimit)
        SendQueue(message.Type);
}

namespace {

template <class Batch> ZefPtr<Batch> NewBatch()
{
    return ZefPtr<Batch>(static_cast<Batch*>(Batch::sClass.CreateInstance()));
}

// The message ids and times of every batch kind; the values by kind below.
void FillCommon(NetStoredMessageArray* batch, const std::vector<ReplayMessageStoreService::StoredMessage>& queue)
{
    const uint32_t n = uint32_t(queue.size());
    uint32_t* ids = batch->m_Msg.Edit(n);
    uint32_t* times = batch->m_Time.Edit(n);
    for (uint32_t i = 0; ids != nullptr && times != nullptr && i < n; ++i) {
        ids[i] = queue[i].Id;
        times[i] = queue[i].Time;
    }
}

ZefPtr<NetStoredMessageArray> PackBatch(ReplayMessageStoreService::Kind kind,
                                        const std::vector<ReplayMessageStoreService::StoredMessage>& queue)
{
    using Store = ReplayMessageStoreService;
    const uint32_t n = uint32_t(queue.size());
    ZefPtr<NetStoredMessageArray> result;
    switch (kind) {
    case Store::kPlain:
        result = NewBatch<NetStoredMessageArray>();
        break;
    case Store::kString: {
        ZefPtr<NetStoredStringMessageArray> batch = NewBatch<NetStoredStringMessageArray>();
        if (XString* texts = batch ? batch->m_Text.Edit(n) : nullptr)
            for (uint32_t i = 0; i < n; ++i)
                texts[i] = queue[i].Text;
        result = batch.Get();
        break;
    }
    case Store::kInt:
    case Store::kTwoInt: {
        ZefPtr<NetStoredIntMessageArray> one;
        ZefPtr<NetStoredTwoIntMessageArray> two;
        int32_t* first = nullptr;
        int32_t* second = nullptr;
        if (kind == Store::kInt) {
            one = NewBatch<NetStoredIntMessageArray>();
            first = one ? one->m_Value1.Edit(n) : nullptr;
            result = one.Get();
        } else {
            two = NewBatch<NetStoredTwoIntMessageArray>();
            first = two ? two->m_Value1.Edit(n) : nullptr;
            second = two ? two->m_Value2.Edit(n) : nullptr;
            result = two.Get();
        }
        for (uint32_t i = 0; first != nullptr && i < n; ++i) {
            first[i] = queue[i].Int1;
            if (second != nullptr)
                second[i] = queue[i].Int2;
        }
        break;
    }
    case Store::kFloat:
    case Store::kTwoFloat: {
        ZefPtr<NetStoredFloatMessageArray> one;
        ZefPtr<NetStoredTwoFloatMessageArray> two;
        float* first = nullptr;
        float* second = nullptr;
        if (kind == Store::kFloat) {
            one = NewBatch<NetStoredFloatMessageArray>();
            first = one ? one->m_Value1.Edit(n) : nullptr;
            result = one.Get();
        } else {
            two = NewBatch<NetStoredTwoFloatMessageArray>();
            first = two ? two->m_Value1.Edit(n) : nullptr;
            second = two ? two->m_Value2.Edit(n) : nullptr;
            result = two.Get();
        }
        for (uint32_t i = 0; first != nullptr && i < n; ++i) {
            first[i] = queue[i].Float1;
            if (second != nullptr)
                second[i] = queue[i].Float2;
        }
        break;
    }
    default:
        break;
    }
    if (result)
        FillCommon(result.Get(), queue);
    return result;
}

// Sends the queue as one batch; a batch longer than the link carries goes as two halves, each
// split again as long as needed, so no recorded input is lost on its way (one message too long by
// itself is refused, with the service's error).
void SendBatches(NetService* net, ReplayMessageStoreService::Kind kind,
                 const std::vector<ReplayMessageStoreService::StoredMessage>& queue)
{
    ZefPtr<NetStoredMessageArray> batch = PackBatch(kind, queue);
    if (!batch || net->SendToAll(batch.Get()) != kNetTooLong || queue.size() < 2)
        return;
    using Part = std::vector<ReplayMessageStoreService::StoredMessage>;
    const auto middle = queue.begin() + std::ptrdiff_t(queue.size() / 2);
    SendBatches(net, kind, Part(queue.begin(), middle));
    SendBatches(net, kind, Part(middle, queue.end()));
}

} // namespace

void ReplayMessageStoreService::SendQueue(Kind kind)
{
    if (m_Send[kind].empty())
        return;
    std::vector<StoredMessage> queue;
    queue.swap(m_Send[kind]);
    ++m_Batches;
    NetService* net = NetService::GetInstance();
    if (net == nullptr)
        return; // no other machine: the batch goes nowhere
    SendBatches(net, kind, queue);
}

void ReplayMessageStoreService::SendPending()
{
    static const Kind kSendOrder[kKindCount] = {kPlain, kString, kInt, kTwoInt, kFloat, kTwoFloat};
    for (Kind kind : kSendOrder)
        SendQueue(kind);
}

void ReplayMessageStoreService::ClearAll()
{
    for (int kind = 0; kind < kKindCount; ++kind) {
        m_Dispatch[kind].clear();
        m_Side[kind].clear();
        m_Send[kind].clear();
    }
    ++m_ClearCount;
}

void ReplayMessageStoreService::Accept(StoredMessage message)
{
    if (message.Type >= kKindCount)
        return;
    message.Time = RoundTime(message.Time);
    const Kind kind = message.Type;
    m_Dispatch[kind].push_back(std::move(message));
}

uint32_t ReplayMessageStoreService::AcceptBatch(const NetStoredMessageArray* batch, Player* sender, uint32_t* refused)
{
    if (refused != nullptr)
        *refused = 0;
    const ZefClass* cls = batch != nullptr ? const_cast<NetStoredMessageArray*>(batch)->GetClass() : nullptr;
    if (cls == nullptr)
        return 0;
    uint32_t n = std::min(batch->m_Msg.GetCount(), batch->m_Time.GetCount());
    Kind kind = kPlain;
    const MFieldArray<int32_t>* ints[2] = {nullptr, nullptr};
    const MFieldArray<float>* floats[2] = {nullptr, nullptr};
    const MFieldArray<XString>* texts = nullptr;
    if (cls == &NetStoredStringMessageArray::sClass) {
        kind = kString;
        texts = &static_cast<const NetStoredStringMessageArray*>(batch)->m_Text;
    } else if (cls == &NetStoredIntMessageArray::sClass) {
        kind = kInt;
        ints[0] = &static_cast<const NetStoredIntMessageArray*>(batch)->m_Value1;
    } else if (cls == &NetStoredTwoIntMessageArray::sClass) {
        kind = kTwoInt;
        ints[0] = &static_cast<const NetStoredTwoIntMessageArray*>(batch)->m_Value1;
        ints[1] = &static_cast<const NetStoredTwoIntMessageArray*>(batch)->m_Value2;
    } else if (cls == &NetStoredFloatMessageArray::sClass) {
        kind = kFloat;
        floats[0] = &static_cast<const NetStoredFloatMessageArray*>(batch)->m_Value1;
    } else if (cls == &NetStoredTwoFloatMessageArray::sClass) {
        kind = kTwoFloat;
        floats[0] = &static_cast<const NetStoredTwoFloatMessageArray*>(batch)->m_Value1;
        floats[1] = &static_cast<const NetStoredTwoFloatMessageArray*>(batch)->m_Value2;
    } else if (cls != &NetStoredMessageArray::sClass) {
        return 0;
    }
    for (const auto* values : ints)
        if (values != nullptr)
            n = std::min(n, values->GetCount());
    for (const auto* values : floats)
        if (values != nullptr)
            n = std::min(n, values->GetCount());
    if (texts != nullptr)
        n = std::min(n, texts->GetCount());
    // Each sender has its own share of the queue, so one peer's flood leaves room for the others.
    size_t waiting = 0;
    for (const StoredMessage& queued : m_Dispatch[kind])
        waiting += queued.Sender.Get() == sender ? 1 : 0;
    uint32_t taken = 0;
    uint32_t passedOver = 0;
    const char* firstRefused = nullptr;
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t id = uint16_t(batch->m_Msg[i]); // the low 16 bits name the message
        if (!IsPeerInput(id, kind) || waiting >= kPeerPendingLimit) {
            if (passedOver++ == 0)
                firstRefused = (id & kMsgRegisteredBit) != 0 ? StoreMessageName(id) : "an engine message";
            continue;
        }
        ++taken;
        ++waiting;
        StoredMessage message;
        message.Type = kind;
        message.Id = id;
        message.Sender = ZefPtr<Player>(sender);
        message.Time = batch->m_Time[i];
        message.Int1 = ints[0] != nullptr ? (*ints[0])[i] : 0;
        message.Int2 = ints[1] != nullptr ? (*ints[1])[i] : 0;
        message.Float1 = floats[0] != nullptr ? (*floats[0])[i] : 0.0f;
        message.Float2 = floats[1] != nullptr ? (*floats[1])[i] : 0.0f;
        if (texts != nullptr)
            message.Text = (*texts)[i];
        Accept(std::move(message));
    }
    if (passedOver != 0) {
        *ZefGetLog() << "ReplayMessageStoreService: refused " << passedOver << " of " << n << " input messages from '"
                     << StoreSenderName(sender) << "' (first '" << firstRefused << "' as kind " << uint32_t(kind)
                     << ")\n";
        if (refused != nullptr)
            *refused = passedOver;
    }
    return taken;
}

bool ReplayMessageStoreService::SenderMayDispatch(const StoredMessage& message)
{
    if (!message.Sender)
        return true; // this machine's own input, or a recording's
    // Asked when the message is due, not when it arrived: a machine that runs behind the sender
    // may still be finishing the turn before, and at the same logical time it is in the same turn.
    NetService* net = NetService::GetInstance();
    if (net != nullptr && net->IsPlayerInTurn(message.Sender.Get()))
        return true;
    if (m_OutOfTurn++ == 0) {
        m_OutOfTurnSender = message.Sender;
        m_OutOfTurnName = StoreMessageName(message.Id);
    }
    return false;
}

void ReplayMessageStoreService::Dispatch(const StoredMessage& message, uint32_t now)
{
    if (!SenderMayDispatch(message))
        return;
    if (message.Time < now) {
        const char* name = nullptr;
        MessageRegistrationService* registry = MessageRegistrationService::Get();
        if (registry == nullptr || ZefFailed(registry->GetMessageName(message.Id, &name)) || name == nullptr)
            name = "Unknown Message";
        XTextStream& log = *ZefGetLog();
        log << "A message is being sent too late: "
            << "\r\n";
        log << "  Message        = " << name << "\r\n";
        log << "  Scheduled time = " << message.Time << "\r\n";
        log << "  Actual time    = " << now << "\r\n";
    }
    if (m_Recording)
        WriteToRecording(message);
    switch (message.Type) {
    case kPlain:
        Broadcast<TaskMessage>(message.Id);
        break;
    case kInt:
        Broadcast<IntMessage>(message.Id, message.Int1);
        break;
    case kTwoInt:
        Broadcast<TwoIntMessage>(message.Id, message.Int1, message.Int2);
        break;
    case kString:
        // The text stays ours until the broadcast returns; a receiver copies what it keeps.
        Broadcast<PointerMessage>(message.Id, reinterpret_cast<uintptr_t>(message.Text.c_str()));
        break;
    case kFloat:
        Broadcast<FloatMessage>(message.Id, message.Float1);
        break;
    case kTwoFloat:
        Broadcast<TwoFloatMessage>(message.Id, message.Float1, message.Float2);
        break;
    default:
        break;
    }
}

int32_t ReplayMessageStoreService::Update(uint32_t now)
{
    if (m_ReplayPending)
        AcceptReplayed();
    m_Dispatching = true;
    const uint32_t clears = m_ClearCount;
    for (int kind = 0; kind < kKindCount; ++kind) {
        // Most updates find nothing due: such a queue is left as it is (unless a handler cleared
        // the store in this pass, which throws away what the later kinds hold, as below).
        const std::vector<StoredMessage>& waiting = m_Dispatch[kind];
        if (m_ClearCount == clears &&
            std::none_of(waiting.begin(), waiting.end(), [now](const StoredMessage& m) { return m.Time <= now; }))
            continue;
        // The queue is walked from a copy of our own: a handler may accept or clear meanwhile.
        std::vector<StoredMessage> walking;
        walking.swap(m_Dispatch[kind]);
        std::vector<StoredMessage> kept;
        for (size_t i = 0; i < walking.size(); ++i) {
            if (m_ClearCount != clears)
                break; // everything waiting was thrown away by a handler
            if (walking[i].Time > now) {
                kept.push_back(std::move(walking[i]));
                continue;
            }
            Dispatch(walking[i], now);
        }
        if (m_ClearCount != clears)
            continue;
        // Messages accepted during the walk follow the ones that were already waiting.
        for (StoredMessage& message : m_Dispatch[kind])
            kept.push_back(std::move(message));
        m_Dispatch[kind].swap(kept);
    }
    m_Dispatching = false;
    if (m_OutOfTurn != 0) {
        // One line a pass, however many a peer sent out of its turn.
        *ZefGetLog() << "ReplayMessageStoreService: dropped " << m_OutOfTurn << " input messages from '"
                     << StoreSenderName(m_OutOfTurnSender.Get()) << "' (first '" << m_OutOfTurnName
                     << "'): not that player's turn\n";
        m_OutOfTurn = 0;
        m_OutOfTurnSender.Reset();
    }
    for (int kind = 0; kind < kKindCount; ++kind) {
        for (StoredMessage& message : m_Side[kind])
            m_Dispatch[kind].push_back(std::move(message));
        m_Side[kind].clear();
    }
    SendPending();
    if (!m_Replay.empty() && !m_ReplayFinished && m_ReplayNext >= m_Replay.size()) {
        size_t waiting = 0;
        for (int kind = 0; kind < kKindCount; ++kind)
            waiting += GetPendingCount(Kind(kind));
        if (waiting == 0) {
            m_ReplayFinished = true;
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Input replay finished\n";
        }
    }
    return kUpdateMs;
}

ZefResult ReplayMessageStoreService::HandleMessage(TaskMessage* message)
{
    if (message != nullptr && message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        Initialize();
        OpenRecordingFiles();
        // Nothing recorded before a game began survives into it (the logic clock starts again).
        if (MessageRegistrationService::Get() != nullptr &&
            MessageRegistrationService::Get()->IsMessageRegistered("GameLogic.GameLoadComplete"))
            // registered, as just asked; the registry reports a refusal itself
            (void)ZNRegisterInterest(this, "GameLogic.GameLoadComplete", &m_LoadCompleteInterest);
        return S_OK;
    }
    if (message != nullptr && message->GetId() == kMsgCleanUp)
        SaveRecording();
    if (ZNIsInterestMessage(message, m_LoadCompleteInterest))
        ClearAll();
    return Service::HandleMessage(message);
}

void ReplayMessageStoreService::RecordMessage(uint16_t id, uint32_t time)
{
    if (ReplayMessageStoreService* store = GetInstance())
        store->Record(StoredMessage{kPlain, id, time, 0, 0, 0.0f, 0.0f, XString(), {}});
}

void ReplayMessageStoreService::RecordIntMessage(uint16_t id, int32_t value, uint32_t time)
{
    if (ReplayMessageStoreService* store = GetInstance())
        store->Record(StoredMessage{kInt, id, time, value, 0, 0.0f, 0.0f, XString(), {}});
}

void ReplayMessageStoreService::RecordTwoIntMessage(uint16_t id, int32_t value1, int32_t value2, uint32_t time)
{
    if (ReplayMessageStoreService* store = GetInstance())
        store->Record(StoredMessage{kTwoInt, id, time, value1, value2, 0.0f, 0.0f, XString(), {}});
}

void ReplayMessageStoreService::RecordFloatMessage(uint16_t id, uint32_t time, float value)
{
    if (ReplayMessageStoreService* store = GetInstance())
        store->Record(StoredMessage{kFloat, id, time, 0, 0, value, 0.0f, XString(), {}});
}

void ReplayMessageStoreService::RecordTwoFloatMessage(uint16_t id, uint32_t time, float value1, float value2)
{
    if (ReplayMessageStoreService* store = GetInstance())
        store->Record(StoredMessage{kTwoFloat, id, time, 0, 0, value1, value2, XString(), {}});
}

void ReplayMessageStoreService::RecordStringMessage(uint16_t id, const char* text, uint32_t time)
{
    if (ReplayMessageStoreService* store = GetInstance())
        store->Record(StoredMessage{kString, id, time, 0, 0, 0.0f, 0.0f, XString(text != nullptr ? text : ""), {}});
}

ZEF_IMPLEMENT_CLASS(ReplayMessageStoreService, Service)
