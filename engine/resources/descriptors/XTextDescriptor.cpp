/*
 * Loads a multi-page font, puts it on a shape under a root group, and keeps a table sorted by
 * Unicode that leads from a character code to an index in the font and on to a glyph. Load takes
 * the font from a file, checks it and builds the table; Read restores the group and table from a
 * stream, and Adopt then adds registered settings and checks the two against each other. Text
 * measuring goes through the table one UTF-16 unit at a time. The flag setters replace depth and
 * blending attributes on the font.
 */
#include "engine/resources/descriptors/XTextDescriptor.h"

#include "engine/resources/instances/XTextInstance.h"
#include "engine/resources/instances/ZefFontGlyphs.h"
#include "engine/resources/instances/ZefInstancePool.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/text/ZefUtf16.h"
#include "engine/scene/actions/XCustomizeTexturesAction.h"
#include "engine/scene/actions/XStateManager.h"
#include "engine/scene/actions/XTransparencyActions.h"
#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XLightingEnable.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexFontPage.h"
#include "engine/scene/data/textures/XTextureEnums.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"

#include <algorithm>
#include <cstring>

namespace {

// Bounding radius for the template group and shape, which hold no laid-out text to measure.
constexpr float kTextDescriptorNeverCulled = 5e10f;
// A table read from a bundle holds at most one entry per 16-bit character code.
constexpr uint32_t kMaxCharacters = 0x10000;

// An attribute shared with every equal one the program holds.
template <class T> ZefPtr<XAttribute> TextDescriptorShared(ZefPtr<T> attribute)
{
    // The attribute must be complete before this call, because the object returned may already be
    // in use by other fonts.
    return ZefPtr<XAttribute>(ZefShareAttribute(attribute.Get()));
}

template <class T> ZefPtr<T> NewAttribute()
{
    return ZefPtr<T>(ZefNewSceneObject<T>());
}

} // namespace

ZEF_IMPLEMENT_CLASS(XTextDescriptor, XBaseResourceDescriptor, .Kind = kZefKindGeneric)

ZEF_BEGIN_INTERFACE_MAP(XTextDescriptor)
ZEF_INTERFACE_ENTRY(XTextDescriptor, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XTextDescriptor, XContainer)
ZEF_INTERFACE_ENTRY(XTextDescriptor, XResourceDescriptor)
ZEF_INTERFACE_ENTRY(XTextDescriptor, XTextResource)
ZEF_END_INTERFACE_MAP()

XTextDescriptor::~XTextDescriptor() = default;

ZefInstancePool& XTextDescriptor::Pool()
{
    static ZefInstancePoolOf<XTextInstance> pool;
    return pool;
}

ZefInstancePool* XTextDescriptor::GetPool()
{
    return &Pool();
}

void XTextDescriptor::SetFont(const char* file, uint32_t textFlags, float shadowX, float shadowY)
{
    m_FontFile = file != nullptr ? file : "";
    m_TextFlags = textFlags;
    m_ShadowOffset = {shadowX, shadowY};
}

ZefResult XTextDescriptor::Write(XObjectOutputStream* stream)
{
    ZefResult r = XBaseResourceDescriptor::Write(stream);
    if (ZefSucceeded(r))
        r = stream->WriteReference(m_Root.Get(), "TextGroup");
    // The count goes before the entries because Read sizes its table from it.
    if (ZefSucceeded(r))
        r = stream->WriteUint32(uint32_t(m_Characters.size()), "NumChars", false);
    // The loop ends at the first failed write and that result is returned. The order Index,
    // MappedVal, Unicode must stay the same as in Read.
    for (size_t i = 0; i < m_Characters.size() && ZefSucceeded(r); ++i) {
        const CharacterEntry& e = m_Characters[i];
        r = stream->WriteUint16(e.Index, "Index", false);
        if (ZefSucceeded(r))
            r = stream->WriteUint16(e.MappedValue, "MappedVal", false);
        if (ZefSucceeded(r))
            r = stream->WriteUint16(e.Unicode, "Unicode", false);
    }
    return r;
}

