/*
 * Runs one object bank through a sound system built anew for each input. The project and sample
 * bank are fixed and must load, or the run aborts; only the object bank comes from the input, and
 * a refused one goes straight to shutdown.
 */
#include "tests/fuzz/FuzzSoundPlay.h"

#include "engine/sound/SoundSystem.h"
#include "engine/sound/banks/SoundObjectBank.h"
#include "tests/engine/sound/SoundTestFiles.h"

#include <cstdlib>

void FuzzPlayObjectBank(const uint8_t* data, size_t size)
{
    SoundMemoryFiles files;
    files.Put("Audio/p.cpd", SoundWriteProject(SoundTestProject{}));
    SoundTestSampleBank samples;
    samples.Id = 1;
    samples.Samples = {{1, 1, 22050, 0, 0, SoundBytes(400, 7), ""}, {2, 1, 11025, 0, 0, SoundBytes(300, 9), ""}};
    files.Put("Audio/s.sab", SoundWriteSampleBank(samples));
    files.Put("Audio/fuzz.sob", SoundBytes(data, data + size));
    SoundSystem system;
    SoundSettings settings;
    settings.Folder = "Audio";
    if (!system.LoadProject("p", settings))
        std::abort();
    if (system.LoadSampleBank("s", 63) != 1)
        std::abort();
    const int32_t id = system.LoadObjectBank("fuzz", -1);
    if (id != -1) {
        SoundObject* objects[16] = {};
        SoundInstance* instances[16] = {};
        int32_t count = 0;
        for (int32_t i = 0; i < 16; ++i) {
            SoundObject* object = system.GetObject(id, i);
            // The first index without an object ends the search, so at most 16 objects from the
            // front play.
            if (!object)
                break;
            objects[count] = object;
            instances[count] = object->CreateInstance();
            if (instances[count])
                (void)instances[count]->Play();
            // Counted even when no instance was made, which keeps both arrays in step; the release
            // loop skips the null entries.
            ++count;
        }
        for (int step = 0; step < 4; ++step)
            (void)system.Update();
        for (int32_t i = 0; i < count; ++i)
            if (instances[i])
                objects[i]->ReleaseInstance(instances[i]);
    }
    system.Shutdown();
}
