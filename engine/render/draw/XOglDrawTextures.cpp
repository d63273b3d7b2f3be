// The OpenGL draw action's shaders, texture stages, texture maps and image uploads.
#include "engine/render/draw/XOglDrawAction.h"

#include "engine/render/gl/XOglApiResourceManager.h"
#include "engine/render/gl/ZefOglExtensions.h"
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/shaders/XCloudShader.h"
#include "engine/scene/data/shaders/XEnvironmentMapShader.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexFontPage.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XCubeTextureMap.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XImage3D.h"
#include "engine/scene/data/textures/XImageFormat.h"
#include "engine/scene/data/textures/XMultiTextureStage.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/data/textures/XPalette.h"
#include "engine/scene/data/textures/XTextureEnums.h"
#include "engine/scene/data/textures/XTextureGen.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/data/textures/XTextureMatrix.h"
#include "engine/scene/data/textures/XTexturePlacement2D.h"
#include "engine/scene/data/textures/XTextureStage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Sets up the texturing a shape is drawn with. A shader's handler applies its attributes, says how
// many texture units count and hands its stages to the state manager; stage and map handlers act
// on whichever unit is selected and record the wanted targets in the state cache. A map makes its
// texture name at its first use, binds it and dispatches its image, whose levels are all checked
// before one is sent. Shaders that leave state on the second unit or in the texture matrix set
// m_afterShape to the function that puts it back.
XOglDrawAction* OglDrawTexturesSelf(XAction* action)
{
    return static_cast<XOglDrawAction*>(action);
}

// What one image format is uploaded as, and the sizes UploadImage checks its data with. Compressed
// formats leave Format and Type at 0, as CompressedTexImage2DARB takes neither.
struct UploadFormat
{
    GLint Internal;
    GLenum Format;
    GLenum Type;
    GLint Alignment; // 0: compressed
    uint32_t Bytes;  // per texel; per 4x4 block when compressed
};

// Gives false, with out untouched, for formats not listed; P8 and P4 are among them because
// UploadImage expands those before it asks.
bool FormatOf(uint32_t format, UploadFormat* out)
{
    switch (format) {
    case kImageFormat_R8G8B8:
        *out = {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 1, 3};
        return true;
    case kImageFormat_A8R8G8B8:
    case kImageFormat_X8R8G8B8:
        *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 4};
        return true;
    case kImageFormat_A1R5G5B5:
        *out = {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, 2};
        return true;
    case kImageFormat_A8:
        *out = {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 1, 1};
        return true;
    case kImageFormat_DXT1:
        *out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 0, 8};
        return true;
    case kImageFormat_DXT3:
        *out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 0, 16};
        return true;
    default:
        return false;
    }
}

GLint WrapOf(uint32_t mode)
{
    // Mirror and border have no value here: the wrap mode stays as it was.
    return mode == kAddressModeRepeat ? GL_REPEAT : mode == kAddressModeClamp ? GL_CLAMP_TO_EDGE : 0;
}

GLint MagFilterOf(uint32_t filter)
{
    // Magnification has no mipmap variants, so anisotropic counts as linear and anything else,
    // none included, as nearest.
    return filter == kFilterModeLinear || filter == kFilterModeAnisotropic ? GL_LINEAR : GL_NEAREST;
}

// Combines the filter within a level with the one between levels: linear with mip nearest gives
// GL_LINEAR_MIPMAP_NEAREST. Mip none gives a filter that reads one level only, which suits a
// texture without mipmaps; with the others GL takes a texture that lacks needed levels for
// incomplete.
GLint MinFilterOf(uint32_t filter, uint32_t mip)
{
    const bool linear = filter == kFilterModeLinear || filter == kFilterModeAnisotropic;
    if (mip == kFilterModeNone)
        return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == kFilterModeNearest)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (filter == kFilterModeNone)
        return GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

GLint EnvModeOf(uint32_t blend)
{
    switch (blend) {
    case kOglBlendReplace:
        return GL_REPLACE;
    case kOglBlendModulate:
        return GL_MODULATE;
    case kOglBlendDecal:
        return GL_DECAL;
    case kOglBlendBlend:
        return GL_BLEND;
    default:
        return GL_ADD;
    }
}

