#pragma once
// XCustomizeTexturesAction: brings texture stages and images into the shape a renderer can use:
// filter modes remapped, the maximum anisotropy overridden, images keyed, resized to powers of
// two within limits, converted by a format map and prepared for target platform 3, and mip
// levels computed by a mip-map action. The image steps are the image code's (ZefCustomizeImage).
//
// XCalculateMipMapsAction: fills every mip level of the images it reaches from level 0.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"
#include "engine/scene/data/textures/XImageFormat.h"

#include <cstdint>

class XCalculateMipMapsAction : public XAction
{
    ZEF_DECLARE_CLASS(XCalculateMipMapsAction, XAction, "{449a72ea-7187-4993-b9bd-b7607d1350ed}")
public:
    ~XCalculateMipMapsAction() override;

    virtual ZefResult SetTarget(ZefObjectBase* target);
    virtual ZefObjectBase* GetTarget() const { return m_target; }
    // Recompute the levels of images whose level count is already complete.
    virtual ZefResult SetForce(bool on);
    virtual bool GetForce() const { return m_force; }

    // The number of levels down to 1 x 1: the binary digits of the larger side.
    static uint32_t LevelCount(uint32_t width, uint32_t height);

    static ZefResult CalculateImage(XAction* action, XContainer* image);
    static ZefResult VisitShader(XAction* action, XContainer* shape);

private:
    ZefObjectBase* m_target = nullptr;
    bool m_force = false;
};

class XCustomizeTexturesAction : public XAction
{
    ZEF_DECLARE_CLASS(XCustomizeTexturesAction, XAction, "{ecdf65f4-9143-4efd-a554-2849f2c66d49}")
public:
    static constexpr uint32_t kFilterModes = 4;
    static constexpr uint32_t kAuxValues = 5;
    static constexpr uint32_t kSizeSquare = 0x1;
    static constexpr uint32_t kSizePowerOfTwo = 0x2;

    XCustomizeTexturesAction();
    ~XCustomizeTexturesAction() override;

