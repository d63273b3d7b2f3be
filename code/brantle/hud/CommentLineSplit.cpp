/*
 * Cuts text by asking a measure how many bytes fit, then moving the start past what was put out
 * until nothing is left. The stock measure looks the font up on each call, so it keeps no pointer
 * to a resource and picks up a font that appears later. Lines are appended to the caller's list,
 * and an empty text adds none.
 */
#include "code/brantle/hud/CommentLineSplit.h"

#include "engine/resources/descriptors/XTextDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <algorithm>

namespace {

class CommentFontMeasureImpl : public CommentTextMeasure
{
public:
    uint32_t Fit(const char* text, float width, float scale) const override
    {
        XTextDescriptor* font = Font();
        return font != nullptr ? font->FitText(text, width, scale) : uint32_t(std::char_traits<char>::length(text));
    }
    float Width(const char* text) const override
    {
        XTextDescriptor* font = Font();
        return font != nullptr ? font->GetTextWidth(text) : 0.0f;
    }

private:
    static XTextDescriptor* Font()
    {
        XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
        XResourceDescriptor* found = manager != nullptr ? manager->FindResource("FE.Font") : nullptr;
        // The kind is checked before the casts, as the name alone does not prove that the resource
        // is a text one.
        if (found == nullptr || found->GetKind() != kResourceKindText)
            return nullptr;
        return static_cast<XTextDescriptor*>(static_cast<XBaseResourceDescriptor*>(found));
    }
};

} // namespace

const CommentTextMeasure& CommentFontMeasure()
{
    static const CommentFontMeasureImpl measure;
    return measure;
}

bool CommentSplitLines(const std::string& text, float width, float scale, const CommentTextMeasure& measure,
                       std::vector<std::string>* lines)
{
    const size_t length = text.size();
    size_t start = 0;
    bool wrapped = false;
    while (start < length) {
        const std::string rest = text.substr(start);
        const size_t remaining = rest.size();
        const size_t k = std::min<size_t>(measure.Fit(rest.c_str(), width, scale), remaining);
        if (k >= remaining) {
            lines->push_back(rest);
            break;
        }
        wrapped = true;
        // Back from the first byte that did not fit to a space or hyphen, which leads the next line.
        size_t brk = 0;
        // Index 0 is left out: breaking there would give an empty line and never move the start.
        // In "one two three" with k at 6 the search stops at 3, giving "one" and then " two
        // three".
        for (size_t j = k; j > 0; --j)
            if (rest[j] == ' ' || rest[j] == '-') {
                brk = j;
                break;
            }
        if (brk > 0) {
            lines->push_back(rest.substr(0, brk));
            start += brk;
            continue;
        }
        const float dash = measure.Width("-") * scale;
        // Room for the hyphen is taken off first. If five equal letters fit and the hyphen is one
        // letter wide, "abcdefgh" becomes "abcd-" and "efgh".
        size_t m = std::min<size_t>(measure.Fit(rest.c_str(), width - dash, scale), remaining);
        // A first letter wider than the whole line still goes out alone, so the text always ends.
        m = std::max<size_t>(m, 1);
        lines->push_back(rest.substr(0, m) + "-");
        start += m;
    }
    return wrapped;
}