ZefResult XTextDescriptor::Read(XObjectInputStream* stream)
{
    ZefResult r = XBaseResourceDescriptor::Read(stream);
    if (ZefFailed(r))
        return r;
    ZefObjectBase* root = nullptr;
    if (ZefFailed(r = stream->ReadReference(&root, "TextGroup")))
        return r;
    ZefPtr<ZefObjectBase> held;
    held.Attach(root); // the read's reference
    // A null group passes here; Adopt then fails because it finds no first child.
    if (root != nullptr && !root->GetClass()->IsDerivedFrom(&XGroup::sClass)) {
        ZefReportErrorF("The text %s holds no group\n", m_Name.c_str());
        return E_NOINTERFACE;
    }
    m_Root = static_cast<XGroup*>(root);
    uint32_t count = 0;
    if (ZefFailed(r = stream->ReadUint32(&count, "NumChars")))
        return r;
    // Checked before the table is allocated, so a damaged count cannot ask for a huge block. A
    // count of 65536 is accepted and 65537 is refused.
    if (count > kMaxCharacters) {
        ZefReportErrorF("The text %s lists %u characters, more than there are\n", m_Name.c_str(), count);
        return E_FAIL;
    }
    // The entries go into a local table first, so a read that breaks off halfway leaves
    // m_Characters as it was.
    std::vector<CharacterEntry> table(count);
    for (CharacterEntry& e : table) {
        if (ZefFailed(r = stream->ReadUint16(&e.Index, "Index")) ||
            ZefFailed(r = stream->ReadUint16(&e.MappedValue, "MappedVal")) ||
            ZefFailed(r = stream->ReadUint16(&e.Unicode, "Unicode")))
            return r;
    }
    // The search needs the order, whatever the file holds.
    std::stable_sort(table.begin(), table.end(),
                     [](const CharacterEntry& a, const CharacterEntry& b) { return a.Unicode < b.Unicode; });
    m_Characters = std::move(table);
    return S_OK;
}

ZefResult XTextDescriptor::Adopt(XResourceDescriptor* registered)
{
    XTextResource* answer = nullptr;
    if (registered == nullptr ||
        ZefFailed(registered->QueryInterface(XTextResource::kIid, reinterpret_cast<void**>(&answer))))
        return E_INVALIDARG;
    // The cast relies on XTextDescriptor being the class behind XTextResource.
    const auto* source = static_cast<XTextDescriptor*>(answer);
    m_DefaultBin = source->m_DefaultBin;
    m_TextFlags = source->m_TextFlags;
    m_FontFile = source->m_FontFile;
    answer->Release();
    // Cleared before the checks, so a failure below leaves no shape or font from an earlier state.
    m_Shape.Reset();
    m_Font.Reset();
    // The shape has to be the first child of the group that Read restored; further children are
    // not looked at.
    XNode* first = m_Root && m_Root->GetChildCount() > 0 ? m_Root->GetChild(0) : nullptr;
    if (first == nullptr || !first->GetClass()->IsDerivedFrom(&XShape::sClass))
        return E_FAIL;
    auto* shape = static_cast<XShape*>(first);
    if (shape->m_Shader == nullptr || !shape->m_Shader->GetClass()->IsDerivedFrom(&XMultiTexFont::sClass))
        return E_FAIL;
    auto* font = static_cast<XMultiTexFont*>(shape->m_Shader);
    // The table and the font were stored separately and may disagree. In a font with 100 map
    // entries, index 99 passes and index 100 is refused.
    for (const CharacterEntry& e : m_Characters)
        if (e.Index >= font->m_CharacterMap.GetCount()) {
            ZefReportErrorF("The text %s names character %u of a font of %u\n", m_Name.c_str(), unsigned(e.Index),
                            font->m_CharacterMap.GetCount());
            return E_FAIL;
        }
    if (ZefFailed(CheckFont(font)))
        return E_FAIL;
    // Set after the checks have passed, since measuring and the flag setters use the font as soon
    // as it is here.
    m_Shape = shape;
    m_Font = font;
    m_Loaded = true;
    return S_OK;
}

