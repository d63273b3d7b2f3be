/*
 * Lays out a line of text as sprites and lets animation clips move each character on its own. Init
 * clones the resource's shape around an empty sprite set; a text setter turns characters into
 * glyph numbers and calls Layout, which writes each glyph's resting place and size to both the
 * sprites and the base arrays. SetAnimation builds a transform, an animation and a scheduler per
 * glyph, PlayAnimation starts clips on them and registers for updates, and Update advances them
 * until they end. ApplyAnimation combines the transforms with the base arrays, so it needs a
 * Layout for the current glyphs first.
 */
#include "engine/resources/instances/XTextInstance.h"

#include "engine/resources/instances/XMeshResource.h"
#include "engine/resources/instances/XTextResource.h"
#include "engine/resources/instances/ZefFontGlyphs.h"
#include "engine/resources/instances/ZefGraphicalInstanceServices.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/runtime/text/ZefUtf16.h"
#include "engine/scene/actions/XStateManager.h"
#include "engine/scene/animation/XAnimClipLibrary.h"
#include "engine/scene/animation/XAnimInstance.h"
#include "engine/scene/animation/XAnimScheduler.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/sprites/XMultiPageSpriteSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Counts instances between a successful Init and their OnFinalRelease; m_Counted in each instance
// keeps the two sides balanced.
uint32_t s_LiveTextCount = 0;
// A text animation moves, turns and sizes each character: six animated fields.
constexpr uint32_t kTextAnimationFields = 6;

// The generator of plays without a seed, shared by every text instance.
ZefRandom& SharedRandom()
{
    // Seeded on first use only, so a std::srand call after that no longer changes the sequence.
    static ZefRandom random = [] {
        ZefRandom r;
        r.Seed(uint32_t(std::rand()));
        return r;
    }();
    return random;
}

// Turns an offset into line units, which the instance's scale multiplies again on screen. A zero
// scale gives 0 instead of an infinite or undefined position.
float Unscaled(float value, float scale)
{
    return scale != 0.0f ? value / scale : 0.0f;
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares the classes
// its ZefPtr members point to, and releasing those needs the full types.
XTextInstance::XTextInstance() = default;

XTextInstance::~XTextInstance() = default;

uint32_t XTextInstance::GetLiveTextCount()
{
    return s_LiveTextCount;
}

// Leaves the instance with an empty line: no sprites exist until a text setter runs. Fails with
// E_FAIL when the descriptor offers no text resource or its template shape is not drawn with a
// multi-page font.
ZefResult XTextInstance::Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime)
{
    // The base keeps the bin and flags; its E_NOTIMPL only says it builds nothing.
    (void)XGraphicalInstance::Init(descriptor, bin, realTime);
    if (descriptor == nullptr)
        return E_INVALIDARG;
    m_Resource = nullptr;
    XTextResource* resource = nullptr;
    if (ZefSucceeded(descriptor->QueryInterface(XTextResource::kIid, reinterpret_cast<void**>(&resource)))) {
        resource->Release(); // the descriptor itself is held by the base from here on
        m_Resource = resource;
    }
    // The class check here is what permits the unchecked cast of the clone's shader to
    // XMultiTexFont further down.
    XShape* templateShape = m_Resource != nullptr ? m_Resource->GetTemplateShape() : nullptr;
    if (templateShape == nullptr || templateShape->m_Shader == nullptr ||
        !templateShape->m_Shader->GetClass()->IsDerivedFrom(&XMultiTexFont::sClass))
        return E_FAIL;
    m_Glyphs.clear();
    m_Sprites = ZefNewSceneObject<XMultiPageSpriteSet>();
    // The instance works on its own shape, so the geometry, shader and flag bits set later do not
    // reach the template.
    m_Shape = static_cast<XShape*>(XContainer::Clone(templateShape));
    if (!m_Sprites || !m_Shape)
        return E_OUTOFMEMORY;
    const uint32_t flags = m_Resource->GetTextFlags();
    if (flags & XTextResource::kTextFlagSpriteHint)
        m_Sprites->m_RenderHints = 1;
    m_Font = static_cast<XMultiTexFont*>(m_Shape->m_Shader);
    m_Shape->SetGeometry(m_Sprites.Get());
    m_Position = {0.0f, 0.0f, 0.0f};
    m_Rotation = {0.0f, 0.0f, 0.0f};
    m_Scale = {1.0f, 1.0f, 1.0f};
    const ZefResult built = BuildRoot(descriptor, nullptr, m_Shape.Get());
    if (ZefFailed(built))
        return built;
    m_Alignment = 0;
    m_Registered = 0;
    // Both flags are only recorded. SetShadowMode and SetDepthTested compare against them and do
    // nothing when asked for the state already noted here.
    m_DropShadow = (flags & XTextResource::kTextFlagDropShadow) ? 1 : 0;
    m_DepthTested = (flags & XTextResource::kTextFlagDepthTest) ? 1 : 0;
    // A second Init without a release in between must not count the instance twice.
    if (!m_Counted) {
        ++s_LiveTextCount;
        m_Counted = true;
    }
    return S_OK;
}