// The stage's wrap and filters for the texture bound to the target (2D, or a cube map's own).
void StageParameters(XOglDrawAction* self, XTextureStage* stage, GLenum target = GL_TEXTURE_2D)
{
    XOglStateCache& c = self->Cache();
    if (!stage->m_Enable) {
        c.ClearTargets(c.ActiveUnit);
        return;
    }
    c.WantTarget(c.ActiveUnit,
                 target == GL_TEXTURE_CUBE_MAP_ARB ? XOglStateCache::kTargetCube : XOglStateCache::kTarget2D);
    const XOglApi& gl = ZefOgl();
    // TexParameteri changes the texture bound to the target on the active unit, so unit selection
    // and BindTexture must come before this function.
    if (const GLint wrap = WrapOf(stage->m_AddressModeS))
        gl.TexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    if (const GLint wrap = WrapOf(stage->m_AddressModeT))
        gl.TexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, MagFilterOf(stage->m_MagFilter));
    gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, MinFilterOf(stage->m_MinFilter, stage->m_MipFilter));
    // GL refuses an anisotropy below 1, and knows the parameter only with the extension.
    if (ZefOglCaps().TextureFilterAnisotropic)
        gl.TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::max(1.0f, stage->m_MaxAnisotropy));
}

void TextureGeneration(XOglDrawAction* self, XTextureStage* stage)
{
    // A stage with a generator of its own leaves the work to that object's handler. Without one,
    // generation and the texture matrix are reset, or coordinates set up for an earlier map would
    // bend this one's.
    if (stage->m_TextureGen != nullptr) {
        // A part's status does not end the walk here.
        (void)self->Dispatch(stage->m_TextureGen);
        return;
    }
    const XOglApi& gl = ZefOgl();
    gl.Disable(GL_TEXTURE_GEN_S);
    gl.Disable(GL_TEXTURE_GEN_T);
    gl.MatrixMode(GL_TEXTURE);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
}

// Sends a unit's targets at once (shaders that set up several units).
void ReconcileNow(XOglDrawAction* self, uint32_t unit)
{
    // Enable and Disable act on the active unit, so unit must already be selected; the argument
    // only picks the cache entry.
    XOglStateCache& c = self->Cache();
    const uint8_t enabled = c.EnabledTargets[unit] & XOglStateCache::kTargetMask;
    const uint8_t wanted = c.WantedTargets[unit] & XOglStateCache::kTargetMask;
    if (enabled == wanted)
        return;
    const XOglApi& gl = ZefOgl();
    static constexpr struct
    {
        uint8_t Bit;
        GLenum Target;
    } kTargets[] = {{XOglStateCache::kTarget1D, GL_TEXTURE_1D},
                    {XOglStateCache::kTarget2D, GL_TEXTURE_2D},
                    {XOglStateCache::kTarget3D, GL_TEXTURE_3D},
                    {XOglStateCache::kTargetCube, GL_TEXTURE_CUBE_MAP_ARB}};
    // Only targets that differ are sent: with 2D enabled and cube wanted, 2D is disabled and cube
    // enabled, and the others are untouched.
    for (const auto& t : kTargets) {
        if ((wanted & t.Bit) && !(enabled & t.Bit))
            gl.Enable(t.Target);
        else if (!(wanted & t.Bit) && (enabled & t.Bit))
            gl.Disable(t.Target);
    }
    // Bits outside the target mask keep their value, as they were not brought in line here.
    c.EnabledTargets[unit] = uint8_t((c.EnabledTargets[unit] & ~XOglStateCache::kTargetMask) | wanted);
}

void ApplyAttributeList(XOglDrawAction* self, const MFieldRefArray<XAttribute>& list)
{
    self->GetStateManager()->ApplyAttributes(list.GetData(), list.GetCount());
}

// Puts the active unit back to texture times incoming colour; the caller selects it, since unit is
// not used for that. The third source is reset for unit 0 only, the one unit on which
// ApplyMultiTexShader changes it.
void PlainEnvironment(uint32_t unit, bool withThirdSource)
{
    const XOglApi& gl = ZefOgl();
    (void)unit;
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_MODULATE);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_EXT, GL_TEXTURE);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_EXT, GL_SRC_COLOR);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_EXT, GL_PREVIOUS_EXT);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_EXT, GL_SRC_COLOR);
    if (withThirdSource) {
        gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_EXT, GL_CONSTANT_EXT);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_EXT, GL_SRC_ALPHA);
    }
}

// Undoes ApplyMultiTexShader after a plain second layer. Unit 0 comes last so that it is the
// active one afterwards, and the flags fall here because that shader leaves kInMultiTexture set
// for the draw.
void RestoreAfterMultiTexture(XOglDrawAction* self, XContainer*)
{
    self->SelectUnit(1);
    PlainEnvironment(1, false);
    self->SelectUnit(0);
    PlainEnvironment(0, true);
    self->DrawFlags() &= uint8_t(~(XOglDrawAction::kInMultiTexture | XOglDrawAction::kInMultiTexCoords));
}

