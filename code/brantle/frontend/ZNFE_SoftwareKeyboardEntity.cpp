/*
 * Edits a text with menu keys: a cursor walks groups of characters, and the chosen character is
 * tested against the record's limits before it joins m_Text. SetDescription has to run before
 * Initialise, which reads the record, the starting text and the layout; until that succeeds the
 * rows and help stay empty. HandleInput then routes each menu message to the moving, typing,
 * deleting or closing step, and Accept alone writes the target data value. The layout depends on
 * whether m_Text is empty, so typing the first character or deleting the last one reloads it and
 * finds the cursor's group again by label. The remaining functions work out where keys and help
 * lines are drawn from that same state.
 */
#include "code/brantle/frontend/ZNFE_SoftwareKeyboardEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_MenuMessages.h"
#include "code/brantle/frontend/ZNFE_TextEditBoxEntity.h"
#include "code/brantle/frontend/ZNFE_TextExpansion.h"
#include "engine/runtime/base/ZefReportError.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const ZNFE_MonospaceMeasure s_KeyboardMonospace;

// The text of a string data value; empty when there is none.
std::string KeyboardText(const char* name)
{
    const char* text = nullptr;
    // A missing name, a failed lookup and a null text all give an empty string, so callers need no
    // separate error path.
    if (name == nullptr || *name == '\0' || ZNGetDataString(name, &text) != S_OK || text == nullptr)
        return std::string();
    return text;
}

void KeyboardPost(const MFieldArray<XString>& list)
{
    if (list.GetCount() > 0)
        (void)ZNFE_PostActionMessages(list.GetData(), list.GetCount()); // an empty list posts nothing
}

} // namespace

bool ZNFE_SoftwareKeyboardEntity::IsA(const char* className) const
{
    if (className != nullptr && std::strcmp(className, "ZNFE_SoftwareKeyboardEntity") == 0)
        return true;
    return ZNFE_BaseNavItem::IsA(className);
}

void ZNFE_SoftwareKeyboardEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    const bool isKeyboard =
        descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_SoftwareKeyBoardDesc::sClass);
    // A descriptor of another class leaves this null, and Initialise then fails for want of a data
    // ID.
    m_Keyboard = isKeyboard ? static_cast<ZNFE_SoftwareKeyBoardDesc*>(descriptor) : nullptr;
    ZNFE_BaseNavItem::SetDescription(descriptor);
}

int32_t ZNFE_SoftwareKeyboardEntity::FindGroup(const char* label) const
{
    // Either case matches, so "A" finds a group whose lower label is "a". The first match wins and
    // -1 means none.
    for (size_t i = 0; i < m_Groups.size(); ++i)
        if (m_Groups[i].Lower == label || m_Groups[i].Upper == label)
            return int32_t(i);
    return -1;
}