// Every scheduler runs on the one clock that PlayAnimation set to zero; staggered starts come from
// the begin time each was given, not from separate clocks.
ZefResult XTextInstance::Update(float seconds)
{
    m_AnimationTime += seconds;
    bool remaining = false;
    for (const ZefPtr<XAnimScheduler>& scheduler : m_CharacterSchedulers) {
        // The animation reports its own trouble.
        (void)scheduler->SetTime(m_AnimationTime);
        (void)scheduler->Update(true);
        float left = 0.0f;
        // A scheduler that cannot tell its remaining time counts as unfinished, so the instance
        // stays registered for it.
        if (!scheduler->TimeToEnd(&left) || left > 0.0f)
            remaining = true;
    }
    // Once every scheduler has ended, or there are none, updates stop until PlayAnimation
    // registers again. The ApplyAnimation below still runs in this last call, so the sprites take
    // the final pose.
    if (!remaining && m_Registered) {
        // An instance not registered is no failure here.
        if (ZefGraphicalInstanceServices* services = ZefGetGraphicalInstanceServices())
            (void)services->UnregisterForUpdate(this);
        m_Registered = 0;
    }
    ApplyAnimation();
    return S_OK;
}

// The order matters: updates are cancelled while the object is still whole, references are dropped
// next, and the return to the descriptor comes last so that no member is touched after it. The
// result reported is that of ReleaseSubgraph, kept in a local until then.
ZefResult XTextInstance::OnFinalRelease()
{
    const ZefResult result = ReleaseSubgraph();
    if (m_Registered) {
        if (ZefGraphicalInstanceServices* services = ZefGetGraphicalInstanceServices())
            (void)services->UnregisterForUpdate(this);
        m_Registered = 0;
    }
    DetachAnimation();
    m_AnimationName.clear();
    if (m_Counted) {
        --s_LiveTextCount;
        m_Counted = false;
    }
    m_Shape.Reset();
    m_Font.Reset();
    m_Sprites.Reset();
    m_Glyphs.clear();
    m_BasePositions.clear();
    m_BaseSizes.clear();
    // Only cleared, not released: Init gave back the reference from QueryInterface and has relied
    // on the descriptor since.
    m_Resource = nullptr;
    // Handing the instance back to its descriptor cannot fail.
    if (m_pDescriptor != nullptr)
        (void)m_pDescriptor->ReleaseInstance(this);
    return result;
}

float XTextInstance::GlyphWidth(uint16_t glyph) const
{
    ZefVec2f size;
    ZefGetGlyphSize(m_Font.Get(), glyph, &size);
    return size.x;
}

// Converts to 16-bit units and leaves the rest to SetTextWide. A failure there takes precedence
// over S_FALSE, which is a success code: the text is shown, with replacements.
ZefResult XTextInstance::SetText(const char* text)
{
    if (text == nullptr)
        return E_POINTER;
    uint32_t replaced = 0;
    const std::u16string units = ZefUtf8ToUtf16(text, &replaced);
    const ZefResult result = SetTextWide(units.c_str());
    if (replaced == 0 || ZefFailed(result))
        return result;
    ZefReportErrorF("Text holds %u ill-formed UTF-8 sequences, shown as U+FFFD: %.*s\r\n", replaced, kZefReportEchoMax,
                    text);
    return S_FALSE;
}