// Undoes ApplyMultiTexShader with a cube map. The pop pairs with that shader's PushMatrix and must
// run on unit 1, as every unit has a texture matrix stack of its own.
void RestoreAfterReflection(XOglDrawAction* self, XContainer*)
{
    const XOglApi& gl = ZefOgl();
    self->SelectUnit(1);
    gl.MatrixMode(GL_TEXTURE);
    gl.PopMatrix();
    gl.MatrixMode(GL_MODELVIEW);
    gl.Disable(GL_TEXTURE_GEN_S);
    gl.Disable(GL_TEXTURE_GEN_T);
    gl.Disable(GL_TEXTURE_GEN_R);
    PlainEnvironment(1, false);
    self->SelectUnit(0);
    PlainEnvironment(0, true);
    self->DrawFlags() &= uint8_t(~XOglDrawAction::kInMultiTexture);
}

// Undoes what ApplyEnvironmentMapShader sets on unit 1. The multi-texture flag needs no clearing,
// as that shader drops it itself.
void RestoreAfterEnvironmentMap(XOglDrawAction* self, XContainer*)
{
    const XOglApi& gl = ZefOgl();
    self->SelectUnit(1);
    gl.Disable(GL_TEXTURE_GEN_S);
    gl.Disable(GL_TEXTURE_GEN_T);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    self->SelectUnit(0);
}

void ResetTextureMatrix(XOglDrawAction*, XContainer*)
{
    const XOglApi& gl = ZefOgl();
    gl.MatrixMode(GL_TEXTURE);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
}

// One palette entry as RGBA bytes; false for an index beyond the palette. Four-byte entries
// lie blue, green, red, alpha, as the TGA reader and the quantiser make them.
bool PaletteEntry(const XPalette* palette, uint32_t index, uint8_t rgba[4])
{
    const uint32_t count = palette->m_Data.GetCount();
    const uint8_t* data = palette->m_Data.GetData();
    switch (palette->m_Format) {
    case kPaletteFormat_R8G8B8A8:
    case kPaletteFormat_R8G8B8X8: {
        // Counted in 64 bits so that a large index cannot wrap. A 1024-byte palette takes index
        // 255, which ends at byte 1024, and refuses 256.
        if (uint64_t(index) * 4 + 4 > count)
            return false;
        const uint8_t* entry = data + size_t(index) * 4;
        rgba[0] = entry[2];
        rgba[1] = entry[1];
        rgba[2] = entry[0];
        rgba[3] = palette->m_Format == kPaletteFormat_R8G8B8X8 ? 255 : entry[3];
        return true;
    }
    case kPaletteFormat_R5G5B5:
    case kPaletteFormat_R5G6B5: {
        if (uint64_t(index) * 2 + 2 > count)
            return false;
        // The low byte comes first. The fields are stretched to 0..255: 0x07E0 read as 5-6-5 has
        // green 63, giving 255, while as 5-5-5 it has red 1, giving 8, and green 31, giving 255.
        const uint32_t v = uint32_t(data[index * 2]) | (uint32_t(data[index * 2 + 1]) << 8);
        const bool six = palette->m_Format == kPaletteFormat_R5G6B5;
        const uint32_t r = six ? (v >> 11) & 31 : (v >> 10) & 31;
        const uint32_t g = six ? ((v >> 5) & 63) * 255 / 63 : ((v >> 5) & 31) * 255 / 31;
        rgba[0] = uint8_t(r * 255 / 31);
        rgba[1] = uint8_t(g);
        rgba[2] = uint8_t((v & 31) * 255 / 31);
        rgba[3] = 255;
        return true;
    }
    default:
        return false;
    }
}

// Paletted images go up as RGBA: the driver has no paletted textures. False when a level or
// an index lies outside what the image and its palette hold.
bool ExpandPaletted(XImage* image, uint32_t level, uint32_t width, uint32_t height, std::vector<uint8_t>* out)
{
    const bool p4 = image->m_Format == kImageFormat_P4;
    ZefImageLevelSize layout;
    if (image->m_Palette == nullptr ||
        !ZefGetImageLevelSize(image->m_Format, image->m_Width, image->m_Height, level, &layout) ||
        level >= image->m_Offsets.GetCount() || level >= image->m_Strides.GetCount())
        return false;
    const uint64_t stride = image->m_Strides[level];
    const uint64_t offset = image->m_Offsets[level];
    // The stored stride may exceed the packed row, so padding is allowed for, but each row, the
    // last included, must lie inside the data in full. The sum is taken in 64 bits.
    if (stride < layout.Stride || offset + stride * height > image->m_Data.GetCount())
        return false;
    out->resize(size_t(width) * height * 4u);
    const uint8_t* base = image->m_Data.GetData() + offset;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = base + y * stride;
        for (uint32_t x = 0; x < width; ++x) {
            // Two 4-bit texels a byte, the first in the high nibble.
            const uint32_t index = p4 ? (x & 1 ? row[x / 2] & 0xF : row[x / 2] >> 4) : row[x];
            if (!PaletteEntry(image->m_Palette, index, out->data() + (size_t(y) * width + x) * 4u))
                return false;
        }
    }
    return true;
}

} // namespace

