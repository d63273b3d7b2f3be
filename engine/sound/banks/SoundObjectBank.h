#pragma once
// An object bank (".sob"): the authored sound objects of one bank.
//
// Layout (little-endian): a 16-byte header {"CTF2", version (0x020000xx; bit 0: a name table
// follows the objects), object count, bank id}; per object a 44-byte common record {flags, volume
// group, volume, minimum and maximum start delay (float seconds), pitch (cents), pan, pan spread,
// entry count, loop count, reserved}, a 64-byte 3-D record for 3-D objects, the kind record
// (layered: a 32-byte layer header and 16-byte layers; sample group and object group: 16-byte
// entries; sample choice: 28-byte entries) and an optional envelope table {16-byte head with the
// count at offset 4, 16-byte points}; then the name table {object index, length n, n bytes} per
// object.
#include "engine/sound/banks/SoundObject.h"
#include "engine/sound/banks/SoundPlayContext.h"
#include "engine/sound/support/SoundPointerSet.h"

#include <cstdint>

class SoundFile;

constexpr uint32_t kSoundObjectBankMagic = 0x32465443; // "CTF2"
constexpr uint32_t kSoundObjectBankVersion = 0x02000000;
constexpr uint32_t kSoundObjectBankHasNames = 1;
constexpr int32_t kSoundObjectBankHeaderBytes = 16;
constexpr int32_t kSoundObjectCommonBytes = 44;
constexpr int32_t kSoundObject3DBytes = 64;
constexpr int32_t kSoundLayerHeaderBytes = 32;
constexpr int32_t kSoundGroupEntryBytes = 16;
constexpr int32_t kSoundChoiceEntryBytes = 28;
constexpr int32_t kSoundEnvelopeHeadBytes = 16;
constexpr int32_t kSoundEnvelopePointBytes = 16;

class SoundObjectBank
{
public:
    SoundObjectBank() = default;
    ~SoundObjectBank() { Release(); }
    SoundObjectBank(const SoundObjectBank&) = delete;
    SoundObjectBank& operator=(const SoundObjectBank&) = delete;

    // folder (ending in its separator) + name (+ ".sob"), start delays converted with the clock's
    // frequency: 0 or a result code; a failure keeps no object. The file's id is taken. A start
    // delay outside 0..3600 s (or not a number) or a pitch beyond eight octaves is refused
    // (kSoundBadParameter).
    int32_t Load(const char* folder, const char* name, uint64_t counterFrequency);
    // What the objects read next play through (set before Load).
    void SetContext(SoundPlayContext* context) { m_context = context; }
    // Destroys every object.
    void Release();
    // Objects with live instances update here; true while every one did (and for none).
    bool Update();
    // The samples of that bank go away: objects stop the channels that play them.
    void SampleBankGone(int32_t sampleBankId);

    SoundObject* FindByName(const char* name) const;
    SoundObject* GetObject(int32_t index) const { return index >= 0 && index < m_count ? m_objects[index] : nullptr; }
    int32_t Id() const { return m_id; }
    int32_t Count() const { return m_count; }
    bool Has3DObject() const { return m_has3D; }
    SoundPointerSet& ActiveObjects() { return m_active; }

private:
    int32_t Fail(int32_t code, const char* why);
    // An object's value no sound can take: the reason is kept for the refusal's report.
    int32_t Refuse(const char* why);
    int32_t ReadObject(SoundFile& file, int32_t index, uint64_t frequency, SoundObject** out);
    int32_t ReadNames(SoundFile& file);

    const char* m_loadingName = "";
    const char* m_refusal = nullptr;
    SoundPlayContext* m_context = nullptr;
    SoundObject** m_objects = nullptr;
    SoundPointerSet m_active;
    int32_t m_count = 0;
    int32_t m_id = -1;
    int32_t m_headerId = -1;
    bool m_has3D = false;
};