ZefResult XTextInstance::SetTextWide(const char16_t* text)
{
    if (text == nullptr)
        return E_POINTER;
    if (!m_Font || m_Resource == nullptr)
        return E_FAIL;
    // Each 16-bit unit becomes one glyph, so a character outside the basic plane, stored as a
    // surrogate pair, takes two entries. For example 0x41 goes through the ASCII map, while 0x142
    // is first looked up in the resource's character table.
    m_Glyphs.clear();
    for (const char16_t* c = text; *c != 0; ++c)
        m_Glyphs.push_back(*c <= 0xFF ? ZefAsciiGlyph(m_Font.Get(), uint8_t(*c))
                                      : ZefCharacterMapEntry(m_Font.Get(), m_Resource->FindCharacter(*c)));
    return Layout();
}

ZefResult XTextInstance::SetTextAscii(const char* text)
{
    if (text == nullptr)
        return E_POINTER;
    if (!m_Font)
        return E_FAIL;
    m_Glyphs.clear();
    // The cast keeps bytes above 127 positive where char is signed: 0xE9 is looked up as 233, not
    // as -23.
    for (const char* c = text; *c != 0; ++c)
        m_Glyphs.push_back(ZefAsciiGlyph(m_Font.Get(), uint8_t(*c)));
    return Layout();
}

// Rebuilds all sprites from m_Glyphs, m_Alignment and the shadow mode, and must run after a change
// to any of them. With n glyphs and a shadow, sprites 0 to n-1 are the shadows and n to 2n-1 the
// text, so the text is drawn from the second half; without a shadow there are just n. An empty
// line leaves the arrays at zero entries and returns S_OK.
ZefResult XTextInstance::Layout()
{
    if (!m_Sprites || m_Resource == nullptr)
        return E_FAIL;
    XMultiPageSpriteSet& set = *m_Sprites;
    const uint32_t n = uint32_t(m_Glyphs.size());
    const uint32_t s = m_DropShadow ? 2 * n : n;
    set.m_Rebuild = 1;
    uint16_t* frames = set.m_FrameNumber.Edit(s);
    XVector3* positions = set.m_Position.Edit(s);
    ZefVec2f* sizes = set.m_Size.Edit(s);
    m_BasePositions.resize(n);
    m_BaseSizes.resize(n);
    // Turns left by an animation keep one entry per sprite, back at rest.
    if (set.m_Rotation.GetCount() != 0) {
        float* rotations = set.m_Rotation.Edit(s);
        std::fill(rotations, rotations + s, 0.0f);
    }
    if (s == 0)
        return S_OK;

    // With a shadow, both halves return to the resource's colours on each layout, so colours
    // chosen by the caller have to be set after the text, alignment or shadow mode.
    if (m_DropShadow) {
        ZefColor4ub* colours = set.m_Color.Edit(2 * n);
        std::fill(colours, colours + n, m_Resource->GetShadowColor());
        std::fill(colours + n, colours + 2 * n, m_Resource->GetTextColor());
    } else {
        // No entry, one entry for the whole line and one per sprite are all kept. Another count no
        // longer fits the sprites, such as 8 left by four shadowed characters when 4 sprites
        // remain, and becomes a single entry in the text colour.
        const uint32_t colours = set.m_Color.GetCount();
        if (colours != 0 && colours != 1 && colours != s)
            *set.m_Color.Edit(1) = m_Resource->GetTextColor();
    }

    // Every width is divided by the same h, from the first glyph.
    ZefVec2f first;
    ZefGetGlyphSize(m_Font.Get(), m_Glyphs[0], &first);
    // Twice the height, so that a width divided by h is a half-width in a line of height 1. Sprite
    // sizes are half extents, which is why their height is 0.5.
    const float h = 2.0f * first.y;
    const uint32_t vertical = m_Alignment & kAlignVerticalMask;
    // The centre moves by half the line's height: at -0.5 the sprites span y from -1 to 0. The
    // value 3 matches neither case and stays centred.
    const float y = vertical == kAlignBelow ? -0.5f : (vertical == kAlignAbove ? 0.5f : 0.0f);
    const ZefVec2f shadow = m_Resource->GetShadowOffset();
    // x is the current glyph's centre, starting one half-width in so that the line's left edge is
    // at 0. With half-widths 0.3 and 0.5 the centres are 0.3 and 0.3 + 0.3 + 0.5 = 1.1, and the
    // width is 1.1 + 0.5 = 1.6.
    float x = ZefRatioOrZero(GlyphWidth(m_Glyphs[0]), h);
    float lastHalf = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        const float half = ZefRatioOrZero(GlyphWidth(m_Glyphs[i]), h);
        if (i > 0)
            x += lastHalf + half;
        lastHalf = half;
        const uint32_t own = m_DropShadow ? n + i : i;
        positions[own] = {x, y, 0.0f};
        frames[own] = m_Glyphs[i];
        sizes[own] = {half, 0.5f};
        if (m_DropShadow) {
            positions[i] = {x + shadow.x, y + shadow.y, 0.0f};
            frames[i] = m_Glyphs[i];
            sizes[i] = {half, 0.5f};
        }
        m_BasePositions[i] = {x, y};
        m_BaseSizes[i] = {half, 0.5f};
    }
    const float width = x + lastHalf;
    const uint32_t horizontal = m_Alignment & kAlignHorizontalMask;
    const float shift = horizontal == 0 ? -width / 2.0f : (horizontal == kAlignEnd ? -width : 0.0f);
    if (shift != 0.0f) {
        for (uint32_t i = 0; i < s; ++i)
            positions[i].x += shift;
        for (ZefVec2f& base : m_BasePositions)
            base.x += shift;
    }
    // The per-character animation objects follow the new count.
    ZefResult result = S_OK;
    // The name is passed as a copy because SetAnimation rewrites m_AnimationName while still using
    // its argument. The new schedulers have no clip playing, so an animation that was running must
    // be started again with PlayAnimation.
    if (!m_AnimationName.empty())
        result = SetAnimation(std::string(m_AnimationName).c_str());
    set.m_FirstGradientCharacter = m_DropShadow ? n : 0;
    return result;
}