// Sends the levels to the texture bound to target, which the caller has to bind first. An image is
// refused as a whole: E_FAIL means that none of its levels went up.
ZefResult XOglDrawAction::UploadImage(XImage* image, GLenum target)
{
    if (image->m_Format == kImageFormat_P8 || image->m_Format == kImageFormat_P4) {
        // Every level is expanded and checked before anything is sent.
        std::vector<std::vector<uint8_t>> levels(image->m_MipLevels);
        // Each side halves by itself and is held at 1: 8 x 2 goes on as 4 x 1, 2 x 1 and 1 x 1.
        uint32_t w = image->m_Width;
        uint32_t h = image->m_Height;
        for (uint32_t i = 0; i < image->m_MipLevels; ++i) {
            if (!ExpandPaletted(image, i, std::max(w, 1u), std::max(h, 1u), &levels[i])) {
                RefuseOnce(image, "paletted image without a palette that covers its texels");
                return E_FAIL;
            }
            w >>= 1;
            h >>= 1;
        }
        const XOglApi& gl = ZefOgl();
        // The expanded rows are four bytes a texel without padding, so their length fits this
        // alignment.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        w = image->m_Width;
        h = image->m_Height;
        for (uint32_t i = 0; i < image->m_MipLevels; ++i) {
            gl.TexImage2D(target, GLint(i), GL_RGBA8, GLsizei(std::max(w, 1u)), GLsizei(std::max(h, 1u)), 0, GL_RGBA,
                          GL_UNSIGNED_BYTE, levels[i].data());
            w >>= 1;
            h >>= 1;
        }
        return S_OK;
    }

    UploadFormat format;
    if (!FormatOf(image->m_Format, &format)) {
        RefuseOnce(image, "image format cannot be uploaded");
        return E_FAIL;
    }
    const uint32_t levels = image->m_MipLevels;
    const uint32_t total = image->m_Data.GetCount();
    if (image->m_Offsets.GetCount() < levels) {
        RefuseOnce(image, "image has fewer level offsets than levels");
        return E_FAIL;
    }
    // The class is asked before the cast, because m_Depth is read from XImage3D; other images
    // count as one layer.
    const uint32_t depth = image->GetClass()->IsDerivedFrom(&XImage3D::sClass)
                               ? std::max<uint32_t>(1, static_cast<XImage3D*>(image)->m_Depth)
                               : 1;
    // Every level must lie inside the pixel bytes before anything is sent.
    uint32_t w = image->m_Width;
    uint32_t h = image->m_Height;
    for (uint32_t i = 0; i < levels; ++i) {
        const uint64_t offset = image->m_Offsets[i];
        const uint64_t end = i + 1 < levels ? image->m_Offsets[i + 1] : total;
        // Compressed data comes in whole 4 x 4 blocks: a 10 x 6 DXT1 level has 3 by 2 blocks of 8
        // bytes, 48 in all. An R8G8B8 level of that size takes 180.
        const uint64_t need = format.Alignment == 0
                                  ? uint64_t((std::max(w, 1u) + 3) / 4) * ((std::max(h, 1u) + 3) / 4) * format.Bytes
                                  : uint64_t(std::max(w, 1u)) * std::max(h, 1u) * depth * format.Bytes;
        // Compressed levels must fit between their own offset and the next, as that span is the
        // size given to GL; the others are only held against the end of the data.
        if (offset > total || end > total || end < offset || (format.Alignment != 0 && offset + need > total) ||
            (format.Alignment == 0 && end - offset < need)) {
            RefuseOnce(image, "image data is shorter than its levels");
            return E_FAIL;
        }
        w >>= 1;
        h >>= 1;
    }
    const XOglApi& gl = ZefOgl();
    // The alignment keeps rows unpadded, as the size check assumes: a 3-texel R8G8B8 row is 9
    // bytes, and at GL's default of 4 it would be read as 12.
    if (format.Alignment != 0)
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, format.Alignment);
    const uint8_t* data = image->m_Data.GetData();
    w = image->m_Width;
    h = image->m_Height;
    for (uint32_t i = 0; i < levels; ++i) {
        const uint32_t offset = image->m_Offsets[i];
        const uint32_t end = i + 1 < levels ? image->m_Offsets[i + 1] : total;
        // The shorter side of a long picture stops at 1 while the other goes on halving; a level
        // sent 0 high leaves the texture incomplete, and GL then draws it as if it had none.
        const auto width = GLsizei(std::max(w, 1u)), height = GLsizei(std::max(h, 1u));
        if (format.Alignment == 0) {
            // A null entry point means the context lacks the call; the level is then left out.
            if (gl.CompressedTexImage2DARB != nullptr)
                gl.CompressedTexImage2DARB(target, GLint(i), format.Internal, width, height, 0, GLsizei(end - offset),
                                           data + offset);
        } else if (target == GL_TEXTURE_3D) {
            if (gl.TexImage3D != nullptr)
                gl.TexImage3D(target, GLint(i), format.Internal, width, height, GLsizei(depth), 0, format.Format,
                              format.Type, data + offset);
        } else {
            gl.TexImage2D(target, GLint(i), format.Internal, width, height, 0, format.Format, format.Type,
                          data + offset);
        }
        w >>= 1;
        h >>= 1;
    }
    return S_OK;
}