    // Operations, in table order. Indices out of range (formats from 26, filter modes from 4,
    // aux values from 5) are refused with E_INVALIDARG, or read as 0.
    virtual ZefResult SetTarget(ZefObjectBase* target);
    virtual ZefObjectBase* GetTarget() const { return m_target; }
    virtual ZefResult SetTargetPlatform(uint32_t platform);
    virtual uint32_t GetTargetPlatform() const { return m_targetPlatform; }
    virtual ZefResult SetConvertFormats(bool on);
    virtual bool GetConvertFormats() const { return m_convertFormats; }
    virtual ZefResult SetFormatMap(uint32_t format, uint32_t target);
    virtual uint32_t GetFormatMap(uint32_t format) const;
    // Maps each of the formats 0-10 to itself when supported, else to its first supported
    // candidate, else to its row's last candidate; formats 11-25 are left as they are.
    virtual ZefResult BuildFormatMap(const uint32_t* supported, uint32_t count);
    virtual ZefResult Reserved1(uint32_t, uint32_t) { return E_NOTIMPL; }
    virtual ZefResult SetAuxValue(uint32_t index, uint32_t value);
    virtual uint32_t GetAuxValue(uint32_t index) const;
    virtual ZefResult Reserved2(uint32_t, uint32_t) { return E_NOTIMPL; }
    virtual ZefResult Reserved3(uint32_t, uint32_t) { return E_NOTIMPL; }
    virtual ZefResult SetMinWidth(uint32_t value);
    virtual uint32_t GetMinWidth() const { return m_minWidth; }
    virtual ZefResult SetMaxWidth(uint32_t value);
    virtual uint32_t GetMaxWidth() const { return m_maxWidth; }
    virtual ZefResult SetMinHeight(uint32_t value);
    virtual uint32_t GetMinHeight() const { return m_minHeight; }
    virtual ZefResult SetMaxHeight(uint32_t value);
    virtual uint32_t GetMaxHeight() const { return m_maxHeight; }
    virtual ZefResult SetResizeFlags(uint32_t flags);
    virtual uint32_t GetResizeFlags() const { return m_resizeFlags; }
    virtual ZefResult SetResize(uint32_t on);
    virtual uint32_t GetResize() const { return m_resize; }
    virtual ZefResult SetPowerOfTwoMode(uint32_t mode);
    virtual uint32_t GetPowerOfTwoMode() const { return m_powerOfTwoMode; }
    virtual ZefResult SetCalculateMipMaps(bool on);
    virtual bool GetCalculateMipMaps() const { return m_calculateMipMaps; }
    virtual ZefResult SetCreateMipMapAction(uint32_t on);
    virtual uint32_t GetCreateMipMapAction() const { return m_createMipMapAction; }
    virtual ZefResult SetMipMapAction(XCalculateMipMapsAction* action);
    virtual XCalculateMipMapsAction* GetMipMapAction() const { return m_mipMapAction.Get(); }
    virtual ZefResult SetColorKeyEnable(bool on);
    virtual bool GetColorKeyEnable() const { return m_colorKeyEnable; }
    virtual ZefResult SetColorKey(float red, float green, float blue, float alpha);
    virtual const float* GetColorKey() const { return m_colorKey; }
    virtual ZefResult SetRemapFilters(bool on);
    virtual bool GetRemapFilters() const { return m_remapFilters; }
    virtual ZefResult SetMinFilterRemap(uint32_t mode, uint32_t newMode);
    virtual uint32_t GetMinFilterRemap(uint32_t mode) const;
    virtual ZefResult SetMagFilterRemap(uint32_t mode, uint32_t newMode);
    virtual uint32_t GetMagFilterRemap(uint32_t mode) const;
    virtual ZefResult SetMipFilterRemap(uint32_t mode, uint32_t newMode);
    virtual uint32_t GetMipFilterRemap(uint32_t mode) const;
    virtual ZefResult SetOverrideAnisotropy(bool on);
    virtual bool GetOverrideAnisotropy() const { return m_overrideAnisotropy; }
    virtual ZefResult SetMaxAnisotropy(float value);

    // Creates the mip-map action when there is none and CreateMipMapAction asks for one.
    ZefResult PreApply(XContainer* root) override;

    // The size an image of width x height is brought to by the size settings.
    void ComputeSize(uint32_t* width, uint32_t* height) const;

    static ZefResult CustomizeStage(XAction* action, XContainer* stage);
    static ZefResult CustomizeMap(XAction* action, XContainer* map);
    static ZefResult CustomizeImage(XAction* action, XContainer* image);

private:
    ZefObjectBase* m_target = nullptr;
    ZefPtr<XCalculateMipMapsAction> m_mipMapAction;
    uint32_t m_targetPlatform = 2;
    uint32_t m_minWidth = 1;
    uint32_t m_maxWidth = 256;
    uint32_t m_minHeight = 1;
    uint32_t m_maxHeight = 256;
    uint32_t m_resizeFlags = kSizePowerOfTwo;
    uint32_t m_resize = 1;
    uint32_t m_powerOfTwoMode = 2;
    bool m_calculateMipMaps = false;
    uint32_t m_createMipMapAction = 2;
    bool m_remapFilters = false;
    bool m_colorKeyEnable = false;
    float m_colorKey[4] = {0, 0, 0, 0};
    bool m_overrideAnisotropy = false;
    float m_maxAnisotropy = 1.0f;
    bool m_convertFormats = false;
    uint32_t m_formatMap[kImageFormat_Count];
    uint32_t m_auxValues[kAuxValues] = {};
    uint32_t m_minFilterRemap[kFilterModes] = {0, 1, 2, 3};
    uint32_t m_magFilterRemap[kFilterModes] = {0, 1, 2, 3};
    uint32_t m_mipFilterRemap[kFilterModes] = {0, 1, 2, 3};
};