float XTextInstance::GetWidth()
{
    return GetSubstringWidth(0, uint32_t(m_Glyphs.size()));
}

float XTextInstance::GetSubstringWidth(uint32_t start, uint32_t count)
{
    if (start > m_Glyphs.size())
        return 0.0f;
    // Clamping against what is left after start, instead of adding first, also keeps a huge count
    // from overflowing: with 5 glyphs, start 3 and count 10 the range is 3 to 5. A start equal to
    // the glyph count gives an empty range and width 0.
    const uint32_t end = start + std::min<uint32_t>(count, uint32_t(m_Glyphs.size()) - start);
    float sum = 0.0f;
    for (uint32_t i = start; i < end; ++i)
        sum += GlyphWidth(m_Glyphs[i]);
    return ZefRatioOrZero(sum * m_Scale.x, ZefFontHeightUnit(m_Font.Get()));
}

// Searches the resting layout, so a running animation does not change the answer.
uint32_t XTextInstance::GetCharacterAt(float x)
{
    const uint32_t n = uint32_t(m_BasePositions.size());
    if (n == 0)
        return 0;
    const float local = m_Scale.x != 0.0f ? x / m_Scale.x : 0.0f;
    // Subtracting the left edge measures x from the start of the line whatever the alignment. With
    // centres -0.5 and 0.3 and half-widths 0.3 and 0.5, left is -0.8 and the right edges lie at
    // 0.6 and 1.6: 0.5 gives character 0, 0.6 gives 1, and 1.6 gives 2, the count. A negative x
    // gives 0.
    const float left = m_BasePositions[0].x - m_BaseSizes[0].x;
    for (uint32_t i = 0; i < n; ++i)
        if (local < m_BasePositions[i].x + m_BaseSizes[i].x - left)
            return i;
    return n;
}

float XTextInstance::GetHeight()
{
    // The line is laid out one unit high, so the scale alone is its height.
    return m_Scale.y;
}

ZefResult XTextInstance::SetAlignment(uint32_t alignment)
{
    if (alignment == m_Alignment)
        return S_OK;
    m_Alignment = alignment;
    return Layout();
}

// Without a shadow a single entry colours the whole line. With one, only the second half changes:
// for three characters, entries 3 to 5.
ZefResult XTextInstance::SetColor(const ZefColor4ub& colour)
{
    if (!m_Sprites)
        return E_FAIL;
    MFieldArray<ZefColor4ub>& colours = m_Sprites->m_Color;
    if (!m_DropShadow) {
        *colours.Edit(1) = colour;
    } else {
        const uint32_t n = uint32_t(m_Glyphs.size());
        const bool sized = colours.GetCount() == 2 * n;
        ZefColor4ub* c = colours.Edit(2 * n);
        // If the array did not already hold 2n entries, its shadow half has no usable colours yet
        // and takes the resource's. Otherwise a colour from SetShadowColor is kept.
        if (!sized && m_Resource != nullptr)
            std::fill(c, c + n, m_Resource->GetShadowColor());
        std::fill(c + n, c + 2 * n, colour);
    }
    m_Sprites->m_Rebuild = 1;
    return S_OK;
}