ZefResult XTextDescriptor::CheckFont(XMultiTexFont* font) const
{
    const uint32_t pages = font->m_FontPages.GetCount();
    // Empty page slots are refused first, because Load and BuildCharacterTable use the pages
    // without testing them for null.
    for (uint32_t p = 0; p < pages; ++p)
        if (font->m_FontPages[p] == nullptr) {
            ZefReportErrorF("Font \"%s\" has no page %u\n", m_FontFile.c_str(), p);
            return E_FAIL;
        }
    for (uint32_t i = 0; i < font->m_CharacterMap.GetCount(); ++i) {
        // A map entry packs the page into the high byte and the slot on that page into the low
        // byte: 0x0203 is slot 3 of page 2.
        const uint16_t m = font->m_CharacterMap[i];
        // Values from kZefNoGlyph upwards mark a character without a glyph, so there is no page or
        // slot to check.
        if (m >= kZefNoGlyph)
            continue;
        const XMultiTexFontPage* page = (m >> 8) < pages ? font->m_FontPages[m >> 8] : nullptr;
        const uint32_t slot = m & 0xFFu;
        // The slot must exist in both arrays: the page's character map gives the Unicode value for
        // the table, and the sizes are kept per slot as well.
        if (page == nullptr || slot >= page->m_CharacterMap.GetCount() || slot >= page->m_CharSizes.GetCount()) {
            ZefReportErrorF("Font \"%s\": character %u names glyph 0x%04x, which no page holds\n", m_FontFile.c_str(),
                            i, unsigned(m));
            return E_FAIL;
        }
    }
    return S_OK;
}

ZefResult XTextDescriptor::Load()
{
    // Loading twice is refused; Unload has to come between.
    if (m_Loaded)
        return E_FAIL;
    ZefObjectBase* object = nullptr;
    if (ZefFailed(ZefLoadObject(m_FontFile.c_str(), &object)) || object == nullptr) {
        ZefReportErrorF("Failed to load font : %s(RES=%s\n", m_FontFile.c_str(), m_Name.c_str());
        return E_FAIL;
    }
    ZefPtr<ZefObjectBase> root;
    // Takes over the reference from ZefLoadObject, so the loaded object is released on whichever
    // return is taken.
    root.Attach(object);
    ZefPtr<XGraphSet> graphs;
    // Asks for the interface instead of testing the class, so any object that offers a graph set
    // will do.
    if (ZefFailed(object->QueryInterface(XGraphSet::kIid, graphs.PutVoid())) || !graphs) {
        ZefReportErrorF("File \"%s\" does not contain a graph set.\n", m_FontFile.c_str());
        return E_FAIL;
    }
    ZefObjectBase* entry = nullptr;
    // Checked below.
    (void)graphs->FindByType(kFontEntryType, 0, &entry);
    ZefPtr<ZefObjectBase> fontObject;
    // Attached before the test below, so an entry of the wrong class is released too.
    fontObject.Attach(entry);
    if (entry == nullptr || !entry->GetClass()->IsDerivedFrom(&XMultiTexFont::sClass)) {
        ZefReportErrorF("File \"%s\" holds no font.\n", m_FontFile.c_str());
        return E_FAIL;
    }
    ZefPtr<XMultiTexFont> font(static_cast<XMultiTexFont*>(entry));
    // Has to precede the page loop below, which goes through the page pointers unchecked.
    if (ZefFailed(CheckFont(font.Get())))
        return E_FAIL;

    ZefPtr<XShape> shape(ZefNewSceneObject<XShape>());
    ZefPtr<XGroup> group(ZefNewSceneObject<XGroup>());
    ZefPtr<XTransform> transform(ZefNewSceneObject<XTransform>());
    ZefPtr<XLightingEnable> lighting = NewAttribute<XLightingEnable>();
    ZefPtr<XAlphaTest> alpha = NewAttribute<XAlphaTest>();
    ZefPtr<XCullFace> cull = NewAttribute<XCullFace>();
    // Up to here no member has changed, so a failed allocation leaves the descriptor unloaded and
    // otherwise as it was.
    if (!shape || !group || !transform || !lighting || !alpha || !cull)
        return E_OUTOFMEMORY;
    shape->SetShader(font.Get());
    for (uint32_t p = 0; p < font->m_FontPages.GetCount(); ++p) {
        XTextureStage* stage = font->m_FontPages[p]->m_Texture;
        // A page may have no texture, or a stage that is not a texture map; such pages keep their
        // settings.
        if (stage != nullptr && stage->GetClass()->IsDerivedFrom(&XTextureMap::sClass)) {
            stage->m_Enable = true;
            stage->m_MagFilter = kFilterModeAnisotropic;
            stage->m_MinFilter = kFilterModeAnisotropic;
        }
    }
    // These three attributes do not depend on the text flags. Those that do are added by
    // ApplyFlagAttributes.
    lighting->m_Enable = false;
    alpha->m_CompareFunction = 4;
    alpha->m_Enable = true;
    cull->m_CullMode = 0;
    font->SetAttribute(TextDescriptorShared(lighting).Get());
    font->SetAttribute(TextDescriptorShared(alpha).Get());
    font->SetAttribute(TextDescriptorShared(cull).Get());
    ZefPtr<XUpdateTransparencyAction> update(
        static_cast<XUpdateTransparencyAction*>(XUpdateTransparencyAction::sClass.CreateInstance()));
    ZefPtr<XInitTransparencyAction> init(
        static_cast<XInitTransparencyAction*>(XInitTransparencyAction::sClass.CreateInstance()));
    ZefPtr<XCustomizeTexturesAction> customize(
        static_cast<XCustomizeTexturesAction*>(XCustomizeTexturesAction::sClass.CreateInstance()));
    // A transparency mark or texture change it cannot make leaves the font as it was.
    if (update)
        (void)update->Apply(font.Get());
    if (init)
        (void)init->Apply(font.Get());
    if (customize)
        (void)customize->Apply(font.Get());

    group->m_Name = m_Name;
    group->SetCore(transform.Get());
    // Cannot fail below an array's limit.
    (void)group->AddChild(shape.Get());
    m_Root = group;
    m_Shape = shape;
    m_Font = font;
    m_Loaded = true;
    // Works on m_Font, so it has to follow the assignments above, as does building the table at
    // the end.
    ApplyFlagAttributes();
    group->m_Bounds.Radius = kTextDescriptorNeverCulled;
    shape->m_Bounds.Radius = kTextDescriptorNeverCulled;
    return BuildCharacterTable();
}

