/*
 * Prepares texture stages and images for a renderer and rebuilds mip chains, using two actions
 * whose row tables tie container classes to static methods. Setters store the settings, and the
 * static methods read them as the containers are visited. A texture map first has its filters
 * adjusted, then its texture is dispatched to reach the image step, and last the mip-map action is
 * applied, so levels are computed from the converted image. The image step gathers the settings
 * into one record and leaves the pixel work to ZefCustomizeImage.
 */
#include "engine/scene/actions/XCustomizeTexturesAction.h"

#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/data/textures/ZefImageResize.h"
#include "engine/scene/graph/XCore.h"
#include "engine/scene/graph/XShape.h"

#include <algorithm>
#include <cstring>
#include <vector>

ZEF_IMPLEMENT_CLASS(XCalculateMipMapsAction, XAction)
ZEF_IMPLEMENT_CLASS(XCustomizeTexturesAction, XAction)

namespace {
// The methods are static and get the action as an argument, so one constant table serves all
// instances. The row of null pointers marks the end, so new rows go above it.
const XActionMethodRow kMipMapRows[] = {
    {&XImage::kClassGuid, &XCalculateMipMapsAction::CalculateImage, kActionModeExact, 0},
    {&XShape::kClassGuid, &XCalculateMipMapsAction::VisitShader, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// A texture map has a row of its own although it is also a texture stage, because CustomizeMap
// must handle its texture as well and calls CustomizeStage itself.
const XActionMethodRow kCustomizeRows[] = {
    {&XTextureStage::kClassGuid, &XCustomizeTexturesAction::CustomizeStage, kActionModeExact, 0},
    {&XTextureMap::kClassGuid, &XCustomizeTexturesAction::CustomizeMap, kActionModeExact, 0},
    {&XImage::kClassGuid, &XCustomizeTexturesAction::CustomizeImage, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// The formats a source format may become, best first, for the formats R8G8B8 to DXT3.
struct FormatPreference
{
    uint32_t Source;
    // Order matters here: BuildFormatMap takes the first supported entry, and the last entry
    // doubles as the fallback when none is supported.
    std::vector<uint32_t> Candidates;
};
const std::vector<FormatPreference>& FormatPreferences()
{
    // Built at the first call and kept, so the returned reference stays valid for later callers.
    static const std::vector<FormatPreference> table = {
        {kImageFormat_R8G8B8,
         {kImageFormat_NgcRGBA8, kImageFormat_X8R8G8B8, kImageFormat_A8R8G8B8, kImageFormat_R5G6B5,
          kImageFormat_NgcR5G6B5, kImageFormat_A1R5G5B5, kImageFormat_NgcCI12A4, kImageFormat_NgcCI8,
          kImageFormat_NgcCI4, kImageFormat_P8, kImageFormat_P4}},
        {kImageFormat_A8R8G8B8,
         {kImageFormat_NgcRGBA8, kImageFormat_NgcRGB5A3, kImageFormat_A1R5G5B5, kImageFormat_NgcCI12A4,
          kImageFormat_NgcCI8, kImageFormat_NgcCI4, kImageFormat_P8, kImageFormat_P4}},
        {kImageFormat_X8R8G8B8,
         {kImageFormat_R8G8B8, kImageFormat_A8R8G8B8, kImageFormat_NgcRGBA8, kImageFormat_NgcR5G6B5,
          kImageFormat_R5G6B5, kImageFormat_NgcRGB5A3, kImageFormat_A1R5G5B5, kImageFormat_NgcCI12A4,
          kImageFormat_NgcCI8, kImageFormat_NgcCI4, kImageFormat_P8, kImageFormat_P4}},
        {kImageFormat_X1R5G5B5,
         {kImageFormat_NgcR5G6B5, kImageFormat_R5G6B5, kImageFormat_NgcRGB5A3, kImageFormat_A1R5G5B5,
          kImageFormat_NgcRGBA8, kImageFormat_X8R8G8B8, kImageFormat_NgcCI12A4, kImageFormat_NgcCI8,
          kImageFormat_NgcCI4, kImageFormat_P8, kImageFormat_P4}},
        {kImageFormat_A1R5G5B5,
         {kImageFormat_NgcRGB5A3, kImageFormat_NgcRGBA8, kImageFormat_A8R8G8B8, kImageFormat_NgcCI12A4,
          kImageFormat_NgcCI8, kImageFormat_NgcCI4, kImageFormat_P8, kImageFormat_P4}},
        {kImageFormat_R5G6B5,
         {kImageFormat_NgcR5G6B5, kImageFormat_NgcRGBA8, kImageFormat_NgcRGB5A3, kImageFormat_A1R5G5B5,
          kImageFormat_X8R8G8B8, kImageFormat_NgcCI12A4, kImageFormat_NgcCI8, kImageFormat_NgcCI4, kImageFormat_P8,
          kImageFormat_P4}},
        {kImageFormat_A8, {kImageFormat_P2P8}},
        {kImageFormat_P8,
         {kImageFormat_P2P8, kImageFormat_NgcIndirect, kImageFormat_NgcCI8, kImageFormat_NgcCI12A4, kImageFormat_NgcCI4,
          kImageFormat_P4, kImageFormat_NgcRGBA8, kImageFormat_A8R8G8B8, kImageFormat_NgcR5G6B5, kImageFormat_NgcRGB5A3,
          kImageFormat_A1R5G5B5}},
        {kImageFormat_P4,
         {kImageFormat_NgcCI8, kImageFormat_NgcCI12A4, kImageFormat_NgcCI4, kImageFormat_P8, kImageFormat_NgcRGBA8,
          kImageFormat_A8R8G8B8, kImageFormat_NgcR5G6B5, kImageFormat_NgcRGB5A3, kImageFormat_A1R5G5B5}},
        {kImageFormat_DXT1, {kImageFormat_NgcCMPR}},
        {kImageFormat_DXT3, {}},
    };
    return table;
}

// The mip filter takes the formats R8G8B8 to P8.
constexpr uint32_t kLastFilteredFormat = kImageFormat_P8;

// The rows above bind these methods to this action class, which is what makes the unchecked
// downcast valid.
XCustomizeTexturesAction* Customize(XAction* action)
{
    return static_cast<XCustomizeTexturesAction*>(action);
}

// Replaces a counted pointer. The new object gains its reference before the old one loses its own,
// so storing the same object again cannot destroy it halfway. The slot is updated before the
// release, so code run by that release already sees the new value.
ZefResult Hold(ZefObjectBase** slot, ZefObjectBase* object)
{
    if (object != nullptr)
        object->AddRef();
    ZefObjectBase* old = *slot;
    *slot = object;
    if (old != nullptr)
        old->Release();
    return S_OK;
}

// Shared by ComputeSize and CustomizeImage, so a size asked for in advance follows the same rules
// as the actual resize.
ZefImageSizeRules SizeRulesOf(const XCustomizeTexturesAction& action)
{
    ZefImageSizeRules rules;
    rules.MinWidth = action.GetMinWidth();
    rules.MaxWidth = action.GetMaxWidth();
    rules.MinHeight = action.GetMinHeight();
    rules.MaxHeight = action.GetMaxHeight();
    rules.SizeFlags = action.GetResizeFlags();
    rules.PowerOfTwoMode = action.GetPowerOfTwoMode();
    return rules;
}

// Modes beyond the table pass through unchanged. With the table {0, 1, 2, 2}, mode 3 becomes 2
// while mode 7 stays 7.
uint32_t Remapped(const uint32_t* table, uint32_t mode)
{
    return mode < XCustomizeTexturesAction::kFilterModes ? table[mode] : mode;
}
} // namespace
ZEF_ACTION_METHODS(XCalculateMipMapsAction, kMipMapRows)
ZEF_ACTION_METHODS(XCustomizeTexturesAction, kCustomizeRows)

// --- Mip maps -----------------------------------------------------------------------------

XCalculateMipMapsAction::~XCalculateMipMapsAction()
{
    // Letting go cannot fail.
    (void)Hold(&m_target, nullptr);
}

// Holds its own reference on the target until it is replaced or the action is destroyed; null just
// lets the old one go.
ZefResult XCalculateMipMapsAction::SetTarget(ZefObjectBase* target)
{
    return Hold(&m_target, target);
}

// Needed when level 0 has changed but the level count is already complete, since CalculateImage
// otherwise skips such an image.
ZefResult XCalculateMipMapsAction::SetForce(bool on)
{
    m_force = on;
    return S_OK;
}

// Shifts the larger side right until it is zero and counts the steps. For 256 x 64 the side is
// 256, which takes 9 shifts, so there are 9 levels. A size of 0 x 0 gives 0, which CalculateImage
// takes as nothing to do.
uint32_t XCalculateMipMapsAction::LevelCount(uint32_t width, uint32_t height)
{
    uint32_t side = std::max(width, height);
    uint32_t digits = 0;
    for (; side != 0; side >>= 1)
        ++digits;
    return digits;
}

// Rebuilds the chain in place: saves level 0, lays out the storage for the full level count, puts
// level 0 back and derives each further level from the one before it. Images it cannot handle are
// passed over with S_OK.
ZefResult XCalculateMipMapsAction::CalculateImage(XAction* action, XContainer* container)
{
    auto* calculate = static_cast<XCalculateMipMapsAction*>(action);
    auto* image = static_cast<XImage*>(container);
    const uint32_t levels = LevelCount(image->m_Width, image->m_Height);
    // The format test is a numeric comparison, so it depends on the order of the format constants.
    if (levels == 0 || image->m_Format > kLastFilteredFormat)
        return S_OK;
    if (!calculate->m_force && image->m_MipLevels == levels)
        return S_OK;
    // Level 0 stays as it is; the layout of the levels is made anew around it.
    uint32_t size = 0;
    const uint8_t* top = image->GetData(0, 0, &size);
    if (top == nullptr)
        return S_OK;
    // A copy is needed because AllocateMipLevels may replace the storage that top points into.
    const std::vector<uint8_t> level0(top, top + size);
    const uint16_t oldLevels = image->m_MipLevels;
    // The count is set before the call because AllocateMipLevels takes no arguments and has to
    // work from the image's own fields.
    image->m_MipLevels = uint16_t(levels);
    if (ZefFailed(image->AllocateMipLevels())) {
        image->m_MipLevels = oldLevels;
        // An image whose levels cannot be made keeps its old ones.
        (void)image->AllocateMipLevels();
    }
    // Fetched again, since the pointer taken before the allocation may no longer be valid.
    uint8_t* out = image->GetData(0, 0, &size);
    if (out == nullptr)
        return S_OK;
    // The smaller of the two sizes bounds the copy, so it neither reads past the saved texels nor
    // writes past the new level.
    std::memcpy(out, level0.data(), std::min<size_t>(size, level0.size()));
    // Marked before the next check, because the storage has been rewritten even if the level count
    // fell back.
    ZefMarkModified(image);
    // A different count here means that the fallback restored the old one, so the full chain has
    // no room and is not computed.
    if (image->m_MipLevels != levels)
        return S_OK;
    // Classifying a whole image cannot fail.
    (void)image->ClassifyAlpha();
    // Width and height describe level j - 1 throughout the loop. For 256 x 64 the levels are 128 x
    // 32, 64 x 16 and so on to 4 x 1, 2 x 1 and 1 x 1; the clamp to 1 keeps the shorter side from
    // reaching zero.
    uint32_t width = image->m_Width, height = image->m_Height;
    for (uint32_t j = 1; j < levels; ++j) {
        const uint32_t nextWidth = std::max(1u, width / 2), nextHeight = std::max(1u, height / 2);
        uint32_t sourceSize = 0, destinationSize = 0;
        const uint8_t* source = image->GetData(j - 1, 0, &sourceSize);
        uint8_t* destination = image->GetData(j, 0, &destinationSize);
        if (source == nullptr || destination == nullptr)
            break;
        // A level that cannot be resampled keeps its old texels.
        (void)ZefResampleImageLevel(image->m_Format, source, image->m_Strides[j - 1], width, height, destination,
                                    nextWidth, nextHeight, image->m_Strides[j], image->GetAlphaClass());
        // Advanced even when the resampling failed, so the size stays in step with j.
        width = nextWidth;
        height = nextHeight;
    }
    return S_OK;
}

// Follows the shape's shader only, as the geometry holds nothing for this action to compute.
ZefResult XCalculateMipMapsAction::VisitShader(XAction* action, XContainer* shape)
{
    // A part's status does not end the walk here.
    (void)action->Dispatch(static_cast<XShape*>(shape)->m_Shader);
    return S_OK;
}

// --- Texture customisation ------------------------------------------------------------------

XCustomizeTexturesAction::XCustomizeTexturesAction()
{
    // The map starts as the identity, so formats convert to themselves until SetFormatMap or
    // BuildFormatMap says otherwise.
    for (uint32_t i = 0; i < kImageFormat_Count; ++i)
        m_formatMap[i] = i;
}

XCustomizeTexturesAction::~XCustomizeTexturesAction()
{
    // Letting go cannot fail.
    (void)Hold(&m_target, nullptr);
}

ZefResult XCustomizeTexturesAction::SetTarget(ZefObjectBase* target)
{
    return Hold(&m_target, target);
}

ZefResult XCustomizeTexturesAction::SetTargetPlatform(uint32_t platform)
{
    m_targetPlatform = platform;
    return S_OK;
}

ZefResult XCustomizeTexturesAction::SetConvertFormats(bool on)
{
    m_convertFormats = on;
    return S_OK;
}

// Only the source format is checked, as it is the index; the target is stored as given.
ZefResult XCustomizeTexturesAction::SetFormatMap(uint32_t format, uint32_t target)
{
    if (format >= kImageFormat_Count)
        return E_INVALIDARG;
    m_formatMap[format] = target;
    return S_OK;
}

// The 0 for a format out of range can also be a real entry, so a caller that must tell them apart
// checks the format first.
uint32_t XCustomizeTexturesAction::GetFormatMap(uint32_t format) const
{
    return format < kImageFormat_Count ? m_formatMap[format] : 0;
}

// Fills the map for the source formats in the preference table and overwrites earlier SetFormatMap
// entries for them. With A8R8G8B8 and R5G6B5 supported, those two map to themselves, R8G8B8
// becomes A8R8G8B8 as its third candidate, and X1R5G5B5 becomes R5G6B5 as its second.
ZefResult XCustomizeTexturesAction::BuildFormatMap(const uint32_t* supported, uint32_t count)
{
    // A null list is accepted with a count of 0. Nothing is supported then, so R8G8B8, for
    // example, falls to its last candidate, P4.
    if (supported == nullptr && count != 0)
        return E_INVALIDARG;
    auto isSupported = [supported, count](uint32_t format) {
        return std::find(supported, supported + count, format) != supported + count;
    };
    for (const FormatPreference& row : FormatPreferences()) {
        // The fallback is chosen first and replaced below if something better is supported. A row
        // without candidates, such as DXT3, gets kImageFormat_Count, which is not a valid format
        // index.
        uint32_t target = row.Candidates.empty() ? uint32_t(kImageFormat_Count) : row.Candidates.back();
        if (isSupported(row.Source)) {
            target = row.Source;
        } else {
            auto found = std::find_if(row.Candidates.begin(), row.Candidates.end(), isSupported);
            if (found != row.Candidates.end())
                target = *found;
        }
        m_formatMap[row.Source] = target;
    }
    return S_OK;
}

ZefResult XCustomizeTexturesAction::SetAuxValue(uint32_t index, uint32_t value)
{
    if (index >= kAuxValues)
        return E_INVALIDARG;
    m_auxValues[index] = value;
    return S_OK;
}

uint32_t XCustomizeTexturesAction::GetAuxValue(uint32_t index) const
{
    return index < kAuxValues ? m_auxValues[index] : 0;
}

// These setters store the value without a range check; it takes effect when the next stage, map or
// image is visited.
#define ZEF_SETTER(Name, member, Type)                                                                                 \
    ZefResult XCustomizeTexturesAction::Set##Name(Type value)                                                          \
    {                                                                                                                  \
        member = value;                                                                                                \
        return S_OK;                                                                                                   \
    }
ZEF_SETTER(MinWidth, m_minWidth, uint32_t)
ZEF_SETTER(MaxWidth, m_maxWidth, uint32_t)
ZEF_SETTER(MinHeight, m_minHeight, uint32_t)
ZEF_SETTER(MaxHeight, m_maxHeight, uint32_t)
ZEF_SETTER(ResizeFlags, m_resizeFlags, uint32_t)
ZEF_SETTER(Resize, m_resize, uint32_t)
ZEF_SETTER(PowerOfTwoMode, m_powerOfTwoMode, uint32_t)
ZEF_SETTER(CalculateMipMaps, m_calculateMipMaps, bool)
ZEF_SETTER(CreateMipMapAction, m_createMipMapAction, uint32_t)
ZEF_SETTER(ColorKeyEnable, m_colorKeyEnable, bool)
ZEF_SETTER(RemapFilters, m_remapFilters, bool)
ZEF_SETTER(OverrideAnisotropy, m_overrideAnisotropy, bool)
ZEF_SETTER(MaxAnisotropy, m_maxAnisotropy, float)
#undef ZEF_SETTER

ZefResult XCustomizeTexturesAction::SetMipMapAction(XCalculateMipMapsAction* action)
{
    // Passing null clears the action, and PreApply then creates a new one if CreateMipMapAction is
    // nonzero.
    m_mipMapAction = action;
    return S_OK;
}

// Four components are stored, but CustomizeImage hands on only the first three.
ZefResult XCustomizeTexturesAction::SetColorKey(float red, float green, float blue, float alpha)
{
    m_colorKey[0] = red;
    m_colorKey[1] = green;
    m_colorKey[2] = blue;
    m_colorKey[3] = alpha;
    return S_OK;
}

// Generates the setter and getter for one filter table. The old mode is checked because it indexes
// the table; the new mode is stored unchecked.
#define ZEF_REMAP(Name, table)                                                                                         \
    ZefResult XCustomizeTexturesAction::Set##Name##FilterRemap(uint32_t mode, uint32_t newMode)                        \
    {                                                                                                                  \
        if (mode >= kFilterModes)                                                                                      \
            return E_INVALIDARG;                                                                                       \
        table[mode] = newMode;                                                                                         \
        return S_OK;                                                                                                   \
    }                                                                                                                  \
    uint32_t XCustomizeTexturesAction::Get##Name##FilterRemap(uint32_t mode) const                                     \
    {                                                                                                                  \
        return mode < kFilterModes ? table[mode] : 0;                                                                  \
    }
ZEF_REMAP(Min, m_minFilterRemap)
ZEF_REMAP(Mag, m_magFilterRemap)
ZEF_REMAP(Mip, m_mipFilterRemap)
#undef ZEF_REMAP

ZefResult XCustomizeTexturesAction::PreApply(XContainer*)
{
    // An action supplied by the caller is kept, and one created here stays for later runs. It is
    // created even when CalculateMipMaps is off, as that flag is tested only in CustomizeMap.
    if (m_mipMapAction.Get() == nullptr && m_createMipMapAction != 0)
        m_mipMapAction = static_cast<XCalculateMipMapsAction*>(XCalculateMipMapsAction::sClass.CreateInstance());
    return S_OK;
}

// Both pointers are read as the original size and overwritten with the fitted one.
void XCustomizeTexturesAction::ComputeSize(uint32_t* width, uint32_t* height) const
{
    ZefFitImageSize(SizeRulesOf(*this), width, height);
}

// Rewrites the stage in place, so a second run remaps the new values: with 3 to 2 and 2 to 1 in
// the table, a 3 becomes 2 and then 1.
ZefResult XCustomizeTexturesAction::CustomizeStage(XAction* action, XContainer* container)
{
    XCustomizeTexturesAction* customize = Customize(action);
    auto* stage = static_cast<XTextureStage*>(container);
    if (customize->m_remapFilters) {
        stage->m_MagFilter = Remapped(customize->m_magFilterRemap, stage->m_MagFilter);
        stage->m_MinFilter = Remapped(customize->m_minFilterRemap, stage->m_MinFilter);
        stage->m_MipFilter = Remapped(customize->m_mipFilterRemap, stage->m_MipFilter);
    }
    if (customize->m_overrideAnisotropy)
        stage->m_MaxAnisotropy = customize->m_maxAnisotropy;
    return S_OK;
}

// The order matters: the texture is customised before the mip-map action runs, because resizing or
// converting afterwards would leave the levels out of step with level 0.
ZefResult XCustomizeTexturesAction::CustomizeMap(XAction* action, XContainer* container)
{
    XCustomizeTexturesAction* customize = Customize(action);
    auto* map = static_cast<XTextureMap*>(container);
    // A part's status does not end the walk here.
    (void)CustomizeStage(action, container);
    (void)action->Dispatch(map->m_Texture);
    // Without a mip-map action this step is skipped and the map still counts as customised.
    if (customize->m_calculateMipMaps && customize->m_mipMapAction.Get() != nullptr)
        (void)customize->m_mipMapAction->Apply(map);
    return S_OK;
}

// Copies the settings into a record, so the image code does not depend on this action class. Its
// status is returned to the dispatcher, though CustomizeMap ignores it.
ZefResult XCustomizeTexturesAction::CustomizeImage(XAction* action, XContainer* container)
{
    XCustomizeTexturesAction* customize = Customize(action);
    ZefImageCustomization settings;
    settings.ColourKey = customize->m_colorKeyEnable;
    for (int i = 0; i < 3; ++i)
        settings.Key[i] = customize->m_colorKey[i];
    // Only the low byte counts as the switch: 1 turns resizing on, while 0x100 leaves it off.
    settings.Resize = (customize->m_resize & 0xFF) != 0;
    settings.Size = SizeRulesOf(*customize);
    settings.MapFormats = customize->m_convertFormats;
    // The length comes from the destination, so m_formatMap must be at least as large as the
    // record's array.
    std::memcpy(settings.FormatMap, customize->m_formatMap, sizeof(settings.FormatMap));
    settings.TargetPlatform = customize->m_targetPlatform;
    return ZefCustomizeImage(settings, static_cast<XImage*>(container));
}
