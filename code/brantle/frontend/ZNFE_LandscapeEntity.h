#pragma once
// The framed landscape box of the game set-up menus: it previews the chosen level's landscape,
// either as the level's picture or as a random landscape generated live from a theme and a seed
// by the one landscape preview wrapper, whose preview it borrows into its frame and slowly grows
// and shrinks there. The seed is shown to the player as a landscape code in the tooltip. Whenever
// the data value naming the level or the seed value changes, the box rebuilds its preview; in a
// network game it tells the other machines that the landscape is being regenerated and that it is
// ready again.
//
// This is the box's logic; the graphical side draws its frame and picture from what it exposes.
// The pulse is timed by the wall clock (presentation only). Main thread only.
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class TaskMessage;
class ZNFE_LandscapeBoxDesc;

class ZNFE_LandscapeEntity : public ZNFE_BaseNavItem
{
public:
    // The preview holder's scale between its two ends; 200 steps of 20 ms each way with a pause.
    static constexpr float kSmallScale = 0.3f;
    static constexpr float kLargeScale = 0.8f;
    static constexpr uint32_t kPulseSteps = 200;
    static constexpr uint32_t kStepMs = 20;
    static constexpr uint32_t kPauseMs = 1000;
    // The share of the box a picture fills.
    static constexpr float kImageShare = 0.915789f;
    // The scene bin of the generated preview over the box's layer: above the frame (+ 33), whose
    // panel would hide it, as the box's pictures are.
    static constexpr int32_t kPreviewSceneOffset = 34;

    // The theme name of a level's theme index ("CAMELOT" for anything unknown; index 5 reads
    // "ZND.Level.Theme").
    static std::string ThemeName(int32_t index);
    // The tooltip's landscape code: the first unsigned conversion of the text replaced by the
    // seed (the text is data, never a format).
    static std::string FormatLandscapeCode(const char* text, uint32_t seed);

    ZNFE_LandscapeEntity();
    ~ZNFE_LandscapeEntity() override;

    int32_t HandleInput(const TaskMessage* message) override;
    bool HitTest(float x, float y) const override;
    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    bool IsA(const char* className) const override;
    void SetEnabled(bool on) override;
    bool SetHighlighted(bool on) override;
    void Update(uint32_t time) override;

    // Binds the data values and builds the first preview; nowMs is the wall clock.
    void Initialise(uint32_t nowMs);
    void Shutdown();
    // The frame step of Update with the wall clock's time.
    void Step(uint32_t nowMs);

    void RefreshPreview(bool force);
    void ShowGeneratedPreview(int32_t theme, bool force);
    void ShowImagePreview();
    void ShowTgaPreview();
    void UpdateFrames();
    void UpdateToolTip();
    void ClearToolTip();
    void PulsePreview();

    // The look, for the graphical side and for checks.
    bool IsGenerated() const { return m_Generated != 0; }
    bool IsPreviewShown() const { return m_PreviewShown != 0; }
    bool HasDepthMask() const { return m_DepthMask != 0; }
    // The picture shown in image mode ("" none) and whether it is a TGA file loaded into the
    // "FE.TempMission" bitmap.
    const std::string& GetImage() const { return m_Image; }
    bool IsTgaImage() const { return m_ImageIsTga != 0; }
    float GetImageWidth() const { return m_ImageSize[0]; }
    float GetImageHeight() const { return m_ImageSize[1]; }
    // The border type of the frame shown (0 none).
    uint32_t GetShownFrame() const { return m_ShownFrame; }
    float GetHolderScale() const { return m_ScaleNow[0]; }
    float GetHolderTarget() const { return m_ScaleTarget[0]; }
    uint32_t GetPauseMs() const { return m_PauseMs; }
    const std::string& GetErrorText() const { return m_ErrorText; }
    uint32_t GetSeed() const { return m_Seed; }
    // The graphical side could not make the picture.
    void ImageFailed();
    // The preview holder the wrapper's root is attached to.
    const void* GetHolder() const { return &m_HolderToken; }
    static bool IsProcessing() { return s_Processing != 0; }

private:
    static int32_t UpdateResourceCallback(XDataResource* resource, uintptr_t user);
    void ResourceChanged(const char* name);
    void SetHolderScale(float now, float target, float step, uint32_t pause);
    void DropImage();
    void SetError(const char* format, const char* name);

    static inline uint8_t s_Processing = 0;
    static inline uint8_t s_Pending = 0;

    ZefPtr<DataUpdateHook> m_ResourceHook;
    ZefPtr<DataUpdateHook> m_SeedHook;
    uint8_t m_Writing = 0;
    ZefPtr<ZNFE_LandscapeBoxDesc> m_Box;
    std::string m_Image;
    uint8_t m_ImageIsTga = 0;
    float m_ImageSize[3] = {0.0f, 0.0f, 0.0f};
    uint8_t m_HolderToken = 0;
    std::string m_ResourceName;
    uint8_t m_DepthMask = 0;
    ZefPtr<XDataResource> m_SeedValue;
    uint32_t m_Seed = 0;
    uint32_t m_ShownFrame = 0;
    uint8_t m_PreviewShown = 0;
    uint8_t m_Generated = 0;
    uint8_t m_Initialised = 0;
    float m_ScaleNow[3] = {kSmallScale, kSmallScale, kSmallScale};
    float m_ScaleTarget[3] = {kSmallScale, kSmallScale, kSmallScale};
    float m_Step = 0.0f;
    uint32_t m_PauseMs = 0;
    uint32_t m_LastStepMs = 0;
    std::string m_ErrorText;
};