// Mirror of SetColor for the first half; the text half is filled from the resource only when the
// array had another size.
ZefResult XTextInstance::SetShadowColor(const ZefColor4ub& colour)
{
    if (!m_DropShadow || !m_Sprites)
        return E_FAIL;
    MFieldArray<ZefColor4ub>& colours = m_Sprites->m_Color;
    const uint32_t n = uint32_t(m_Glyphs.size());
    const bool sized = colours.GetCount() == 2 * n;
    ZefColor4ub* c = colours.Edit(2 * n);
    if (!sized && m_Resource != nullptr)
        std::fill(c + n, c + 2 * n, m_Resource->GetTextColor());
    std::fill(c, c + n, colour);
    m_Sprites->m_Rebuild = 1;
    return S_OK;
}

ZefResult XTextInstance::SetGradientColors(const ZefColor4ub* top, const ZefColor4ub* bottom)
{
    if (!m_Sprites)
        return E_FAIL;
    XMultiPageSpriteSet& set = *m_Sprites;
    // A null edge clears its bit, while the colour stored for that edge stays as it was.
    set.m_GradientSettings = (top != nullptr ? XMultiPageSpriteSet::kGradientTop : 0u) |
                             (bottom != nullptr ? XMultiPageSpriteSet::kGradientBottom : 0u);
    if (top != nullptr)
        set.m_TopColor = *top;
    if (bottom != nullptr)
        set.m_BottomColor = *bottom;
    // The gradient begins at the first text sprite, which leaves the shadows in their plain
    // colour.
    set.m_FirstGradientCharacter = m_DropShadow ? uint32_t(m_Glyphs.size()) : 0;
    set.m_Rebuild = 1;
    return S_OK;
}

// Changing the mode doubles or halves the sprite count, hence the full layout.
ZefResult XTextInstance::SetShadowMode(bool on)
{
    if (uint8_t(on) == m_DropShadow)
        return S_OK;
    m_DropShadow = on ? 1 : 0;
    return Layout();
}

ZefResult XTextInstance::SetDepthTested(bool on)
{
    if (uint8_t(on) == m_DepthTested)
        return S_OK;
    if (!m_Font || !m_Shape)
        return E_FAIL;
    // The depth test is set on a clone, so anything else that holds the present font keeps its own
    // state.
    ZefPtr<XMultiTexFont> copy(static_cast<XMultiTexFont*>(XContainer::Clone(m_Font.Get())));
    ZefPtr<XDepthTest> depth(ZefNewSceneObject<XDepthTest>());
    if (!copy || !depth)
        return E_OUTOFMEMORY;
    depth->m_Enable = true;
    // Switching off keeps the test enabled but lets it pass always, so the text is drawn whatever
    // the depth buffer holds.
    depth->m_CompareFunction = on ? kCompareFunctionLessEqual : kCompareFunctionAlways;
    ZefPtr<XAttribute> shared(ZefShareAttribute(depth.Get()));
    copy->SetAttribute(shared.Get());
    m_Shape->SetShader(copy.Get());
    // m_Font has to stay the shape's current shader: glyph sizes are read from it, and the next
    // change of the depth test clones it.
    m_Font = copy;
    m_DepthTested = on ? 1 : 0;
    return S_OK;
}

ZefResult XTextInstance::SetShapeFlagBits(uint32_t bits)
{
    if (!m_Shape)
        return E_FAIL;
    // Other flags are preserved and argument bits above the second are dropped. With flags 0x9,
    // bits 2 gives 0x9 | 0x4 = 0xD; bits 5 sets only 0x2.
    m_Shape->m_Flags = (m_Shape->m_Flags & ~0x6u) | ((bits << 1) & 0x6u);
    return S_OK;
}

// Leaves m_AnimationName to the caller. Without the library PlayAnimation fails until SetAnimation
// succeeds again.
void XTextInstance::DetachAnimation()
{
    m_AnimationLibrary.Reset();
    m_CharacterGroups.clear();
    m_CharacterAnimations.clear();
    m_CharacterSchedulers.clear();
}

