#pragma once
// The Grib that stands in the menus (the team set-up's Grib, the shopkeeper, the accessory
// editor's preview), wearing the chosen hat, glasses, moustache and gloves. This is the part that
// decides what it wears: each slot's reference (a ZNFE_GribAttachments record name, optionally
// ":" and an offset set number, or the name of a text value holding such a reference) is resolved
// on "AttachmentsReady", a hat may forbid glasses and moustache, a mesh is made again only when
// what is worn changes, and the names of what is worn are published for the menus' texts. Each
// Grib names its actors from one shared counter. It also behaves: it follows the mouse with its
// eyes and gestures, glances about, changes mood and plays idle animations, and plays the moods
// and animations asked through its "Mood" and "Anim" values. Its actors live in the scene
// manager; with the graphical resources it draws the model and the accessories and a GribRig
// plays the faces. Presentation only: graphics random generator only.
// Main thread only.
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>
#include <memory>
#include <string>

class GribRig;
class XDataResource;
class ZNFE_GribDesc;
class TaskMessage;
struct GribActor;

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

    // Where a look ahead and the mouse sit in depth.
    static constexpr float kLookDepth = 200.0f;
    static constexpr float kAheadDepth = 1000.0f;

    ZNFE_GribEntity();
    ~ZNFE_GribEntity() override;

    // The frame step: the mouse, the mood and mouse holds, the idle timer and the rig.
    void Update(uint32_t time) override;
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

    // Each answers whether it took effect (moods and animations start only while the rig is idle).
    bool SetMood(const char* mood);
    bool PlayAnim(const char* anim);
    bool LookAt(XVector3 target, bool forced);
    // Follows the mouse (the input service's pointer) when it moved; false when it did not.
    virtual bool FollowMouse();
    // An animation asked for through the "Anim" value, before it plays (the shop answers it).
    virtual void OnAnimRequested(const std::string&) {}
    bool FollowMouseTo(float x, float y);

    uint8_t GetMainActor() const { return m_MainActor; }
    uint8_t GetLookActor(int i) const { return m_LookActors[i & 1]; }
    uint8_t GetMouseActor() const { return m_MouseActor; }
    int32_t GetLookToggle() const { return m_LookToggle; }
    const XString& GetMood() const { return m_Mood; }
    const XString& GetAnim() const { return m_Anim; }
    int32_t GetIdleTimer() const { return m_IdleTimer; }
    float GetMoodHold() const { return m_MoodHold; }
    float GetMouseHold() const { return m_MouseHold; }
    bool IsLookingAhead() const { return m_LookingAhead != 0; }
    bool IsMouseOff() const { return m_MouseOff != 0; }
    const XVector3& GetMouseTarget() const { return m_MouseTarget; }
    int32_t GetLastRandomAnim() const { return m_LastRandomAnim; }
    XGraphicalInstanceCore* GetModel() const { return m_Model.Get(); }
    // The node the model hangs under (null without a display).
    XGraphicalInstanceCore* GetNode() const { return m_Node.Get(); }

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
    static int32_t OnInterest(XDataResource* resource, uintptr_t self);
    static int32_t OnAnim(XDataResource* resource, uintptr_t self);
    static int32_t OnMood(XDataResource* resource, uintptr_t self);
    // Takes the text of a request value and empties it; empty while the entity writes it itself.
    std::string TakeRequest(const char* name);
    void CreateModel();
    void ReleaseModel();
    void WearMesh(const ZNFE_WornAttachment& worn, bool remade, GraphicalInstanceHolder* mesh, const char* slot);
    void SetGloves(const std::string& mesh);
    GribActor* Actor(uint8_t slot) const;
    bool RigIdle() const;
    bool Ready() const;
    void RestartIdleTimer();
    void IdleAction();
    XVector3 DescPosition() const;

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

    GraphicalInstanceHolder m_Node;
    GraphicalInstanceHolder m_Model;
    GraphicalInstanceHolder m_HatMesh;
    GraphicalInstanceHolder m_GlassesMesh;
    GraphicalInstanceHolder m_TashMesh;
    std::string m_HandsOn; // the gloves mesh whose hands the model shows
    std::unique_ptr<GribRig> m_Rig;
    uint8_t m_MainActor = 127;
    uint8_t m_LookActors[2] = {127, 127};
    uint8_t m_MouseActor = 127;
    int32_t m_LookToggle = 0;
    XVector3 m_LastLook{0.0f, 0.0f, 0.0f};
    XVector3 m_MouseTarget{0.0f, 0.0f, kLookDepth};
    float m_Coyness = 40.0f;
    float m_EyeZone = 40.0f;
    float m_BlendRate = 0.3f;
    int32_t m_IdleTimer = 0;
    float m_MoodHold = 0.0f;
    float m_MouseHold = 0.0f;
    uint8_t m_LookingAhead = 0;
    uint8_t m_MouseOff = 0;
    uint8_t m_Writing = 0;
    XString m_Mood;
    XString m_Anim;
    int32_t m_LastRandomAnim = -1;
    uint32_t m_LastFrame = 0;
    uint8_t m_Timed = 0;
    ZefPtr<DataUpdateHook> m_InterestHook;
    ZefPtr<DataUpdateHook> m_AnimHook;
    ZefPtr<DataUpdateHook> m_MoodHook;
};