ZefResult XOglDrawAction::UploadImage2D(XAction* action, XContainer* image)
{
    return OglDrawTexturesSelf(action)->UploadImage(static_cast<XImage*>(image), GL_TEXTURE_2D);
}

ZefResult XOglDrawAction::UploadImage3D(XAction* action, XContainer* image)
{
    return OglDrawTexturesSelf(action)->UploadImage(static_cast<XImage*>(image), GL_TEXTURE_3D);
}

ZefResult XOglDrawAction::ApplyTextureStage(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawTexturesSelf(action);
    auto* stage = static_cast<XTextureStage*>(container);
    // Inside a multi-texture handler the unit count was already chosen and must survive this
    // stage.
    if (!(self->m_drawFlags & kInMultiTexture))
        self->m_cache->UnitsInUse = 1;
    StageParameters(self, stage);
    TextureGeneration(self, stage);
    return S_OK;
}

ZefResult XOglDrawAction::ApplyTextureMap(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawTexturesSelf(action);
    auto* map = static_cast<XTextureMap*>(container);
    XOglStateCache& c = *self->m_cache;
    XImage* image = map->m_Texture;
    if (image == nullptr) {
        c.ClearTargets(c.ActiveUnit);
        return S_OK;
    }
    bool upload = false;
    const XOglApi& gl = ZefOgl();
    // A handle of 0 means that no texture exists yet; the new name starts empty, so the image goes
    // up in the same call.
    if (map->m_ApiHandle == 0) {
        GLuint name = 0;
        gl.GenTextures(1, &name);
        // Cannot fail for a container.
        if (self->m_apiResources != nullptr)
            (void)self->m_apiResources->AddTextureHandle(map, name);
        map->m_ApiHandle = name;
        upload = true;
    }
    // Bit 0x02 asks for a new upload. It is cleared before the image goes up, so a refused image
    // is not tried again at each draw.
    if (image->GetInternalFlags() & 0x02) {
        image->SetInternalFlags(uint8_t(image->GetInternalFlags() & ~0x02));
        upload = true;
    }
    self->SetTextureSize(image->m_Width, image->m_Height);
    // Bound before the dispatches below, as they set parameters and pixels of the bound texture.
    gl.BindTexture(GL_TEXTURE_2D, map->m_ApiHandle);
    if (upload) {
        // Wrap and filters are kept by the texture object, so the map is handled as a plain stage
        // only along with an upload. Coordinate generation and the texture matrix belong to the
        // unit, which is why the other branch sets them again at each use.
        const ZefResult result = self->DispatchAs(XTextureStage::sClass, map);
        if (ZefFailed(result))
            return result;
        // An image that cannot go up leaves the texture empty; the draw goes on.
        (void)self->Dispatch(image);
    } else {
        TextureGeneration(self, map);
    }
    if (map->m_Enable)
        c.WantTarget(c.ActiveUnit, XOglStateCache::kTarget2D);
    else
        c.ClearTargets(c.ActiveUnit);
    return S_OK;
}

