#pragma once
// XTextInstance: one line of text drawn with its resource's multi-page font, one sprite per
// character in a private XMultiPageSpriteSet (two with a drop shadow: the shadows first). The
// line is laid out with a character height of 1; the instance's scale gives its size on
// screen. Alignment bits 0-1 choose the vertical place of the line (0 and 3 centred, 1 below
// y = 0, 2 above), bits 2-3 the horizontal one (0 centred, 4 and 12 starting at x = 0, 8 ending
// there).
//
//   ZefPtr<XGraphicalInstanceCore> text;
//   grm->CreateInstance("FE.Font", text.Put(), kDefaultSceneBin, false);
//   auto* line = static_cast<XTextInstance*>(text.Get());
//   line->SetText("Play");
//   line->SetScale(0.05f, 0.05f, 1.0f, false);
#include "engine/resources/instances/XGraphicalInstance.h"
#include "engine/scene/base/ZefSceneValues.h"

#include <string>
#include <vector>

class XAnimClipLibrary;
class XAnimInstance;
class XAnimScheduler;
class XGroup;
class XMultiPageSpriteSet;
class XMultiTexFont;
class XShape;
class XTextResource;

class XTextInstance : public XGraphicalInstance
{
public:
    static constexpr uint32_t kAlignVerticalMask = 0x3;
    static constexpr uint32_t kAlignBelow = 0x1; // sprite centres at y = -0.5
    static constexpr uint32_t kAlignAbove = 0x2; // sprite centres at y = +0.5
    static constexpr uint32_t kAlignHorizontalMask = 0xC;
    static constexpr uint32_t kAlignStart = 0x4; // the line starts at x = 0
    static constexpr uint32_t kAlignEnd = 0x8;   // the line ends at x = 0

    XTextInstance();
    ~XTextInstance() override;

    uint32_t GetKind() override { return kResourceKindText; }
    const char* GetClassName() override { return "XTextInstance"; }
    ZefResult Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime) override;
    ZefResult Update(float seconds) override;
    ZefResult OnFinalRelease() override;
    // The pool index again (the table's slot after the base operations).
    virtual uint16_t GetInstanceIndex() { return GetPoolIndex(); }
    virtual uint32_t GetAlignment() { return m_Alignment; }

    // UTF-8 text; an ill-formed sequence shows as U+FFFD and answers S_FALSE (logged once).
    ZefResult SetText(const char* text);
    // Zero-terminated 16-bit text: codes to 255 through AsciiMap, others through the resource's
    // character table (CharacterMap entry 0 when the font lacks them).
    ZefResult SetTextWide(const char16_t* text);
    // Zero-terminated 8-bit text, every byte through AsciiMap.
    ZefResult SetTextAscii(const char* text);
    // Widths in units of the y scale's world size times the x scale: the sum of the glyph
    // widths over the font's height unit.
    float GetWidth();
    float GetSubstringWidth(uint32_t start, uint32_t count);
    // The character under x (relative to the instance, in world units): the first whose right
    // edge lies past x, the character count when none does, 0 for an empty line.
    uint32_t GetCharacterAt(float x);
    float GetHeight();
    ZefResult SetAlignment(uint32_t alignment);
    ZefResult SetColor(const ZefColor4ub& colour);
    // E_FAIL without a drop shadow.
    ZefResult SetShadowColor(const ZefColor4ub& colour);
    // Either may be null: no gradient at that edge.
    ZefResult SetGradientColors(const ZefColor4ub* top, const ZefColor4ub* bottom);
    ZefResult SetShadowMode(bool on);
    ZefResult SetDepthTested(bool on);
    // Bits 1 and 2 of the shape's Flags become the argument's bits 0 and 1.
    ZefResult SetShapeFlagBits(uint32_t bits);
    // Animates each character with the clips of a mesh resource whose clip library animates six
    // fields (translation x, y, z, rotation z, scale x, y of a transform); an empty name or null
    // detaches. The resource's failure, or E_FAIL (logged, detached) for a resource of no or
    // another library.
    ZefResult SetAnimation(const char* resourceName);
    // Plays clips on the characters: groups separated by ';', clip names within a group by ','.
    // Character i plays a clip chosen from group i modulo the group count, startStepMs later
    // than the one before (a negative step starts the last character first). seed 0 draws from
    // a generator shared by all text instances, another seed repeats its choice. E_FAIL without
    // an animation, for an empty group or list, or a name the library lacks (logged).
    ZefResult PlayAnimation(const char* clips, float speed, int32_t startStepMs, uint32_t seed);

    XMultiPageSpriteSet* GetSpriteSet() const { return m_Sprites.Get(); }
    XShape* GetShape() const { return m_Shape.Get(); }
    XMultiTexFont* GetFont() const { return m_Font.Get(); }
    const std::vector<uint16_t>& GetGlyphs() const { return m_Glyphs; }
    bool HasDropShadow() const { return m_DropShadow != 0; }
    bool IsRegisteredForUpdate() const { return m_Registered != 0; }
    const std::string& GetAnimationName() const { return m_AnimationName; }
    uint32_t GetAnimatedCharacterCount() const { return uint32_t(m_CharacterSchedulers.size()); }
    XAnimScheduler* GetCharacterScheduler(uint32_t i) const { return m_CharacterSchedulers[i].Get(); }
    // The live count of initialised text instances.
    static uint32_t GetLiveTextCount();

private:
    // Places every character (see the class comment) and colours the sprites.
    ZefResult Layout();
    float GlyphWidth(uint16_t glyph) const;
    // Drops the clip library and the per-character objects.
    void DetachAnimation();
    // Moves, turns and sizes the sprites by the characters' transforms.
    void ApplyAnimation();

    XTextResource* m_Resource = nullptr; // the descriptor's, held by the base
    ZefPtr<XMultiTexFont> m_Font;
    ZefPtr<XMultiPageSpriteSet> m_Sprites;
    ZefPtr<XShape> m_Shape;
    std::vector<uint16_t> m_Glyphs;
    uint32_t m_Alignment = 0;
    uint8_t m_Registered = 0;
    uint8_t m_DropShadow = 0;
    uint8_t m_DepthTested = 0;
    bool m_Counted = false;
    std::vector<ZefVec2f> m_BasePositions;
    std::vector<ZefVec2f> m_BaseSizes;
    ZefPtr<XAnimClipLibrary> m_AnimationLibrary;
    std::vector<ZefPtr<XGroup>> m_CharacterGroups; // each holds its transform as core
    std::vector<ZefPtr<XAnimInstance>> m_CharacterAnimations;
    std::vector<ZefPtr<XAnimScheduler>> m_CharacterSchedulers;
    float m_AnimationTime = 0.0f;
    std::string m_AnimationName;
};
