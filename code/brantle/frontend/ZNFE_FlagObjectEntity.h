#pragma once
// A team's flag waving in a menu: the flag mesh "HUD.Flag", its cloth wearing the team's flag
// picture, as an item the player can move to and choose. Its FlagID names a text value holding a flag record's
// name (the flag follows every change of it) or, when no such value exists, a flag record itself.
// The picture goes into one of two shared placeholder bitmaps, one for the base layer and one for
// pop-ups, so every flag item of a layer kind shows the picture loaded last.
//
// This is the item's logic and its mesh; the menu graphic draws its border frame from the frame
// type it exposes. Without a display there is no mesh, and the item keeps its state all the same.
// Main thread only.
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"
#include "code/brantle/graphics/FlagModel.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class TaskMessage;
class XDataResource;
class ZNFE_FlagObjectDesc;

class ZNFE_FlagObjectEntity : public ZNFE_BaseNavItem
{
public:
    static constexpr const char* kFlagMesh = kFlagModelMesh;
    static constexpr const char* kWaveClip = "Go";
    // The node of the flag mesh whose shapes wear the picture.
    static constexpr const char* kFlagCloth = kFlagModelCloth;

    // The placeholder bitmap of an item's layer: pop-ups have their own.
    static const char* PlaceholderFor(int32_t layer);

    ZNFE_FlagObjectEntity();
    ~ZNFE_FlagObjectEntity() override;

    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    bool IsA(const char* className) const override;
    int32_t HandleInput(const TaskMessage* message) override;
    bool HitTest(float x, float y) const override;
    bool SetHighlighted(bool on) override;
    void SetEnabled(bool on) override;
    void Update(uint32_t time) override;
    // A removed item (a page turned away) takes its flag with it at once.
    void OnRemoved() override { Shutdown(); }

    // Makes the mesh, hooks the FlagID value and shows the first picture.
    void Initialise();
    void Shutdown();
    // Loads the picture of the current flag record; nothing without a mesh or while closing.
    void ShowFlagImage();

    // The look, for the menu graphic and for checks.
    // The border type shown for the state (enabled, highlighted, disabled).
    uint32_t GetShownFrame() const { return m_ShownFrame; }
    // The flag record last shown and its picture file ("" before the first).
    const std::string& GetFlagRecord() const { return m_FlagRecord; }
    const std::string& GetImageFile() const { return m_ImageFile; }
    // The placeholder the mesh wears ("" until a picture was loaded into it).
    const std::string& GetPlaceholder() const { return m_Placeholder; }
    bool IsFollowingValue() const { return m_FlagHook != nullptr; }
    bool IsWaving() const { return m_Waving != 0; }
    XGraphicalInstanceCore* GetFlag() const { return m_Flag.Get(); }

private:
    static int32_t OnFlagChanged(XDataResource* resource, uintptr_t self);
    // The flag record's picture file for a record name; "" for no flag record or no picture.
    static std::string PictureOf(const std::string& record);
    void UpdateFrames();
    void StartWaving();
    void StopWaving(bool now);
    bool LoadPicture(const std::string& file);

    ZefPtr<ZNFE_FlagObjectDesc> m_Desc;
    GraphicalInstanceHolder m_Flag;
    GraphicalInstanceHolder m_Picture; // keeps the placeholder loaded
    ZefPtr<DataUpdateHook> m_FlagHook;
    std::string m_FlagRecord;
    std::string m_ImageFile;
    std::string m_Placeholder;
    uint32_t m_ShownFrame = 0;
    int32_t m_WaveHandle = -1;
    uint8_t m_Waving = 0;
    uint8_t m_Initialised = 0;
};
