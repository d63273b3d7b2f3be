#pragma once
// A framed picture in a menu (a ZNFE_ImageViewDesc). ImageId names a string data value holding
// the picture's name (a selection list writes it) or, when there is no such value, the picture
// itself; a change of the value shows after WaitTime, a newer change restarting the wait. A name
// ending in ".tga" (any case, at least one character before it) is a picture file of the data,
// loaded into the DefaultImageId bitmap ("FE.TempMission" when none is named); any other name is
// a resource reference ("name" or "name:frame"). The menu graphic draws the frame and the picture.
// Main thread only.
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/frontend/ZNFE_BaseItem.h"

#include <cstdint>
#include <string>

class ZNFE_ImageViewEntity : public ZNFE_BaseItem
{
public:
    static constexpr uint32_t kStepMs = 20;
    static constexpr uint32_t kLongestElapsedMs = 100;
    static constexpr const char* kFallbackResource = "FE.TempMission";

    bool IsA(const char* className) const override;
    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    bool IsShown() const override { return false; }

    void Initialise(uint32_t nowMs);
    // Runs the wait after a change in 20 ms steps (at most five per call).
    void Advance(uint32_t nowMs);
    void Shutdown();

    // The picture to show: its name, whether it is a file, the resource it is made of, and a
    // count that grows with every change (the graphic makes the picture anew when it moves).
    const std::string& GetPictureName() const { return m_PictureName; }
    bool IsPictureFile() const { return m_PictureFile != 0; }
    const std::string& GetPictureResource() const { return m_PictureResource; }
    uint32_t GetPictureChanges() const { return m_PictureChanges; }
    uint32_t GetCountdown() const { return m_Countdown; }
    const ZNFE_ImageViewDesc* GetImageDescription() const { return m_Image; }
    // Set by the graphic when the picture file cannot be loaded.
    void SetErrorText(const std::string& text) { m_ErrorText = text; }
    const std::string& GetErrorText() const { return m_ErrorText; }

private:
    void ShowPicture();
    static int32_t OnNameChanged(XDataResource* resource, uintptr_t user);

    ZNFE_ImageViewDesc* m_Image = nullptr;
    ZefPtr<DataUpdateHook> m_Hook;
    ZefPtr<XDataResource> m_NameValue;
    uint32_t m_LastStep = 0;
    uint32_t m_Countdown = 0;
    std::string m_PictureName;
    std::string m_PictureResource;
    uint32_t m_PictureChanges = 0;
    uint8_t m_PictureFile = 0;
    std::string m_ErrorText;
};

// Whether a picture name names a picture file: at least five characters ending in ".tga", in
// any case.
bool ZNFE_IsPictureFileName(const std::string& name);