// Drops the earlier animation first, so a failure leaves the text with none. The mesh instance
// created here serves only to reach the clip library.
ZefResult XTextInstance::SetAnimation(const char* resourceName)
{
    DetachAnimation();
    if (resourceName == nullptr || *resourceName == '\0') {
        m_AnimationName.clear();
        return S_OK;
    }
    m_AnimationName = resourceName;
    ZefGraphicalInstanceServices* services = ZefGetGraphicalInstanceServices();
    ZefPtr<XGraphicalInstanceCore> mesh;
    const ZefResult created =
        services != nullptr ? services->CreateInstance(resourceName, mesh.Put(), kDefaultSceneBin, false) : E_FAIL;
    if (ZefFailed(created) || !mesh) {
        // A name that never binds is forgotten, so later layouts do not fail on it again.
        m_AnimationName.clear();
        return ZefFailed(created) ? created : E_FAIL;
    }
    XAnimClipLibrary* library = nullptr;
    XMeshResource* resource = nullptr;
    if (XResourceDescriptor* d = mesh->GetDescriptor();
        d != nullptr && ZefSucceeded(d->QueryInterface(XMeshResource::kIid, reinterpret_cast<void**>(&resource)))) {
        library = resource->GetClipLibrary();
        resource->Release();
    }
    // A resource that is not a mesh ends here too, with library still null.
    if (library == nullptr || library->GetEntryCount() != kTextAnimationFields) {
        ZefReportErrorF("Incorrect number of attributes in anim resource %s\r\n", resourceName);
        m_AnimationName.clear();
        return E_FAIL;
    }
    // Takes a reference of its own, because the mesh instance that led to the library is let go
    // when this method returns.
    m_AnimationLibrary = library;
    const size_t n = m_Glyphs.size();
    for (size_t i = 0; i < n; ++i) {
        ZefPtr<XGroup> group(ZefNewSceneObject<XGroup>());
        ZefPtr<XTransform> transform(ZefNewSceneObject<XTransform>());
        ZefPtr<XAnimInstance> animation(static_cast<XAnimInstance*>(XAnimInstance::sClass.CreateInstance()));
        ZefPtr<XAnimScheduler> scheduler(static_cast<XAnimScheduler*>(XAnimScheduler::sClass.CreateInstance()));
        // Any failure in the loop drops the characters built so far, so the three arrays either
        // match the glyphs one to one or are empty.
        if (!group || !transform || !animation || !scheduler) {
            DetachAnimation();
            m_AnimationName.clear();
            return E_OUTOFMEMORY;
        }
        // The transform must be the group's core before the animation attaches to the group;
        // ApplyAnimation reads the animated values back through GetCore.
        group->SetCore(transform.Get());
        // Configuring an action cannot fail.
        (void)animation->SetClipLibrary(library);
        const ZefResult bound = animation->AttachToNode(group.Get());
        if (ZefFailed(bound)) {
            DetachAnimation();
            m_AnimationName.clear();
            return bound;
        }
        // Configuring an action cannot fail.
        (void)scheduler->SetInstance(animation.Get());
        m_CharacterGroups.push_back(group);
        m_CharacterAnimations.push_back(animation);
        m_CharacterSchedulers.push_back(scheduler);
    }
    return S_OK;
}