ZefResult XTextDescriptor::BuildCharacterTable()
{
    // Starts afresh, so a second Load does not add to the rows of the first. Without a font the
    // table stays empty.
    m_Characters.clear();
    const uint32_t n = m_Font ? m_Font->m_CharacterMap.GetCount() : 0;
    // The count is unsigned: with no entries, n - 1 would wrap round to a huge number. The loop
    // tests j + 1 < n for the same reason.
    if (n > 1)
        m_Characters.reserve(n - 1);
    // Entry 0 gets no row, because index 0 is what FindCharacter returns for an unknown code. A
    // font with 4 entries gives rows for 1, 2 and 3.
    for (uint32_t j = 0; j + 1 < n; ++j) {
        const uint16_t m = m_Font->m_CharacterMap[j + 1];
        // A character without a glyph still gets a row, under code 0, and so sorts to the front.
        uint16_t unicode = 0;
        if (m < kZefNoGlyph) {
            // CheckFont has already proved that this page and slot exist. Entry 0x0141 reads slot
            // 65 of page 1.
            const XMultiTexFontPage* page = m_Font->m_FontPages[m >> 8];
            unicode = page->m_CharacterMap[m & 0xFFu];
        }
        m_Characters.push_back({unicode, m, uint16_t(j + 1)});
    }
    // Being stable, the sort keeps rows with equal codes in font order. If characters 5 and 9 both
    // carry code 65, the search finds 5.
    std::stable_sort(m_Characters.begin(), m_Characters.end(),
                     [](const CharacterEntry& a, const CharacterEntry& b) { return a.Unicode < b.Unicode; });
    return S_OK;
}

ZefResult XTextDescriptor::PostLoad()
{
    // Nothing is loaded here; the call just reports whether Load or Adopt succeeded.
    if (m_Loaded)
        return S_OK;
    ZefReportErrorF("Failed to load text '%s'\n", m_FontFile.c_str());
    return E_FAIL;
}

ZefResult XTextDescriptor::Unload()
{
    // The font file name and text flags are kept for another Load.
    m_Loaded = false;
    m_Shape.Reset();
    m_Font.Reset();
    m_Root.Reset();
    return S_OK;
}

ZefResult XTextDescriptor::CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime)
{
    return CreatePooled("text", out, bin, realTime);
}

uint16_t XTextDescriptor::FindCharacter(uint16_t code)
{
    // A binary search, correct only while the table is sorted by Unicode. With codes 65 and 67 in
    // the table, a search for 66 stops at 67, which does not match, and the answer is 0.
    auto it = std::lower_bound(m_Characters.begin(), m_Characters.end(), code,
                               [](const CharacterEntry& e, uint16_t c) { return e.Unicode < c; });
    return it != m_Characters.end() && it->Unicode == code ? it->Index : 0;
}