ZefResult XOglDrawAction::ApplyOglTextureMap(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawTexturesSelf(action);
    auto* map = static_cast<XOglTextureMap*>(container);
    if (!(self->m_drawFlags & kInMultiTexture))
        self->m_cache->UnitsInUse = 1;
    // The map is handled as its base class first, which binds the texture; the environment mode
    // follows and belongs to the active unit, not to the texture.
    const ZefResult result = self->DispatchAs(XTextureMap::sClass, map);
    if (map->m_Texture != nullptr) {
        if (map->m_Blend == kOglBlendBlend)
            ZefOgl().TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, &map->m_BlendColor.r);
        ZefOgl().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, EnvModeOf(map->m_Blend));
    }
    return result;
}

// Uploads the six faces once, when the texture name is made; later calls only bind it and ask for
// the cube target. A context without cube maps or a disabled map clears the unit and fails.
ZefResult XOglDrawAction::ApplyCubeTextureMap(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawTexturesSelf(action);
    auto* map = static_cast<XCubeTextureMap*>(container);
    XOglStateCache& c = *self->m_cache;
    if (!ZefOglCaps().TextureCubeMap || !map->m_Enable) {
        c.ClearTargets(c.ActiveUnit);
        return E_FAIL;
    }
    c.WantTarget(c.ActiveUnit, XOglStateCache::kTargetCube);
    const XOglApi& gl = ZefOgl();
    bool created = false;
    if (map->m_ApiHandle == 0) {
        GLuint name = 0;
        gl.GenTextures(1, &name);
        // Cannot fail for a container.
        if (self->m_apiResources != nullptr)
            (void)self->m_apiResources->AddTextureHandle(map, name);
        map->m_ApiHandle = name;
        created = true;
    }
    gl.BindTexture(GL_TEXTURE_CUBE_MAP_ARB, map->m_ApiHandle);
    if (!created)
        return S_OK;
    // The stage's wrap and filters go to the cube texture itself, and the unit stays a cube
    // unit: sent to the 2D target they would change some other texture and leave the cube map
    // undrawn in its first frame.
    if (!(self->m_drawFlags & kInMultiTexture))
        c.UnitsInUse = 1;
    StageParameters(self, map, GL_TEXTURE_CUBE_MAP_ARB);
    TextureGeneration(self, map);
    const struct
    {
        XImage* Face;
        GLenum Target;
    } faces[] = {
        {map->m_Right, GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB}, {map->m_Left, GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB},
        {map->m_Top, GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB},   {map->m_Bottom, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB},
        {map->m_Front, GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB}, {map->m_Back, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB}};
    // The first face that is missing or refused ends the walk with a failure; faces before it have
    // already gone up.
    for (const auto& face : faces) {
        // A missing face is refused rather than read.
        if (face.Face == nullptr) {
            self->RefuseOnce(map, "cube map without all six faces");
            return E_FAIL;
        }
        const ZefResult result = self->UploadImage(face.Face, face.Target);
        if (ZefFailed(result))
            return result;
    }
    return S_OK;
}

ZefResult XOglDrawAction::ApplyMultiTextureStage(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawTexturesSelf(action);
    auto* stages = static_cast<XMultiTextureStage*>(container);
    // Set before the stages are dispatched, or ApplyTextureStage would put the unit count back to
    // 1.
    self->m_drawFlags |= kInMultiTexture;
    // Stages beyond the units the context has are dropped; with four stages on two units, the
    // first two apply.
    const uint32_t count = std::min(stages->m_TextureStages.GetCount(), self->m_cache->UnitCount);
    self->m_cache->UnitsInUse = std::max(1u, count);
    for (uint32_t i = 0; i < count; ++i) {
        self->SelectUnit(i);
        // A part's status does not end the walk here.
        (void)self->Dispatch(stages->m_TextureStages[i]);
        ReconcileNow(self, i);
    }
    self->SelectUnit(0);
    self->m_drawFlags &= uint8_t(~kInMultiTexture);
    return S_OK;
}

ZefResult XOglDrawAction::ApplyTextureMatrix(XAction*, XContainer* container)
{
    const XOglApi& gl = ZefOgl();
    // Replaces the active unit's texture matrix instead of multiplying onto it. The mode goes back
    // to GL_MODELVIEW because the sprite code, among others, loads matrices without setting it.
    gl.MatrixMode(GL_TEXTURE);
    gl.LoadMatrixf(static_cast<XTextureMatrix*>(container)->m_Matrix.m);
    gl.MatrixMode(GL_MODELVIEW);
    return S_OK;
}

