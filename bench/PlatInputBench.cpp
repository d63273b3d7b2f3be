// The cost of the input devices per event: a frame's worth of key and mouse events through
// SDL's queue, translated and buffered, against the queue alone.
#include "engine/platform/input/PlatInputDevices.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

namespace {
constexpr int kEventsPerFrame = 64;

void PushFrame()
{
    for (int i = 0; i < kEventsPerFrame; ++i) {
        SDL_Event event{};
        if (i % 2) {
            event.type = SDL_MOUSEMOTION;
            event.motion.xrel = 3;
            event.motion.yrel = -1;
        } else {
            event.type = (i / 2) % 2 ? SDL_KEYUP : SDL_KEYDOWN;
            event.key.keysym.scancode = SDL_SCANCODE_W;
        }
        SDL_PushEvent(&event);
    }
}
} // namespace

// Baseline: the same events pushed and taken from SDL's queue with nothing done to them.
static void BM_SdlQueueBaseline(benchmark::State& state)
{
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    for (auto _ : state) {
        PushFrame();
        SDL_Event event;
        int taken = 0;
        while (SDL_PollEvent(&event))
            ++taken;
        benchmark::DoNotOptimize(taken);
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    state.SetItemsProcessed(state.iterations() * kEventsPerFrame);
}
BENCHMARK(BM_SdlQueueBaseline);

static void BM_InputDevicesFrame(benchmark::State& state)
{
    PlatInputDevices devices;
    if (!devices.Open()) {
        state.SkipWithError(devices.LastError().c_str());
        return;
    }
    PlatInputEvent events[PlatInputDevices::kBufferedEvents];
    for (auto _ : state) {
        PushFrame();
        devices.PumpEvents();
        size_t keys = 0, moves = 0;
        devices.ReadEvents(kPlatKeyboardDevice, events, std::size(events), keys);
        devices.ReadEvents(kPlatMouseDevice, events, std::size(events), moves);
        benchmark::DoNotOptimize(keys + moves);
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerFrame);
}
BENCHMARK(BM_InputDevicesFrame);