uint16_t XTextDescriptor::GlyphOf(uint16_t code)
{
    // An unknown code becomes index 0, so it is given whatever the font's first map entry holds.
    return ZefCharacterMapEntry(m_Font.Get(), FindCharacter(code));
}

float XTextDescriptor::GetTextWidth(const char* text)
{
    if (text == nullptr)
        return 0.0f;
    float width = 0.0f;
    // A character past U+FFFF arrives as two units and each is looked up by itself, as in FitText.
    // The sum is unscaled.
    for (char16_t unit : ZefUtf8ToUtf16(text))
        width += ZefGlyphWidthInHeights(m_Font.Get(), GlyphOf(uint16_t(unit)));
    return width;
}

uint32_t XTextDescriptor::FitText(const char* text, float maximum, float scale)
{
    if (text == nullptr)
        return 0;
    const size_t length = std::strlen(text);
    float width = 0.0f;
    uint32_t fits = 0;
    // Walks the text by whole characters but counts bytes, so cutting the text at the result never
    // splits a character. For an a followed by a two-byte letter the answer is 0, 1 or 3.
    for (size_t i = 0; i < length;) {
        const ZefUtf8Step step = ZefNextUtf8(text + i, length - i);
        // A malformed sequence makes the whole answer 0, even if earlier characters fitted. Bytes
        // after the point where the text grows too wide are not examined.
        if (!step.Valid)
            return 0;
        // A character past U+FFFF is two units: both are measured.
        std::u16string units;
        ZefAppendUtf16(step.Code, units);
        for (char16_t unit : units)
            width += scale * ZefGlyphWidthInHeights(m_Font.Get(), GlyphOf(uint16_t(unit)));
        // A width equal to the maximum still fits. With a maximum of 2 and scaled widths of 0.8,
        // the sums are 0.8, 1.6 and 2.4, so two characters are counted.
        if (width > maximum)
            break;
        fits += step.Length;
        i += step.Length;
    }
    return fits;
}

void XTextDescriptor::ApplyFlagAttributes()
{
    // Without a font the flags are just kept, and Load applies them once it has one.
    if (!m_Font)
        return;
    ZefPtr<XDepthTest> depth = NewAttribute<XDepthTest>();
    ZefPtr<XZBufferWriteEnable> writes = NewAttribute<XZBufferWriteEnable>();
    ZefPtr<XBlendModeGL> blend = NewAttribute<XBlendModeGL>();
    // If one object cannot be made, none is applied and the font keeps its former three
    // attributes.
    if (!depth || !writes || !blend)
        return;
    // The depth test remains enabled in both cases; the flag chooses between comparison 3 and
    // comparison 7.
    depth->m_CompareFunction = (m_TextFlags & kTextFlagDepthTest) ? 3 : 7;
    depth->m_Enable = true;
    writes->m_Enable = (m_TextFlags & kTextFlagDepthWrites) != 0;
    blend->m_SourceFactor = 6;
    blend->m_DestFactor = (m_TextFlags & kTextFlagBlending) ? 1 : 7;
    m_Font->SetAttribute(TextDescriptorShared(depth).Get());
    m_Font->SetAttribute(TextDescriptorShared(writes).Get());
    m_Font->SetAttribute(TextDescriptorShared(blend).Get());
}

ZefResult XTextDescriptor::SetDepthWrites(bool on)
{
    // Success is returned even when no font is loaded, since the flag itself has been recorded.
    m_TextFlags = on ? (m_TextFlags | kTextFlagDepthWrites) : (m_TextFlags & ~kTextFlagDepthWrites);
    ApplyFlagAttributes();
    return S_OK;
}

ZefResult XTextDescriptor::SetDepthTest(bool on)
{
    m_TextFlags = on ? (m_TextFlags | kTextFlagDepthTest) : (m_TextFlags & ~kTextFlagDepthTest);
    ApplyFlagAttributes();
    return S_OK;
}

ZefResult XTextDescriptor::SetBlending(bool on)
{
    // The font carries a blend attribute whether the flag is on or off. Clearing it changes the
    // destination factor from 1 to 7 and leaves the source factor at 6.
    m_TextFlags = on ? (m_TextFlags | kTextFlagBlending) : (m_TextFlags & ~kTextFlagBlending);
    ApplyFlagAttributes();
    return S_OK;
}
