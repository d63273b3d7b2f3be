// The net stream per message: a batch of 101 recorded integer inputs (what the playing machine
// sends at most per batch) and a turn-end validation with sixteen Grib checks and a 4 KiB task
// schedule, each written into the stream's reused buffer and read back into a new record, against
// copying the same bytes into a new buffer in the same run.
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "code/brantle/net/messages/NetStoredMessageArray.h"
#include "code/brantle/net/stream/NetStream.h"
#include "engine/runtime/object/ZefClass.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

template <class T> ZefPtr<T> New()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

ZefPtr<XContainer> Batch()
{
    ZefPtr<NetStoredIntMessageArray> batch = New<NetStoredIntMessageArray>();
    constexpr uint32_t kCount = 101;
    uint32_t* ids = batch->m_Msg.Edit(kCount);
    uint32_t* times = batch->m_Time.Edit(kCount);
    int32_t* values = batch->m_Value1.Edit(kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        ids[i] = 0x8000 + i % 40;
        times[i] = 20 * i;
        values[i] = int32_t(i * 7);
    }
    return ZefPtr<XContainer>(batch.Get());
}

ZefPtr<XContainer> Validation()
{
    ZefPtr<GameStateValidationMsg> message = New<GameStateValidationMsg>();
    std::string schedule = "Category = 1\n";
    while (schedule.size() < 4096)
        schedule += "\t123460\tActiveObjectRegistrationService\n";
    message->m_TaskVerificationString = schedule.c_str();
    message->m_CurrentCamera = "Camera.Chase";
    for (int i = 0; i < 16; ++i) {
        ZefPtr<GribDataChecksums> check = New<GribDataChecksums>();
        check->m_Team = uint8_t(i / 4);
        check->m_Pos = 0x720DCDCDu + uint32_t(i);
        // a benchmark's set-up and timed calls: their status is not what it measures
        (void)message->m_GribCheck.Append(check.Get());
    }
    return ZefPtr<XContainer>(message.Get());
}

ZefPtr<XContainer> Message(int64_t which)
{
    (void)ZefRegisterPendingClasses();
    return which == 0 ? Batch() : Validation();
}

void BM_NetStreamWriteAndRead(benchmark::State& state)
{
    NetStream stream;
    (void)ZNRegisterNetGameClasses(&stream);
    ZefPtr<XContainer> message = Message(state.range(0));
    uint32_t length = 0;
    for (auto _ : state) {
        (void)stream.WriteToBuffer(message.Get());
        const uint8_t* bytes = stream.GetWrittenData(&length);
        stream.SetReadPosition(bytes, length);
        ZefPtr<XContainer> back = stream.Read();
        benchmark::DoNotOptimize(back.Get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
}
BENCHMARK(BM_NetStreamWriteAndRead)->Arg(0)->Arg(1);

// Baseline: the same bytes copied into a new buffer, as a stream without fields would cost.
void BM_SameBytesCopied(benchmark::State& state)
{
    NetStream stream;
    (void)ZNRegisterNetGameClasses(&stream);
    ZefPtr<XContainer> message = Message(state.range(0));
    (void)stream.WriteToBuffer(message.Get());
    uint32_t length = 0;
    const uint8_t* bytes = stream.GetWrittenData(&length);
    for (auto _ : state) {
        std::vector<uint8_t> copy(bytes, bytes + length);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
}
BENCHMARK(BM_SameBytesCopied)->Arg(0)->Arg(1);

} // namespace