ZefResult XOglDrawAction::ApplyTexturePlacement(XAction* action, XContainer* container)
{
    // UpdateMatrix runs first, because ApplyTextureMatrix loads m_Matrix as it stands.
    static_cast<XTexturePlacement2D*>(container)->UpdateMatrix();
    return ApplyTextureMatrix(action, container);
}

ZefResult XOglDrawAction::ApplySimpleShader(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawTexturesSelf(action);
    auto* shader = static_cast<XSimpleShader*>(container);
    ApplyAttributeList(self, shader->m_Attributes);
    self->m_cache->UnitsInUse = 1;
    // A shader without stages gets the default stage in place of whatever the shader before had
    // set.
    XTextureStage* stage =
        shader->m_TextureStages.GetCount() > 0 ? shader->m_TextureStages[0] : self->m_stateManager->GetDefaultStage(0);
    self->SelectUnit(0);
    // GL state: setting it cannot fail.
    (void)self->m_stateManager->SetTextureStage(stage, 0);
    ReconcileNow(self, 0);
    return S_OK;
}

ZefResult XOglDrawAction::ApplyMultiTexFont(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawTexturesSelf(action);
    auto* font = static_cast<XMultiTexFont*>(container);
    // Kept for DrawMultiPageSpriteSet, which reads the pages from it and dispatches the font again
    // for each further page.
    self->m_currentMultiFont = font;
    ApplyAttributeList(self, font->m_Attributes);
    XTextureStage* stage = self->m_stateManager->GetDefaultStage(0);
    if (self->m_currentPage < font->m_FontPages.GetCount() && font->m_FontPages[self->m_currentPage] != nullptr &&
        font->m_FontPages[self->m_currentPage]->m_Texture != nullptr)
        stage = font->m_FontPages[self->m_currentPage]->m_Texture;
    // GL state: setting it cannot fail.
    (void)self->m_stateManager->SetTextureStage(stage, 0);
    return S_OK;
}

// Blends two layers on two units and multiplies the result by the vertex colour. A cube map as
// second layer turns it into a reflection. With fewer than two units only the attributes are
// applied. The state stays set for the draw, and m_afterShape undoes it.
ZefResult XOglDrawAction::ApplyMultiTexShader(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawTexturesSelf(action);
    auto* shader = static_cast<XMultiTexShader*>(container);
    const bool reflect =
        shader->m_Layer2 != nullptr && shader->m_Layer2->GetClass()->IsDerivedFrom(&XCubeTextureMap::sClass);
    ApplyAttributeList(self, shader->m_Attributes);
    if (self->m_cache->UnitCount < 2)
        return S_OK;
    // Only a shader that set up the second unit has one to put back; restoring it on a context
    // without one would select a unit that is not there.
    self->m_afterShape = reflect ? &RestoreAfterReflection : &RestoreAfterMultiTexture;
    XOglStateCache& c = *self->m_cache;
    const XOglApi& gl = ZefOgl();
    self->m_drawFlags |= kInMultiTexture;
    c.UnitsInUse = 2;

    self->SelectUnit(0);
    c.WantTarget(0, XOglStateCache::kTarget2D);
    // GL state: setting it cannot fail.
    (void)self->m_stateManager->SetTextureStage(shader->m_Layer1, 0);
    // GL_INTERPOLATE gives source0 * source2 + source1 * (1 - source2), and source 2 is one minus
    // an alpha, so the result is layer 1 * (1 - a) + layer 2 * a. With a 0.25, layer 1 at 0.8 and
    // layer 2 at 0.4, this is 0.6 + 0.1 = 0.7. The alpha is layer 1's own for a reflection and the
    // vertex colour's otherwise.
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_INTERPOLATE_EXT);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_EXT, GL_TEXTURE0_ARB);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_EXT, GL_SRC_COLOR);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_EXT, GL_TEXTURE1_ARB);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_EXT, GL_SRC_COLOR);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_EXT, reflect ? GL_TEXTURE0_ARB : GL_PRIMARY_COLOR_EXT);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_EXT, GL_ONE_MINUS_SRC_ALPHA);

    self->SelectUnit(1);
    // GL state: setting it cannot fail.
    (void)self->m_stateManager->SetTextureStage(shader->m_Layer2, 1);
    if (reflect) {
        c.WantTarget(1, XOglStateCache::kTargetCube);
        XMatrix4 view;
        gl.GetFloatv(GL_MODELVIEW_MATRIX, view.m);
        // Elements 12 to 14 hold the translation in GL's column order; a direction must not be
        // moved by it.
        view.m[12] = view.m[13] = view.m[14] = 0.0f;
        // The rotation's inverse is its transpose: the reflection map stays in world orientation.
        XMatrix4 inverse;
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                inverse.m[4 * r + col] = view.m[4 * col + r];
        // Pushed so that RestoreAfterReflection can pop it. The generated reflection vectors are
        // in eye space, and the inverse turns them back.
        gl.MatrixMode(GL_TEXTURE);
        gl.PushMatrix();
        gl.MultMatrixf(inverse.m);
        gl.MatrixMode(GL_MODELVIEW);
        gl.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
        gl.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
        gl.TexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
        gl.Enable(GL_TEXTURE_GEN_S);
        gl.Enable(GL_TEXTURE_GEN_T);
        gl.Enable(GL_TEXTURE_GEN_R);
        // Edge clamping keeps a face's border from blending with its opposite edge. These calls
        // need the cube map bound on unit 1, so they come after SetTextureStage.
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    } else {
        c.WantTarget(1, XOglStateCache::kTarget2D);
    }
    // Unit 1 takes what unit 0 blended and multiplies it by the primary colour; its own texture is
    // not named here, as unit 0 already read it.
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_MODULATE);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_EXT, GL_PREVIOUS_EXT);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_EXT, GL_SRC_COLOR);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_EXT, GL_PRIMARY_COLOR_EXT);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_EXT, GL_SRC_COLOR);
    self->SelectUnit(0);
    return S_OK;
}

