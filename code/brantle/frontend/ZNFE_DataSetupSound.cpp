// The sound options of the set-up service: the menu's verbs on the four volumes and the output
// mode. The service only writes the values; the front end applies the volumes to the channels.
#include "code/brantle/audio/AudioService.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/schemes/SchemeControlService.h"
#include "code/brantle/frontend/ZNFE_DataSetupService.h"
#include "engine/sound/SoundAudioManager.h"

#include <string>

namespace {

// The text of a name, or the accessor's own "missing" text for it.
std::string SoundOptionText(const char* name)
{
    const char* text = nullptr;
    (void)ZNGetDataString(name, &text); // a failure leaves the missing text
    return text != nullptr ? text : "";
}

struct SoundVolume
{
    const char* Verb;
    const char* Value;
    float ZNFE_SoundSet::*Field;
    const char* Display; // null: no toggle and no display value
};

constexpr SoundVolume kSoundVolumes[] = {
    {"Sfx", "Audio.Vol.Sfx", &ZNFE_SoundSet::Sfx, "ZND.Vol.Sfx"},
    {"Music", "Audio.Vol.Music", &ZNFE_SoundSet::Music, "ZND.Vol.Mus"},
    {"Ambient", "Audio.Vol.Ambient", &ZNFE_SoundSet::Ambient, "ZND.Vol.Amb"},
    {"Speech", "Audio.Vol.Speech", &ZNFE_SoundSet::Speech, nullptr},
};

void SoundOptionOutputMode(uint32_t mode)
{
    if (SoundAudioManager* manager = AudioService::GetAudioManager())
        (void)manager->SetOutputMode(mode != 0 ? 4 : 2); // a refusal keeps the output as it was
}

// A tenth up or down, held within 0 to 1; a sum that lands within rounding of a whole tenth
// becomes that tenth, so ten steps from 0 reach 1 exactly.
float SoundOptionStep(float volume, bool up)
{
    constexpr float kSnap = 1.0e-4f;
    float next = up ? volume + ZNFE_DataSetupService::kVolumeStep : volume - ZNFE_DataSetupService::kVolumeStep;
    if (next > 1.0f - kSnap)
        next = 1.0f;
    if (next < kSnap)
        next = 0.0f;
    return next;
}

} // namespace

void ZNFE_DataSetupService::SoundOptions(const char* verb)
{
    const std::string p2 = verb != nullptr ? verb : "";
    if (p2.empty())
        return;
    SoundSet current;
    for (const SoundVolume& volume : kSoundVolumes)
        (void)ZNGetDataFloat(volume.Value, &(current.*volume.Field)); // a missing volume reads 0
    (void)ZNGetDataBool("SAVE.SoundMode", &current.Mode);
    const std::string off = SoundOptionText("FETXT.Off");
    const std::string on = SoundOptionText("FETXT.On");
    const auto modeText = [](uint32_t mode) { return SoundOptionText(mode == 1 ? "FETXT.Stereo" : "FETXT.Mono"); };

    if (p2 == "Display") {
        for (const SoundVolume& volume : kSoundVolumes)
            if (volume.Display != nullptr)
                (void)ZNSetDataString(volume.Display, current.*volume.Field != 0.0f ? on.c_str() : off.c_str());
        (void)ZNSetDataString("Q.NameTemp", modeText(current.Mode).c_str());
    } else if (p2 == "Store") {
        s_StoredSound = current;
    } else if (p2 == "Revert") {
        (void)ZNSetDataFloat("Audio.Vol.Sfx", s_StoredSound.Sfx);
        (void)ZNSetDataFloat("Audio.Vol.Music", s_StoredSound.Music);
        (void)ZNSetDataFloat("Audio.Vol.Ambient", s_StoredSound.Ambient);
        (void)ZNSetDataFloat("Audio.Vol.Speech", s_StoredSound.Speech);
        (void)ZNSetDataInt("SAVE.SoundMode", int32_t(s_StoredSound.Mode));
        current = s_StoredSound;
        SoundOptionOutputMode(current.Mode);
    } else if (p2 == "Audio") {
        current.Mode = current.Mode != 0 ? 0 : 1;
        (void)ZNSetDataString("Q.NameTemp", modeText(current.Mode).c_str());
        (void)ZNSetDataInt("SAVE.SoundMode", int32_t(current.Mode));
        SoundOptionOutputMode(current.Mode);
    } else if (p2 == "Save") {
        if (SchemeControlService::GetInstance() != nullptr)
            SchemeWriteSaveGame(); // a failure is logged there
    } else {
        for (const SoundVolume& volume : kSoundVolumes) {
            float& value = current.*volume.Field;
            const std::string name = volume.Verb;
            if (p2 == name && volume.Display != nullptr) {
                value = value != 0.0f ? 0.0f : 1.0f;
                (void)ZNSetDataString(volume.Display, value != 0.0f ? on.c_str() : off.c_str());
                (void)ZNSetDataFloat(volume.Value, value);
            } else if (p2 == name + "+") {
                if (value < 1.0f) {
                    value = SoundOptionStep(value, true);
                    (void)ZNSetDataFloat(volume.Value, value);
                }
            } else if (p2 == name + "-") {
                if (value > 0.0f) {
                    value = SoundOptionStep(value, false);
                    (void)ZNSetDataFloat(volume.Value, value);
                }
            }
        }
    }
    (void)ZNSetDataInt("ZND.SoundOptionsChanged", current == s_StoredSound ? 0 : 1);
}