bool ZNFE_SoftwareKeyboardEntity::Initialise()
{
    // Cleared first so that each early return below leaves the keyboard inactive; it is set again
    // once the layout has loaded.
    m_Active = 0;
    const char* dataId = m_Keyboard != nullptr ? m_Keyboard->m_SoftwareKeyBoardDataID.c_str() : "";
    if (dataId == nullptr || *dataId == '\0') {
        ZefReportError("ERROR: No Data ID for software keyboard\n");
        return false;
    }
    XContainer* record = nullptr;
    if (ZNGetDataContainer(dataId, &record) != S_OK || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_SoftwareKeyBoardData::sClass)) {
        ZefReportErrorF("ERROR: Could not create '%.*s' in software keyboard\n", kZefReportEchoMax, dataId);
        return false;
    }
    m_Data = static_cast<ZNFE_SoftwareKeyBoardData*>(record);
    const std::string title = KeyboardText(m_Data->m_SoftwareKeyboardTitleID.c_str());
    m_Title = title.empty() ? std::string() : std::string(ZNFE_ExpandText(title.c_str(), true));
    m_NumbersOnly = m_Data->m_NumbersOnly ? 1 : 0;
    m_Invalid = m_Data->m_InvalidChars.c_str();
    const char* layout = m_NumbersOnly != 0 ? "FETXT.SK.Numbers" : "FETXT.SK.Full";
    m_Text.clear();
    m_TargetName = m_Data->m_TextGameDataId.c_str();
    DataResourceKind kind = kDRK_Undefined;
    if (!m_TargetName.empty() && ZNGetDataType(m_TargetName.c_str(), &kind) == S_OK) {
        char number[64] = "";
        if (kind == kDRK_Int32)
            std::snprintf(number, sizeof(number), "%i", int(ZNDataIntOr(m_TargetName.c_str(), 0)));
        else if (kind == kDRK_Uint32)
            std::snprintf(number, sizeof(number), "%u", unsigned(ZNDataIntOr(m_TargetName.c_str(), 0)));
        else if (kind == kDRK_Float32)
            std::snprintf(number, sizeof(number), "%f", double(ZNDataFloatOr(m_TargetName.c_str(), 0.0f)));
        const char* text = nullptr;
        // A value that is neither a number nor a string leaves the buffer empty, so the text
        // starts empty.
        if (kind == kDRK_String && ZNGetDataString(m_TargetName.c_str(), &text) == S_OK && text != nullptr)
            m_Text = text;
        else
            m_Text = number;
    } else {
        // With the name cleared, Accept writes no value but still posts its messages.
        m_TargetName.clear();
    }
    // Taken before the automatic clearing below, because Accept compares the final text with the
    // value as it was read.
    m_StartingText = m_Text;
    m_AutoCleared = m_Data->m_AutoClear && !m_Text.empty() ? 1 : 0;
    if (m_Data->m_AutoClear)
        m_Text.clear();
    // Caps and the layout both depend on whether the text is empty, so they come after the
    // clearing.
    m_Caps = m_AutoCaps = m_Text.empty() ? 1 : 0;
    if (LoadLayout(layout) != 0 || m_Groups.empty()) {
        ZefReportErrorF("ERROR: Could not find any valid characters in '%s'\n", layout);
        return false;
    }
    m_Active = 1;
    m_CurrentGroup = FindGroup(m_NumbersOnly != 0 ? "0" : "A");
    m_CurrentVariant = -1;
    m_InVariants = 0;
    return true;
}

int32_t ZNFE_SoftwareKeyboardEntity::LoadLayout(const char* name)
{
    // The old groups go before the lookup, so a failed load leaves none. Move, Type and GetRowKeys
    // check the group index against the list for that reason.
    m_Groups.clear();
    m_VariantCount = 0;
    const char* text = nullptr;
    if (name == nullptr || ZNGetDataString(name, &text) != S_OK || text == nullptr) {
        ZefReportErrorF("ERROR: Could not find resource '%.*s'\n", kZefReportEchoMax, name != nullptr ? name : "");
        return 1;
    }
    std::string last;
    if (!ZNFE_ParseKeyLayout(text, m_Invalid, m_Text.empty(), &m_Groups, &m_VariantCount, &last)) {
        m_Groups.clear();
        ZefReportErrorF("ERROR: Failed to retrieve any more SoftwareKeyboard chars after '%.*s'\n", kZefReportEchoMax,
                        last.c_str());
        return 1;
    }
    return 0;
}

void ZNFE_SoftwareKeyboardEntity::ReloadKeepingGroup()
{
    if (m_NumbersOnly != 0)
        return;
    // A copy, since LoadLayout empties m_Groups. The label is kept rather than the index because
    // the reloaded layout may place the same group elsewhere.
    const std::string keep =
        m_CurrentGroup >= 0 && size_t(m_CurrentGroup) < m_Groups.size() ? m_Groups[m_CurrentGroup].Lower : "A";
    if (LoadLayout("FETXT.SK.Full") != 0)
        return;
    m_CurrentGroup = FindGroup(keep.c_str());
    if (m_CurrentGroup < 0)
        m_CurrentGroup = FindGroup("A");
    m_CurrentVariant = -1;
    m_InVariants = 0;
}