// Lays a sphere-mapped reflection on unit 1 over the base texture on unit 0.
ZefResult XOglDrawAction::ApplyEnvironmentMapShader(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawTexturesSelf(action);
    auto* shader = static_cast<XEnvironmentMapShader*>(container);
    ApplyAttributeList(self, shader->m_Attributes);
    XOglStateCache& c = *self->m_cache;
    // A single-unit context gets the base texture only.
    const bool second = c.UnitCount >= 2;
    // Keeps stage handlers from setting the unit count to 1; dropped again before returning.
    self->m_drawFlags |= kInMultiTexture;
    c.UnitsInUse = second ? 2 : 1;
    self->SelectUnit(0);
    c.WantTarget(0, XOglStateCache::kTarget2D);
    // GL state: setting it cannot fail.
    (void)self->m_stateManager->SetTextureStage(shader->m_BaseTexture, 0);
    ReconcileNow(self, 0);
    if (second) {
        const XOglApi& gl = ZefOgl();
        self->SelectUnit(1);
        c.WantTarget(1, XOglStateCache::kTarget2D);
        // GL state: setting it cannot fail.
        (void)self->m_stateManager->SetTextureStage(shader->m_ReflectionTexture, 1);
        ReconcileNow(self, 1);
        if (shader->m_BlendType != kOglBlendBlend)
            gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, EnvModeOf(shader->m_BlendType));
        // Generation is switched on after the stage is set, because TextureGeneration switches it
        // off for a stage without a generator.
        gl.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        gl.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        gl.Enable(GL_TEXTURE_GEN_S);
        gl.Enable(GL_TEXTURE_GEN_T);
        // Set only with two units, because the function selects unit 1.
        self->m_afterShape = &RestoreAfterEnvironmentMap;
    }
    self->SelectUnit(0);
    self->m_drawFlags &= uint8_t(~kInMultiTexture);
    return S_OK;
}

ZefResult XOglDrawAction::ApplyCloudShader(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawTexturesSelf(action);
    auto* shader = static_cast<XCloudShader*>(container);
    // Set before the test of the base texture, so the texture matrix is reset after the shape in
    // either case.
    self->m_afterShape = &ResetTextureMatrix;
    ApplyAttributeList(self, shader->m_Attributes);
    if (shader->m_BaseTexture != nullptr) {
        const XOglApi& gl = ZefOgl();
        GLint mode = GL_MODELVIEW;
        gl.GetIntegerv(GL_MATRIX_MODE, &mode);
        gl.MatrixMode(GL_TEXTURE);
        // Starting from identity makes the offset replace the old matrix; otherwise offsets would
        // add up from call to call.
        gl.LoadIdentity();
        gl.Translatef(shader->m_BaseOffsetU, shader->m_BaseOffsetV, 0.0f);
        // GL state: setting it cannot fail.
        (void)self->m_stateManager->SetTextureStage(shader->m_BaseTexture, 0);
        gl.MatrixMode(GLenum(mode));
    } else {
        // GL state: setting it cannot fail.
        (void)self->m_stateManager->SetTextureStage(self->m_stateManager->GetDefaultStage(0), 0);
    }
    return S_OK;
}
