#pragma once
// XTextDescriptor: a font resource. Loading reads a multi-page font from an object file whose
// root is a graph set, wraps it in a shape under a root group named after the resource, and
// builds the character table: the font's CharacterMap indices sorted by character code. The
// descriptor also measures UTF-8 text in units of the font's height.
//
//   XTextDescriptor* font = ...;                 // registered "FE.Font", "ZN Font.zef"
//   float width = font->GetTextWidth("Play");   // in font heights
//   uint32_t bytes = font->FitText("Play", 2.0f, 1.0f);
#include "engine/resources/descriptors/XBaseResourceDescriptor.h"
#include "engine/resources/instances/XTextResource.h"
#include "engine/runtime/object/ZefPtr.h"

#include <vector>

class XGroup;
class XMultiTexFont;
class XShape;

struct ZefTextResourceRow
{
    const char* Name;
    SectionId Section;
    SceneBinIndex DefaultBin;
    const char* FontFile;
    uint32_t TextFlags;
    float ShadowOffsetX;
    float ShadowOffsetY;
};

class XTextDescriptor : public XBaseResourceDescriptor, public XTextResource
{
    ZEF_DECLARE_CLASS(XTextDescriptor, XBaseResourceDescriptor, "{A6953B5D-3893-48F6-94F1-B5FBEFA1C372}")
    ZEF_DECLARE_INTERFACES()
public:
    // The type of the font's entry in the font file's graph set.
    static constexpr ZefGuid kFontEntryType = ZefMakeGuid("{86C46E46-8283-41E8-ABA4-1475D19E56B3}");

    struct CharacterEntry
    {
        uint16_t Unicode;
        uint16_t MappedValue; // the glyph code: page * 256 + slot
        uint16_t Index;       // into the font's CharacterMap
    };

    ~XTextDescriptor() override;

    ZefResult Write(XObjectOutputStream* stream) override;
    ZefResult Read(XObjectInputStream* stream) override;
    // Takes the registered settings; the shape is the root group's first child and the font its
    // shader; the character table comes from the bundle.
    ZefResult Adopt(XResourceDescriptor* registered) override;
    uint32_t GetKind() override { return kResourceKindText; }
    const char* GetKindName() override { return "Text"; }
    ZefResult Load() override;
    ZefResult PostLoad() override;
    ZefResult Unload() override;
    ZefResult CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime) override;
    ZefInstancePool* GetPool() override;

    virtual ZefResult SetDepthWrites(bool on);
    virtual ZefResult SetDepthTest(bool on);
    virtual ZefResult SetBlending(bool on);
    // Binary search of the character table: the entry's CharacterMap index, 0 when absent.
    uint16_t FindCharacter(uint16_t code) override;
    // The width of the text at scale 1 in font heights; ill-formed UTF-8 measures as U+FFFD.
    virtual float GetTextWidth(const char* text);
    // How many bytes of the text fit in the maximum width at the scale; 0 when the text holds
    // ill-formed UTF-8.
    virtual uint32_t FitText(const char* text, float maximum, float scale);

    XShape* GetTemplateShape() override { return m_Shape.Get(); }
    ZefVec2f GetShadowOffset() override { return m_ShadowOffset; }
    ZefColor4ub GetTextColor() override { return m_TextColor; }
    ZefColor4ub GetShadowColor() override { return m_ShadowColor; }
    uint32_t GetTextFlags() override { return m_TextFlags; }

    // The settings of a registration row.
    void SetFont(const char* file, uint32_t textFlags, float shadowX, float shadowY);
    XGroup* GetRootGroup() const { return m_Root.Get(); }
    XMultiTexFont* GetFont() const { return m_Font.Get(); }
    const std::vector<CharacterEntry>& GetCharacterTable() const { return m_Characters; }

    static ZefInstancePool& Pool();

private:
    // n - 1 entries for a CharacterMap of n, sorted by character code.
    ZefResult BuildCharacterTable();
    // Every glyph code of the CharacterMap names a slot of a page, or is a no-glyph code.
    ZefResult CheckFont(XMultiTexFont* font) const;
    // Puts the depth and blending attributes that the flags choose on the font.
    void ApplyFlagAttributes();
    // The glyph code of a character: its CharacterMap entry (entry 0 when absent).
    uint16_t GlyphOf(uint16_t code);

    ZefPtr<XGroup> m_Root;
    ZefPtr<XMultiTexFont> m_Font;
    ZefPtr<XShape> m_Shape;
    ZefVec2f m_ShadowOffset = {0.1f, -0.1f};
    ZefColor4ub m_TextColor = {255, 255, 255, 255};
    ZefColor4ub m_ShadowColor = {0, 0, 0, 255};
    uint32_t m_TextFlags = 0;
    XString m_FontFile;
    std::vector<CharacterEntry> m_Characters;
};