void ZNFE_SoftwareKeyboardEntity::Move(int32_t step)
{
    if (m_Groups.empty() || m_CurrentGroup < 0 || size_t(m_CurrentGroup) >= m_Groups.size()) {
        // A lost cursor goes to the first group without taking the step.
        m_CurrentGroup = m_Groups.empty() ? -1 : 0;
        return;
    }
    if (m_InVariants != 0) {
        const int32_t n = int32_t(m_Groups[m_CurrentGroup].Variants.size());
        // The remainder of a negative number is negative in C++, hence the added n. With 5
        // variants, stepping left from 0 gives -1, then 4, the last one.
        if (n > 0)
            m_CurrentVariant = ((m_CurrentVariant + step) % n + n) % n;
        return;
    }
    const int32_t n = int32_t(m_Groups.size());
    m_CurrentGroup = ((m_CurrentGroup + step) % n + n) % n;
    // Forgetting the variant makes the next group open at the middle of its own variants.
    m_CurrentVariant = -1;
}

void ZNFE_SoftwareKeyboardEntity::Type()
{
    if (m_CurrentGroup < 0 || size_t(m_CurrentGroup) >= m_Groups.size() || m_Data == nullptr)
        return;
    // This reference dies when ReloadKeepingGroup rebuilds m_Groups at the end, so it must not be
    // used after that call.
    const ZNFE_KeyGroup& group = m_Groups[m_CurrentGroup];
    std::string c = m_Caps != 0 ? group.Upper : group.Lower;
    if (m_InVariants != 0 && m_CurrentVariant >= 0 && size_t(m_CurrentVariant) < group.Variants.size())
        c = m_Caps != 0 ? group.Variants[m_CurrentVariant].Upper : group.Variants[m_CurrentVariant].Lower;
    std::string candidate = m_Text + c;
    bool refused = false;
    if (m_NumbersOnly != 0) {
        // On a number keyboard this field is the largest value allowed, not a length; 0 allows the
        // full unsigned 32-bit range.
        const uint32_t most = m_Data->m_MaxTextWidthChars != 0 ? m_Data->m_MaxTextWidthChars : 4294967295u;
        char limit[16];
        std::snprintf(limit, sizeof(limit), "%u", unsigned(most));
        const size_t n = std::strlen(limit);
        // Digit strings of equal length sort as their numbers do. With a limit of 250, "99" passes
        // by being shorter, "251" fails the comparison and "1000" is too long.
        refused = candidate.find_first_not_of("0123456789") != std::string::npos || candidate.size() > n ||
                  (candidate.size() == n && candidate > limit);
        if (!refused) {
            char value[16];
            // Printing the value again drops leading zeros: "0" followed by 5 becomes "5", not
            // "05".
            std::snprintf(value, sizeof(value), "%u", unsigned(std::strtoul(candidate.c_str(), nullptr, 10)));
            candidate = value;
        }
    } else if (m_Data->m_MaxTextWidthChars != 0 && ZNFE_Utf8Count(candidate) > m_Data->m_MaxTextWidthChars) {
        refused = true;
    }
    const ZNFE_TextMeasure& measure = m_Measure != nullptr ? *m_Measure : s_KeyboardMonospace;
    if (!refused && m_Data->m_MaxTextWidthPixels != 0 &&
        measure.TextWidth(candidate.c_str(), m_Data->m_FontSize) > float(m_Data->m_MaxTextWidthPixels))
        refused = true;
    // The whole candidate is searched because the pair can form across two key presses, a "/"
    // already typed and then "*".
    if (candidate.find("/*") != std::string::npos)
        refused = true;
    if (refused) {
        PlayKeySound("A.Error");
        return;
    }
    m_Text = candidate;
    PlayKeySound("Typewriter");
    if (ZNFE_Utf8Count(m_Text) == 1) {
        // Caps that came on by itself ends after the first character; caps set by hand stays, as
        // the Caps key clears m_AutoCaps.
        if (m_AutoCaps != 0) {
            m_Caps = 0;
            m_AutoCaps = 0;
        }
        ReloadKeepingGroup();
    }
}

void ZNFE_SoftwareKeyboardEntity::Delete()
{
    if (m_Text.empty()) {
        PlayKeySound("A.Error");
        return;
    }
    // Cuts from the start of the last character, so one of several bytes goes whole. The empty
    // check above keeps the count minus one from wrapping.
    m_Text.erase(ZNFE_Utf8Offset(m_Text, ZNFE_Utf8Count(m_Text) - 1));
    PlayKeySound("Typewriter");
    if (m_Text.empty()) {
        m_Caps = m_AutoCaps = 1;
        ReloadKeepingGroup();
    }
}

