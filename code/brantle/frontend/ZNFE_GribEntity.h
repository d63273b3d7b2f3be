#pragma once
// The Grib that stands in the menus (the team set-up's Grib, the shopkeeper, the accessory
// editor's preview), wearing the chosen hat, glasses, moustache and gloves. This is the part that
// decides what it wears: each slot's reference (a ZNFE_GribAttachments record name, optionally
// ":" and an offset set number, or the name of a text value holding such a reference) is resolved
// on "AttachmentsReady", a hat may forbid glasses and moustache, a mesh is made again only when
// what is worn changes, and the names of what is worn are published for the menus' texts. Each
// Grib names its actors from one shared counter. The graphical side puts the meshes on the model.
// Main thread only.
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class ZNFE_GribDesc;
class TaskMessage;

// One accessory worn on the hat locator: its mesh, its offsets, and how often it was made.
struct ZNFE_WornAttachment
{
    std::string Mesh;
    XVector3 Position{0.0f, 0.0f, 0.0f};
    XVector3 Orientation{0.0f, 0.0f, 0.0f};
    XVector3 Scale{1.0f, 1.0f, 1.0f};
    uint32_t Made = 0;
};

class ZNFE_GribEntity : public ZNFE_BaseNavItem
{
public:
    // The model every front-end Grib shows.
    static constexpr const char* kModel = "KQ.Grib";

    // Splits a reference into a record name and an offset set number, through one text value;
    // true for an empty reference and for one naming a ZNFE_GribAttachments record.
    static bool ResolveAttachment(const char* reference, std::string* name, int32_t* set);

    ZNFE_GribEntity();
    ~ZNFE_GribEntity() override;

    int32_t HandleInput(const TaskMessage*) override { return 1; }
    bool HitTest(float x, float y) const override;
    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    bool IsA(const char* className) const override;

    // Takes the model (numbering its actors) and dresses it.
    void Initialise();
    void Shutdown();
    // "ZNMsg.GribControl" with its text.
    void OnGribControl(const char* text);
    void UpdateAttachments();

    bool HasModel() const { return m_HasModel != 0; }
    const std::string& GetActorName() const { return m_ActorName; }
    const ZNFE_WornAttachment& GetHat() const { return m_Hat; }
    const ZNFE_WornAttachment& GetGlasses() const { return m_Glasses; }
    const ZNFE_WornAttachment& GetTash() const { return m_Tash; }
    const std::string& GetGloves() const { return m_GlovesName; }
    // The eyebrows' weight (0 shown, 1 hidden under the hat).
    float GetEyebrowWeight() const { return m_EyebrowWeight; }
    // The animation asked of the actor (a gloves change makes the Grib look at its hands).
    const std::string& GetActorAnim() const { return m_ActorAnim; }
    uint32_t GetHandInspections() const { return m_HandInspections; }
    bool IsAnimPlaying() const { return m_AnimPlaying != 0; }
    void SetAnimPlaying(bool on) { m_AnimPlaying = on ? 1 : 0; }

private:
    // Dresses a slot; false when the record is of another kind (the slot is left as it was).
    bool WearSlot(const char* reference, uint32_t type1, uint32_t type2, const char* notA, ZNFE_WornAttachment* worn,
                  std::string* tag, std::string* shownName, const class ZNFE_GribAttachments** record);

    ZefPtr<ZNFE_GribDesc> m_Grib;
    uint8_t m_HasModel = 0;
    uint8_t m_AnimPlaying = 0;
    std::string m_ActorName;
    ZNFE_WornAttachment m_Hat;
    ZNFE_WornAttachment m_Glasses;
    ZNFE_WornAttachment m_Tash;
    std::string m_HatTag;
    std::string m_GlassesTag;
    std::string m_TashTag;
    std::string m_GlovesName;
    std::string m_ActorAnim;
    float m_EyebrowWeight = 0.0f;
    uint32_t m_HandInspections = 0;
};
