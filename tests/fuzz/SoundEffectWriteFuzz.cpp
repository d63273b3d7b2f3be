// libFuzzer target: arbitrary bytes as a run of writes to playing sounds: room-effect property
// writes (any set, property, size and value) to a 3-D sound, its object and an object group, and
// per-entry values of a sample group, with updates between them. Whatever is written, the sounds
// play on and the system shuts down with nothing left over.
#include "engine/runtime/base/ZefReportError.h"
#include "engine/sound/SoundSystem.h"
#include "engine/sound/banks/SoundEffectRecord.h"
#include "engine/sound/banks/SoundObject.h"
#include "tests/engine/sound/SoundTestFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SoundMemoryFiles files;
    files.Put("Audio/p.cpd", SoundWriteProject(SoundTestProject{}));
    SoundTestSampleBank samples;
    samples.Id = 1;
    samples.Samples = {{1, 1, 22050, 0, 0, SoundBytes(4000, 7), ""}};
    files.Put("Audio/s.sab", SoundWriteSampleBank(samples));
    SoundTestObjectBank objects;
    objects.Id = 1;
    SoundTestObject hum;
    hum.Flags = 1; // 3-D
    hum.Entries = {{1, 0}};
    SoundTestObject band;
    band.Flags = 1 | 0x08; // a 3-D object group of the hum
    band.Entries = {{1, 0}};
    SoundTestObject chord;
    chord.Flags = 0x20; // a 2-D sample group
    chord.Entries = {{1, 0}, {1, 0}};
    objects.Objects = {hum, band, chord};
    files.Put("Audio/o.sob", SoundWriteObjectBank(objects));
    SoundSystem system;
    SoundSettings settings;
    settings.Folder = "Audio";
    settings.SettingsByteB = 1; // room-effect sources, as the game asks for
    if (!system.LoadProject("p", settings) || system.LoadSampleBank("s", 63) != 1 ||
        system.LoadObjectBank("o", -1) != 1)
        std::abort();
    SoundObject* object[3] = {system.GetObject(1, 0), system.GetObject(1, 1), system.GetObject(1, 2)};
    SoundInstance* instance[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (!object[i] || !(instance[i] = object[i]->CreateInstance()))
            std::abort();
        (void)instance[i]->Play();
    }
    // Each write: a target byte, a set byte, the property (4 bytes), a size byte and the value.
    const ZefGuid* sets[3] = {&kSoundEaxSourceSet, &kSoundEaxBufferSet, &kSoundEaxSlotIds[0]};
    size_t at = 0;
    for (int step = 0; step < 64 && at + 7 <= size; ++step) {
        const uint8_t target = data[at];
        const ZefGuid& set = *sets[data[at + 1] % 3];
        uint32_t property;
        std::memcpy(&property, data + at + 2, 4);
        const uint32_t want = data[at + 6];
        at += 7;
        uint8_t value[256] = {};
        const uint32_t have = uint32_t(size - at < want ? size - at : want);
        std::memcpy(value, data + at, have);
        at += have;
        switch (target % 4) {
        case 0:
            (void)instance[0]->SetEffectProperty(set, property, value, want);
            (void)instance[0]->GetEffectProperty(set, property, value, want);
            break;
        case 1:
            (void)object[0]->SetEffectProperty(set, property, value, want);
            break;
        case 2:
            (void)instance[1]->SetEffectProperty(set, property, value, want);
            break;
        default: {
            float v;
            std::memcpy(&v, value, 4);
            (void)instance[2]->SetTableValue(property % 4, v);
        }
        }
        if (target & 0x80)
            (void)instance[0]->Play();
        for (auto* i : instance)
            (void)i->Update();
        (void)system.Update();
    }
    for (int i = 0; i < 3; ++i)
        object[i]->ReleaseInstance(instance[i]);
    system.Shutdown();
    return 0;
}