void ZNFE_SoftwareKeyboardEntity::Finish()
{
    if (m_Keyboard != nullptr)
        KeyboardPost(m_Keyboard->m_Messages_FinishedUsing);
    m_Active = 0;
}

void ZNFE_SoftwareKeyboardEntity::Accept()
{
    // A text emptied for typing over and accepted empty keeps its old value.
    if (m_Text == m_StartingText || m_Data == nullptr || (m_AutoCleared != 0 && m_Text.empty())) {
        // Closing this way posts the finished messages but neither the new character nor the
        // edited ones.
        Finish();
        return;
    }
    DataResourceKind kind = kDRK_Undefined;
    if (!m_TargetName.empty() && ZNGetDataType(m_TargetName.c_str(), &kind) == S_OK) {
        const char* name = m_TargetName.c_str();
        if (kind == kDRK_Int32 || kind == kDRK_Uint32)
            (void)ZNSetDataInt(name, int32_t(std::strtoul(m_Text.c_str(), nullptr, 10))); // the kind was checked
        else if (kind == kDRK_Float32)
            (void)ZNSetDataFloat(name, std::strtof(m_Text.c_str(), nullptr)); // as above
        else if (kind == kDRK_String)
            (void)ZNSetDataString(name, m_Text.c_str()); // as above
    }
    const ZefPtr<ZNFE_SoftwareKeyBoardData> data = m_Data; // the posts may reach anything
    // The value is already written when these go out. The edited messages come last, after Finish
    // has made the keyboard inactive.
    KeyboardPost(data->m_Messages_NewChar);
    Finish();
    KeyboardPost(data->m_Messages_Edited);
}

int32_t ZNFE_SoftwareKeyboardEntity::HandleInput(const TaskMessage* message)
{
    using M = ZNFE_MenuMessage;
    // A return of 1 means the message was not handled here, 0 that it was consumed, even if
    // nothing changed.
    if (!IsSelectable())
        return 1;
    switch (ZNFE_ClassifyMenuMessage(message)) {
    case M::Caps:
        m_Caps = m_Caps != 0 ? 0 : 1;
        m_AutoCaps = 0;
        return 0;
    case M::Delete:
        Delete();
        return 0;
    case M::AcceptKeys:
        Accept();
        return 0;
    case M::Cancel:
        Finish();
        return 0;
    case M::Right:
    case M::Left:
        Move(ZNFE_ClassifyMenuMessage(message) == M::Right ? 1 : -1);
        PlayKeySound("Click3");
        return 0;
    case M::Down:
        if (m_InVariants == 0 && m_CurrentGroup >= 0 && size_t(m_CurrentGroup) < m_Groups.size() &&
            !m_Groups[m_CurrentGroup].Variants.empty()) {
            m_InVariants = 1;
            // Five variants open at index 2. Up leaves m_CurrentVariant alone, so reopening the
            // same group returns to the variant last chosen.
            if (m_CurrentVariant < 0)
                m_CurrentVariant = int32_t(m_Groups[m_CurrentGroup].Variants.size() / 2);
            PlayKeySound("Click2");
        }
        return 0;
    case M::Up:
        if (m_InVariants != 0) {
            m_InVariants = 0;
            PlayKeySound("Click2");
        }
        return 0;
    case M::Select:
        Type();
        return 0;
    default:
        return 1;
    }
}

float ZNFE_KeyboardHeight(float titleHeight, float rowsHeight)
{
    // A title of 20 and rows of 60 give 215. The second help line then sits at -192, 23 above the
    // paper's bottom edge.
    return titleHeight + 30.0f + rowsHeight + 105.0f;
}

float ZNFE_KeyboardTextY(float titleHeight)
{
    return -titleHeight - 45.0f;
}