// Parses the whole list before starting any clip, so a bad name or an empty group leaves the
// schedulers as they were. For "a,b;c", characters 0, 2 and 4 play a or b, and 1 and 3 play c.
ZefResult XTextInstance::PlayAnimation(const char* clips, float speed, int32_t startStepMs, uint32_t seed)
{
    if (!m_AnimationLibrary || clips == nullptr)
        return E_FAIL;
    m_AnimationTime = 0.0f;
    // Groups of clip indices: ';' ends a group, ',' a name.
    std::vector<std::vector<uint32_t>> groups;
    const std::string list = clips;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string group = list.substr(start, end - start);
        std::vector<uint32_t> indices;
        size_t at = 0;
        while (at <= group.size()) {
            size_t comma = group.find(',', at);
            if (comma == std::string::npos)
                comma = group.size();
            const std::string name = group.substr(at, comma - at);
            // Empty names are skipped, so "a,,b" means the same as "a,b".
            if (!name.empty()) {
                uint32_t index = 0;
                const uint32_t count = m_AnimationLibrary->GetClipCount();
                while (index < count && m_AnimationLibrary->GetClipInfo(index)->Name != name.c_str())
                    ++index;
                if (index == count) {
                    ZefReportErrorF("Text animation %s has no clip %s\r\n", m_AnimationName.c_str(), name.c_str());
                    return E_FAIL;
                }
                indices.push_back(index);
            }
            at = comma + 1;
        }
        // "a;" is accepted, since the empty rest ends the list and a group exists already; "a;;b"
        // and an empty string fail.
        if (indices.empty()) {
            // Only a list ending in ';' may leave an empty group behind.
            if (end != list.size() || groups.empty())
                return E_FAIL;
        } else {
            groups.push_back(std::move(indices));
        }
        start = end + 1;
    }
    if (groups.empty())
        return E_FAIL;

    const float step = float(startStepMs) / 1000.0f;
    const size_t n = m_CharacterSchedulers.size();
    // A negative step counts down to zero so that no start time is negative: -100 ms with 4
    // characters gives 0.3, 0.2, 0.1 and 0 seconds. The test on n keeps n - 1 from wrapping when
    // there are no characters.
    float begin = startStepMs < 0 ? float(n > 0 ? n - 1 : 0) * -step : 0.0f;
    ZefRandom seeded;
    if (seed != 0)
        seeded.Seed(seed);
    ZefRandom& random = seed != 0 ? seeded : SharedRandom();
    for (size_t i = 0; i < n; ++i, begin += step) {
        const std::vector<uint32_t>& group = groups[i % groups.size()];
        // One number is drawn per character even if its group has a single clip, so the same seed,
        // list and character count repeat the same choices.
        const uint32_t clip = group[random.Next() % group.size()];
        // The scheduler is evaluated once at begin, so the ApplyAnimation after the loop shows
        // each character as it is at its own start time.
        XAnimScheduler* scheduler = m_CharacterSchedulers[i].Get();
        // The animation reports its own trouble.
        (void)scheduler->SetTime(0.0f);
        (void)scheduler->Play(clip, false, false, begin, speed, 0.0f, false);
        (void)scheduler->SetTime(begin);
        (void)scheduler->Update(true);
    }
    ApplyAnimation();
    // A replay during a running animation is already registered and must not register twice.
    if (!m_Registered) {
        ZefGraphicalInstanceServices* services = ZefGetGraphicalInstanceServices();
        if (services == nullptr || ZefFailed(services->RegisterForUpdate(this)))
            return E_FAIL;
        m_Registered = 1;
    }
    return S_OK;
}

// Computes every sprite from the base arrays, not from its current values, so repeated calls do
// not accumulate movement or size.
void XTextInstance::ApplyAnimation()
{
    if (!m_Sprites || m_Resource == nullptr)
        return;
    XMultiPageSpriteSet& set = *m_Sprites;
    // The smallest count covers text without an animation and an empty line, for which Layout
    // returns before the per-character objects are rebuilt.
    const uint32_t n = uint32_t(std::min({m_Glyphs.size(), m_CharacterGroups.size(), m_BasePositions.size()}));
    const uint32_t s = set.m_Position.GetCount();
    if (n == 0 || s < (m_DropShadow ? 2 * n : n))
        return;
    XVector3* positions = set.m_Position.Edit(s);
    ZefVec2f* sizes = set.m_Size.Edit(s);
    float* rotations = set.m_Rotation.Edit(s);
    const ZefVec2f shadow = m_Resource->GetShadowOffset();
    for (uint32_t i = 0; i < n; ++i) {
        const auto* transform = static_cast<const XTransform*>(m_CharacterGroups[i]->GetCore());
        const XVector3& t = transform->GetTranslate();
        // x and y are divided by the instance's scale so that the clip's movement keeps its size
        // on screen: a translation of 0.1 at scale 0.05 becomes 2 line units, which the scale
        // turns back into 0.1. z is used as it is.
        const XVector3 position = {Unscaled(t.x, m_Scale.x) + m_BasePositions[i].x,
                                   Unscaled(t.y, m_Scale.y) + m_BasePositions[i].y, t.z};
        const float rotation = transform->GetRotate().z;
        const ZefVec2f size = {m_BaseSizes[i].x * transform->GetScale().x, m_BaseSizes[i].y * transform->GetScale().y};
        const uint32_t own = m_DropShadow ? n + i : i;
        positions[own] = position;
        rotations[own] = rotation;
        sizes[own] = size;
        // The shadow repeats the character's turn and size at the fixed offset, which is not
        // turned with it.
        if (m_DropShadow) {
            positions[i] = {position.x + shadow.x, position.y + shadow.y, position.z};
            rotations[i] = rotation;
            sizes[i] = size;
        }
    }
    set.m_Rebuild = 1;
}