ZNFE_KeyboardHelpPlace ZNFE_KeyboardHelpAt(size_t index, float titleHeight, float rowsHeight)
{
    // Below the key rows: 30 under the lowest row's middle.
    const float first = ZNFE_KeyboardTextY(titleHeight) - 45.0f - rowsHeight;
    // Even indexes take the left column and odd ones the right, so index 3 has its key at 55 and
    // its action at 140, on the second line.
    const float column = index % 2 == 0 ? 0.0f : 220.0f;
    return {-165.0f + column, -80.0f + column, first - 22.0f * float(index / 2)};
}

std::vector<ZNFE_KeyboardHelp> ZNFE_SoftwareKeyboardEntity::GetHelp() const
{
    // The caps line must stay at index 1, because the loop below skips it by position on a number
    // keyboard.
    static const char* const kHelp[][2] = {{"KEY.PS2.SQUARE", "FETXT.KeyName211"},
                                           {"KEY.PS2.LEFT.SHOULDER.1", "FETXT.KeyName58"},
                                           {"KEY.PS2.TRIANGLE", "FETXT.Cancel"},
                                           {"KEY.PS2.CIRCLE", "FETXT.Accept"}};
    std::vector<ZNFE_KeyboardHelp> help;
    if (m_Active == 0)
        return help;
    for (size_t i = 0; i < sizeof kHelp / sizeof kHelp[0]; ++i) {
        if (i == 1 && m_NumbersOnly != 0)
            continue; // numbers have no case
        ZNFE_KeyboardHelp line{KeyboardText(kHelp[i][0]), KeyboardText(kHelp[i][1])};
        if (!line.Key.empty() || !line.Action.empty())
            help.push_back(std::move(line));
    }
    return help;
}

std::vector<ZNFE_KeyboardKey> ZNFE_SoftwareKeyboardEntity::GetRowKeys(bool variants) const
{
    std::vector<ZNFE_KeyboardKey> keys;
    if (m_Active == 0 || m_CurrentGroup < 0 || size_t(m_CurrentGroup) >= m_Groups.size())
        return keys;
    const ZNFE_KeyGroup& group = m_Groups[size_t(m_CurrentGroup)];
    const size_t count = variants ? group.Variants.size() : m_Groups.size();
    if (count == 0)
        return keys;
    int32_t current = m_CurrentGroup;
    // With no variant chosen the row centres on the one Down would select.
    if (variants)
        current = m_CurrentVariant >= 0 && size_t(m_CurrentVariant) < count ? m_CurrentVariant : int32_t(count / 2);
    // An odd number of slots gives the row a true middle. Four groups fill five slots, so the
    // group opposite the current one appears at both ends.
    const size_t shown = count >= 9 ? 9 : (count | 1u);
    // Group keys are 35 wide, variants 27, with a gap of 5.
    const float width = variants ? 27.0f : 35.0f;
    // The first key's middle, chosen so the row is centred on 0. Five group keys span 195, which
    // puts them at -80, -40, 0, 40 and 80.
    const float start = -(float(shown - 1) * 5.0f + float(shown) * width) / 2.0f + width / 2.0f;
    const bool active = variants ? m_InVariants != 0 : m_InVariants == 0;
    for (size_t i = 0; i < shown; ++i) {
        // Signed arithmetic lets the index fall below zero before wrapping. With 26 groups and the
        // first one current, the leftmost of nine slots is -4, which becomes 22.
        const int64_t at = (int64_t(current) + int64_t(i) - int64_t(shown / 2)) % int64_t(count);
        const size_t index = size_t(at < 0 ? at + int64_t(count) : at);
        const std::string& lower = variants ? group.Variants[index].Lower : m_Groups[index].Lower;
        const std::string& upper = variants ? group.Variants[index].Upper : m_Groups[index].Upper;
        ZNFE_KeyboardKey key;
        key.Label = m_Caps != 0 ? upper : lower;
        // This changes the drawn label alone; Type still appends a real blank.
        if (key.Label == " ")
            key.Label = "_";
        key.X = start + float(i) * (width + 5.0f);
        // The row scrolls under a fixed middle slot, so the lit key is the one Type would add.
        key.Lit = active && i == shown / 2;
        keys.push_back(std::move(key));
    }
    return keys;
}
