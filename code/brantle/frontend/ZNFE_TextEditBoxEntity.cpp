/*
 * Lets the player edit the text of a text box and writes each change back to the bound data value.
 * HandleInput sorts the messages: typed characters go through TypeChar, or TypeChatChar for a chat
 * line, and an accepted change goes through Apply, which updates the text, the data and the
 * listeners. The cursor is kept as a character index into m_Text; PlaceCursor turns it into a line
 * and an x from the base class's wrapped lines. m_Remembered holds the text from the start of the
 * edit for undoing it, and AdvanceEdit runs the key repeat.
 */
#include "code/brantle/frontend/ZNFE_TextEditBoxEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_BaseMenu.h"
#include "code/brantle/frontend/ZNFE_MenuMessages.h"
#include "code/brantle/net/ChatService.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

bool EditBoxIsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Writes UTF-8 with six bits in each following byte: 0xE9 becomes 0xC0 | 3 = 0xC3 and 0x80 | 0x29
// = 0xA9.
std::string EditBoxEncode(uint32_t ch)
{
    std::string out;
    if (ch < 0x80) {
        out += char(ch);
    } else if (ch < 0x800) {
        out += char(0xC0 | (ch >> 6));
        out += char(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += char(0xE0 | (ch >> 12));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    } else {
        out += char(0xF0 | ((ch >> 18) & 0x07));
        out += char(0x80 | ((ch >> 12) & 0x3F));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    }
    return out;
}

// The first code point of a text (0 for an empty or broken one).
uint32_t EditBoxDecode(const char* text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    if (s == nullptr || s[0] == 0)
        return 0;
    if (s[0] < 0x80)
        return s[0];
    const int extra = s[0] >= 0xF0 ? 3 : s[0] >= 0xE0 ? 2 : s[0] >= 0xC0 ? 1 : -1;
    if (extra < 0)
        return 0;
    // The mask drops the lead byte's length bits: 0x1F, 0x0F or 0x07 for one, two or three
    // following bytes. 0xC3 0xA9 gives 3 << 6 | 0x29 = 0xE9.
    uint32_t ch = s[0] & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        // The terminating zero is no continuation byte either, so a text cut short ends here and
        // nothing behind it is read.
        if (!EditBoxIsContinuation(s[i]))
            return 0;
        ch = (ch << 6) | (s[i] & 0x3F);
    }
    return ch;
}

// "%u" of the text's numeric value; an empty text gives "0".
std::string EditBoxNumber(const std::string& text)
{
    char number[16];
    std::snprintf(number, sizeof(number), "%u", unsigned(std::strtoul(text.c_str(), nullptr, 10)));
    return number;
}

// Whether a decimal text stays within the limit: shorter, or as long and not above it.
bool EditBoxWithin(const std::string& digits, uint32_t limit)
{
    char most[16];
    std::snprintf(most, sizeof(most), "%u", unsigned(limit));
    const size_t n = std::strlen(most);
    if (digits.size() != n)
        return digits.size() < n;
    // With equal lengths the text order is the numeric order: for a limit of 100, "99" passes by
    // its length, "100" passes here and "101" doesn't. Comparing text avoids overflow on long
    // input.
    return digits <= most;
}

} // namespace

uint32_t ZNFE_Utf8Count(const std::string& text)
{
    uint32_t n = 0;
    for (unsigned char c : text)
        if (!EditBoxIsContinuation(c))
            ++n;
    return n;
}

// An index at or past the count gives the text's size, so callers can insert and erase with the
// result unchecked. For an a, a two-byte letter and a b, index 2 is byte 3 and index 3 gives the
// size, 4.
size_t ZNFE_Utf8Offset(const std::string& text, uint32_t index)
{
    uint32_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (EditBoxIsContinuation(static_cast<unsigned char>(text[i])))
            continue;
        if (seen == index)
            return i;
        ++seen;
    }
    return text.size();
}

bool ZNFE_TextEditBoxEntity::IsA(const char* className) const
{
    if (className != nullptr && std::strcmp(className, "ZNFE_TextEditBoxEntity") == 0)
        return true;
    return ZNFE_TextBoxEntity::IsA(className);
}

void ZNFE_TextEditBoxEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    const bool isEdit = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_TextEditBoxDesc::sClass);
    m_Edit = isEdit ? static_cast<ZNFE_TextEditBoxDesc*>(descriptor) : nullptr;
    ZNFE_TextBoxEntity::SetDescription(descriptor);
}

void ZNFE_TextEditBoxEntity::InitialiseEdit(uint32_t nowMs, bool inGame)
{
    m_CursorIndex = ZNFE_Utf8Count(m_Text);
    (void)ZNFE_BaseNavItem::SetActivated(false); // a fresh box is idle either way
    m_Writing = 0;
    m_Refused = m_Edit != nullptr ? m_Edit->m_InvalidChars.c_str() : "";
    m_KeyRepeatAllowed = inGame ? 1 : 0;
    m_LastRepeatStep = nowMs;
    // The item's name alone decides, with case: "Chat" anywhere in it makes a chat line. Such a
    // box has no proposal to type over, hence the settled flag.
    if (m_Edit != nullptr && std::strstr(m_Edit->m_ItemName.c_str(), "Chat") != nullptr) {
        m_ChatLine = 1;
        m_ProposalSettled = 1;
        // TypeChar drops this character, so it can't be typed into the chat line. A toggle text
        // that isn't exactly one character long sets nothing.
        const char* toggle = nullptr;
        if (ZNGetDataString("FETXT.Control.ToggleChat", &toggle) == S_OK && toggle != nullptr &&
            ZNFE_Utf8Count(toggle) == 1)
            m_ChatToggle = EditBoxDecode(toggle);
    }
}

void ZNFE_TextEditBoxEntity::PostList(const MFieldArray<XString>& list)
{
    if (list.GetCount() > 0)
        (void)ZNFE_PostActionMessages(list.GetData(), list.GetCount()); // an empty list posts nothing
}

// m_Text keeps the real text while the base class gets what is drawn. A password is drawn with one
// star for each byte, up to the cap, not for each character: PlaceCursor counts in bytes of
// m_Text, so star lines and offsets agree.
void ZNFE_TextEditBoxEntity::SetText(const char* text)
{
    m_Text = text != nullptr ? text : "";
    if (m_Edit != nullptr && m_Edit->m_PassWord)
        ZNFE_TextBoxEntity::SetText(std::string(std::min(m_Text.size(), kMostMaskStars), '*').c_str());
    else
        ZNFE_TextBoxEntity::SetText(m_Text.c_str());
    PlaceCursor();
}

// Acts when the first typed character replaced a proposal and the text was then deleted to
// nothing: "Player" typed over with B, a backspace and Return bring "Player" back. In other cases
// it just clears the flag.
void ZNFE_TextEditBoxEntity::RestoreEmptied()
{
    // A stray Return or the focus moving on must not leave the name blank.
    if (m_AutoCleared != 0 && m_Text.empty() && !m_Remembered.empty()) {
        SetText(m_Remembered.c_str());
        WriteToData(m_Remembered.c_str());
        if (m_Edit != nullptr)
            PostList(m_Edit->m_Messages_NewChar);
    }
    m_AutoCleared = 0;
}

void ZNFE_TextEditBoxEntity::RefreshFromData()
{
    // WriteToData holds m_Writing while it stores, and an update hook that fires inside the store
    // ends here. Without this a typed character would end its own edit.
    if (m_Writing != 0)
        return;
    // The highlight or the enabled state changing ends the edit through here too; only a value
    // written from outside (no longer the emptied text) stands as it is.
    const char* bound = nullptr;
    if (m_Editing != 0 && m_Edit != nullptr &&
        (ZNGetDataString(m_Edit->m_TextGameDataId.c_str(), &bound) != S_OK || bound == nullptr || *bound == '\0'))
        RestoreEmptied();
    // The base class reads the value and calls the virtual SetText, so m_Text is new before the
    // cursor index is taken from it below.
    ZNFE_TextBoxEntity::RefreshFromData();
    m_CursorShown = 0;
    (void)ZNFE_BaseNavItem::SetActivated(false); // an outside change ends the edit
    m_Editing = 0;
    m_AutoCleared = 0;
    m_CursorIndex = ZNFE_Utf8Count(m_Text);
}

void ZNFE_TextEditBoxEntity::Relayout()
{
    ZNFE_TextBoxEntity::Relayout();
    PlaceCursor();
}

bool ZNFE_TextEditBoxEntity::SetHighlighted(bool on)
{
    // The base call comes first because it refreshes the text, which deactivates the box; an
    // AutoActive box activated before it would lose its edit at once.
    if (!ZNFE_TextBoxEntity::SetHighlighted(on))
        return false;
    if (!on) {
        m_CursorShown = 0;
        (void)SetActivated(false); // already off: nothing more
    } else {
        PlaceCursor();
        if (m_Edit != nullptr) {
            // The drive tests wait for this line before they press a key meant for the box.
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                << "Text box " << m_Edit->m_ItemName.c_str() << " has the focus\n";
            PostList(m_Edit->m_Messages_Highlighted);
            if (m_Edit->m_AutoActive) {
                m_Remembered.clear();
                (void)SetActivated(true); // already on: nothing more
            }
        }
    }
    return true;
}

bool ZNFE_TextEditBoxEntity::SetActivated(bool on)
{
    if (!ZNFE_TextBoxEntity::SetActivated(on))
        return false;
    if (!on) {
        m_CursorShown = 0;
        m_RepeatKey = kNoRepeatKey;
        m_RepeatRunning = 0;
        if (m_Editing != 0) {
            m_Editing = 0;
            RestoreEmptied();
            m_CursorIndex = ZNFE_Utf8Count(m_Text);
            Relayout();
        }
        return true;
    }
    // Return compares the text with this copy, and Cancel goes back to it.
    m_Remembered = m_Text;
    // Characters are refused until the next AdvanceEdit, so the key press that activated the box
    // isn't typed into it as well.
    m_InputTaken = 1;
    if (m_Edit != nullptr)
        PostList(m_Edit->m_Messages_Selected);
    const AppData* app = ZNPeekAppData();
    if (app != nullptr && app->OnScreenKeyboard) {
        OpenKeyboard();
        (void)ZNFE_TextBoxEntity::SetActivated(false); // the keyboard edits, not the box
        return true;
    }
    m_CursorShown = 1;
    SetEditing(true);
    return true;
}

void ZNFE_TextEditBoxEntity::OpenKeyboard()
{
    // The keyboard pop-up reads its limits from the template; a bank without it opens a plain one.
    XContainer* record = nullptr;
    if (m_Edit != nullptr && ZNGetDataContainer("ZNFE.KeyboardTemplate", &record) == S_OK && record != nullptr &&
        record->GetClass()->IsDerivedFrom(&ZNFE_SoftwareKeyBoardData::sClass)) {
        auto* data = static_cast<ZNFE_SoftwareKeyBoardData*>(record);
        data->m_FontSize = GetFontSize();
        data->m_InvalidChars = m_Edit->m_InvalidChars;
        data->m_MaxTextWidthChars = m_Edit->m_MaxTextWidthChars;
        data->m_MaxTextWidthPixels = m_Edit->m_MaxTextWidthPixels;
        data->m_NumbersOnly = m_Edit->m_NumbersOnly;
        data->m_SoftwareKeyboardTitleID = m_Edit->m_SoftwareKeyboardTitleID;
        data->m_TextGameDataId = m_Edit->m_TextGameDataId;
        // Asked before the flag below is set; the other way round the answer would be false each
        // time.
        data->m_AutoClear = ShowsProposal();
        m_ProposalSettled = 1;
        // The lists are copied string by string.
        for (auto [to, from] : {std::pair{&data->m_Messages_Edited, &m_Edit->m_Messages_Edited},
                                std::pair{&data->m_Messages_NewChar, &m_Edit->m_Messages_NewChar}}) {
            XString* at = to->Edit(from->GetCount());
            for (uint32_t i = 0; at != nullptr && i < from->GetCount(); ++i)
                at[i] = (*from)[i];
        }
    }
    (void)ZNFE_PostActionMessage("ZNMsg.CreatePopUp$ZNFE.SoftwareKeyboard"); // the pop-up service opens it
}

void ZNFE_TextEditBoxEntity::SetEditing(bool on)
{
    // HandleInput calls this with true for each typed character: during an edit that stops a held
    // arrow key's repeat and returns, leaving the cursor and m_Remembered alone.
    if (!on || (on ? 1 : 0) == m_Editing) {
        m_RepeatKey = kNoRepeatKey;
        m_RepeatRunning = 0;
        if ((on ? 1 : 0) == m_Editing)
            return;
    }
    m_Editing = on ? 1 : 0;
    // The text stays as it is, the cursor at its end: a small fix needs no retyping. Only an entry
    // field's proposal gives way, and only to the first character typed (TypeChar).
    if (on)
        m_Remembered = m_Text;
    m_CursorIndex = ZNFE_Utf8Count(m_Text);
    Relayout();
    if (on && m_Edit != nullptr)
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "Text box " << m_Edit->m_ItemName.c_str() << " edits " << LoggedText().c_str() << " from character "
            << m_CursorIndex << (ShowsProposal() ? " (a proposal)" : "") << "\n";
}

std::string ZNFE_TextEditBoxEntity::LoggedText() const
{
    // The drive tests read the names; a password or a chat line is nobody's business.
    if (m_Edit != nullptr && m_Edit->m_PassWord)
        return "a password";
    if (m_ChatLine != 0)
        return "a chat line";
    return "'" + m_Text + "'";
}

bool ZNFE_TextEditBoxEntity::IsEntryField() const
{
    return m_Edit != nullptr && m_Edit->m_AutoActive && m_ChatLine == 0;
}

// m_ProposalSettled is set by the first applied change, by a cursor key or by handing the text to
// the keyboard, and cleared again when Cancel brings a replaced proposal back.
bool ZNFE_TextEditBoxEntity::ShowsProposal() const
{
    return IsEntryField() && m_ProposalSettled == 0;
}

void ZNFE_TextEditBoxEntity::PostMenuAccept()
{
    // The nearest menu above is the one that counts: the search stops there even if it has no
    // description.
    for (ZNFE_BaseItem* up = GetParent(); up != nullptr; up = up->GetParent()) {
        if (!up->IsA("ZNFE_BaseMenu"))
            continue;
        const ZNFE_MenuDescription* menu = static_cast<ZNFE_BaseMenu*>(up)->GetMenuDescription();
        if (menu != nullptr)
            PostList(menu->m_Messages_AcceptPressed);
        return;
    }
}

void ZNFE_TextEditBoxEntity::PlaceCursor()
{
    m_CursorLine = 0;
    uint32_t remaining = uint32_t(ZNFE_Utf8Offset(m_Text, m_CursorIndex));
    const std::vector<ZNFE_TextLine>& lines = GetLines();
    size_t line = 0;
    // Walks the cursor's byte offset down the lines. The test is strict, so an offset on a
    // boundary belongs to the end of the earlier line: with lines of 6 and 5 bytes, 6 is the end
    // of the first and 8 is 2 bytes into the second.
    while (line + 1 < lines.size() && lines[line].Bytes < remaining) {
        remaining -= lines[line].Bytes;
        ++line;
        ++m_CursorLine;
    }
    const std::string shown = line < lines.size() ? lines[line].Text : std::string();
    const float size = GetFontSize();
    const float w = GetMeasure().TextWidth(shown.c_str(), size);
    const float x0 = GetMeasure().TextWidth(shown.substr(0, std::min<size_t>(remaining, shown.size())).c_str(), size);
    const std::vector<ZNFE_TextLinePlace>& places = GetPlaces();
    const float px = line < places.size() ? places[line].X : 0.0f;
    const uint32_t horizontal = (line < places.size() ? places[line].Alignment : 0) & 0xC;
    // The line's anchor sits at px, and the text runs right of it, left of it or to both sides. A
    // width of 100 with 30 before the cursor gives 30, -70 and -20 from px for left, right and
    // centre.
    m_CursorX = horizontal == 4 ? px + x0 : horizontal == 8 ? px - (w - x0) : px + x0 - w / 2.0f;
}

void ZNFE_TextEditBoxEntity::WriteToData(const char* text)
{
    if (m_Edit == nullptr || m_Edit->m_TextGameDataId.IsEmpty())
        return;
    const char* name = m_Edit->m_TextGameDataId.c_str();
    DataResourceKind kind = kDRK_Undefined;
    if (ZNGetDataType(name, &kind) != S_OK)
        return;
    m_Writing = 1;
    if (kind == kDRK_Int32 || kind == kDRK_Uint32)
        (void)ZNSetDataInt(name, int32_t(std::strtoul(text, nullptr, 10))); // the kind was checked
    else if (kind == kDRK_Float32)
        (void)ZNSetDataFloat(name, std::strtof(text, nullptr)); // as above
    else if (kind == kDRK_String)
        (void)ZNSetDataString(name, text); // as above
    m_Writing = 0;
}

float ZNFE_TextEditBoxEntity::MaskedWidth(const std::string& text) const
{
    const bool mask = m_Edit != nullptr && m_Edit->m_PassWord;
    const std::string drawn = mask ? std::string(text.size(), '*') : text;
    return GetMeasure().TextWidth(drawn.c_str(), GetFontSize());
}

// Works on a copy of the text and hands it to Apply once the tests are passed, so a refused
// character leaves the box as it was, an untouched proposal included. Codes 8, 13 and 127 are
// backspace, Return and delete.
void ZNFE_TextEditBoxEntity::TypeChar(uint32_t ch)
{
    if (m_ChatToggle != 0 && ch == m_ChatToggle)
        ch = 0;
    if (ch == 0 || ch == '&' || ch == '\\' || (ch < 32 && ch != 8 && ch != 13))
        return;
    if (ch < 0x80 && std::strchr(m_Refused.c_str(), int(ch)) != nullptr)
        return;
    const bool numbers = m_Edit != nullptr && m_Edit->m_NumbersOnly;
    std::string text = m_Text;
    uint32_t index = std::min(m_CursorIndex, ZNFE_Utf8Count(text));
    // An entry field's proposal is typed over by the first character; deleting edits it instead.
    const bool typedOver = ch != 8 && ch != 127 && ch != 13 && ShowsProposal();
    if (typedOver) {
        text.clear();
        index = 0;
    }
    if (ch == 8 || ch == 127) {
        const uint32_t count = ZNFE_Utf8Count(text);
        if ((ch == 8 && index == 0) || (ch == 127 && index >= count)) {
            PlayEditSound("A.Error");
            return;
        }
        // Backspace takes the character before the cursor, delete the one at it. Both offsets come
        // from character indices, so a two-byte letter goes as a whole.
        const uint32_t at = ch == 8 ? index - 1 : index;
        const size_t from = ZNFE_Utf8Offset(text, at);
        text.erase(from, ZNFE_Utf8Offset(text, at + 1) - from);
        if (ch == 8)
            --index;
        // Deleting the 1 of "105" leaves "05", which becomes "5", and an emptied field becomes
        // "0". The cursor then goes behind the single digit.
        if (numbers) {
            text = EditBoxNumber(text);
            if (text.size() == 1)
                index = 1;
        }
        PlayEditSound("Typewriter_Delete");
        Apply(text, index, false);
        return;
    }
    if (ch == 13) {
        const bool outBox = m_Edit != nullptr && std::strcmp(m_Edit->m_TextGameDataId.c_str(), "GS.OutBox") == 0;
        // Deactivating may bring back an emptied proposal, so it comes before the comparison with
        // m_Remembered: a restored name counts as unchanged and doesn't post the edited messages.
        // The outbox stays active and is emptied instead.
        if (!outBox) {
            (void)SetActivated(false); // already off: nothing more
            m_CursorShown = 0;
        }
        if (m_Edit != nullptr)
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                << "Text box " << m_Edit->m_ItemName.c_str() << " takes " << LoggedText().c_str() << "\n";
        if (m_Edit != nullptr && (m_Text != m_Remembered || (m_ChatToggle != 0 && !m_Text.empty())))
            PostList(m_Edit->m_Messages_Edited);
        if (outBox)
            Apply("", 0, false);
        else if (IsEntryField())
            PostMenuAccept(); // typing goes straight into an entry field, so its Return is the menu's
        return;
    }
    const std::string glyph = EditBoxEncode(ch);
    if (GetMeasure().TextWidth(glyph.c_str(), 1.0f) <= 0.0f)
        return; // the font has no such glyph
    bool refused = false;
    // 0 means no limit. For a numbers-only field this is the highest value, not a number of
    // characters: with 100, "100" is accepted and "101" refused.
    const uint32_t most = m_Edit != nullptr ? m_Edit->m_MaxTextWidthChars : 0;
    std::string result = text;
    result.insert(ZNFE_Utf8Offset(result, index), glyph);
    if (numbers) {
        if (ch < '0' || ch > '9' || (ch == '0' && index == 0))
            refused = true;
        else if (most != 0 && !EditBoxWithin(result, most))
            refused = true;
        else
            result = EditBoxNumber(result);
    } else if (most != 0 && ZNFE_Utf8Count(text) >= most) {
        refused = true;
    }
    const uint32_t pixels = m_Edit != nullptr ? m_Edit->m_MaxTextWidthPixels : 0;
    // Both width tests depend on a pixel limit being set. The box's own width, twice its scale,
    // counts when the text can't shrink to fit.
    if (!refused && pixels != 0 && !GetLines().empty()) {
        const float width = MaskedWidth(result);
        const bool tooWide = m_Edit != nullptr && !m_Edit->m_AutoScale && width >= 2.0f * m_Edit->m_Scale.x;
        if (tooWide || uint32_t(width) >= pixels)
            refused = true;
    }
    if (refused) {
        m_TextFull = 1;
        PlayEditSound("A.Error");
        return;
    }
    // A dropped leading zero can make the text shorter than the cursor expects: 5 typed behind "0"
    // gives "5", and the index is min(2, 1) = 1.
    index = std::min(index + 1, ZNFE_Utf8Count(result));
    if (typedOver)
        m_AutoCleared = 1;
    Apply(result, index, true);
}

void ZNFE_TextEditBoxEntity::Apply(const std::string& text, uint32_t index, bool inserted)
{
    // Nothing has changed yet at this point, so a refusal keeps text, data and cursor. The leading
    // blank is tested here because deleting can expose one too.
    if (text.find("/*") != std::string::npos || (!text.empty() && text[0] == ' ')) {
        PlayEditSound("A.Error");
        return;
    }
    // SetText places the cursor from this index, so it has to be set first.
    m_CursorIndex = index;
    m_ProposalSettled = 1;
    if (inserted)
        PlayEditSound("Typewriter");
    SetText(text.c_str());
    WriteToData(text.c_str());
    if (m_Edit != nullptr)
        PostList(m_Edit->m_Messages_NewChar);
}

// When the character doesn't fit, Return closes the full line, the chat prefix starts a new one
// and the character is typed again. The second try isn't checked, so a character refused there as
// well is dropped instead of looping.
void ZNFE_TextEditBoxEntity::TypeChatChar(uint32_t ch)
{
    m_TextFull = 0;
    TypeChar(ch);
    if (m_TextFull == 0)
        return;
    TypeChar(13);
    if (ChatService* chat = ChatService::GetInstance()) {
        const char* prefix = chat->GetLinePrefix();
        SetText(prefix != nullptr ? prefix : "");
        WriteToData(m_Text.c_str());
        m_CursorIndex = ZNFE_Utf8Count(m_Text);
    }
    (void)SetActivated(true); // already on: nothing more
    TypeChar(ch);
}

void ZNFE_TextEditBoxEntity::StartKeyRepeat(uint32_t key)
{
    if (m_KeyRepeatAllowed == 0)
        return;
    if (key != m_RepeatKey)
        m_RepeatRunning = 0;
    m_RepeatKey = key;
    if (m_RepeatRunning != 0) {
        m_RepeatCountdown = m_RepeatInterval;
        // Each repeat shortens the next wait by one step, until it swings between 8 and 7. As
        // AdvanceEdit fires below 5, a countdown of 8 takes four steps and one of 7 takes three.
        m_RepeatInterval = m_RepeatInterval > 7 ? m_RepeatInterval - 1 : 8;
    } else {
        m_RepeatRunning = 1;
        m_RepeatCountdown = m_RepeatInterval = kFirstRepeatSteps;
    }
}

void ZNFE_TextEditBoxEntity::Repeat(uint32_t key)
{
    // Keys 0 to 3 are up, down, left and right, as HandleInput passes them. Rearming with the
    // running key sets the next, shorter countdown.
    StartKeyRepeat(key);
    const uint32_t count = ZNFE_Utf8Count(m_Text);
    if (key == 0 || key == 1) {
        MoveCursorLine(key == 0 ? -1 : 1);
        return;
    }
    if (key == 2 && m_CursorIndex > 0)
        --m_CursorIndex;
    else if (key == 3 && m_CursorIndex < count)
        ++m_CursorIndex;
    PlaceCursor();
}

void ZNFE_TextEditBoxEntity::MoveCursorLine(int32_t step)
{
    const std::vector<ZNFE_TextLine>& lines = GetLines();
    const std::vector<ZNFE_TextLinePlace>& places = GetPlaces();
    const int64_t target = int64_t(m_CursorLine) + step;
    if (step == 0 || target < 0 || target >= int64_t(lines.size()) || target >= int64_t(places.size())) {
        PlaceCursor();
        return;
    }
    const ZNFE_TextLine& line = lines[size_t(target)];
    const float size = GetFontSize();
    const float width = GetMeasure().TextWidth(line.Text.c_str(), size);
    const uint32_t horizontal = places[size_t(target)].Alignment & 0xC;
    const float left = places[size_t(target)].X + (horizontal == 4 ? 0.0f : horizontal == 8 ? -width : -width / 2.0f);
    // The character under the cursor's x on the target line: as many whole characters as end
    // at or before it, at most the line's bytes.
    size_t bytes = 0;
    // With letters 10 wide from 0 and the cursor at 25, the ends at 10 and 20 pass and 30 doesn't,
    // so the cursor lands behind the second letter.
    while (bytes < line.Text.size() && bytes < line.Bytes) {
        size_t next = bytes + 1;
        while (next < line.Text.size() && (static_cast<unsigned char>(line.Text[next]) & 0xC0) == 0x80)
            ++next;
        if (left + GetMeasure().TextWidth(line.Text.substr(0, next).c_str(), size) > m_CursorX)
            break;
        bytes = next;
    }
    size_t offset = bytes;
    for (size_t before = 0; before < size_t(target); ++before)
        offset += lines[before].Bytes;
    // The lines' byte counts can add up to more than the text holds, as a scrolling box's
    // separator lines count too.
    offset = std::min(offset, m_Text.size());
    uint32_t index = ZNFE_Utf8Count(m_Text.substr(0, offset));
    // The start of a line shows at the end of the line before: going down, step past it.
    if (step > 0 && bytes == 0 && index < ZNFE_Utf8Count(m_Text))
        ++index;
    m_CursorIndex = index;
    PlaceCursor();
}

void ZNFE_TextEditBoxEntity::AdvanceEdit(uint32_t nowMs)
{
    if (IsClosing())
        return;
    // Cleared ahead of the repeat check, since boxes without key repeat need it for typing as
    // well.
    m_InputTaken = 0;
    if (m_KeyRepeatAllowed == 0)
        return;
    uint32_t dt = nowMs - m_LastRepeatStep;
    if (dt > kLongestFrameMs)
        dt = kLongestFrameMs;
    if (dt < kStepMs)
        return;
    m_LastRepeatStep = nowMs - dt % kStepMs;
    for (uint32_t step = 0; step < dt / kStepMs; ++step) {
        if (m_RepeatRunning == 0)
            continue;
        if (m_RepeatCountdown > 0)
            --m_RepeatCountdown;
        if (m_RepeatCountdown < 5)
            Repeat(m_RepeatKey);
    }
}

int32_t ZNFE_TextEditBoxEntity::HandleInput(const TaskMessage* message)
{
    using M = ZNFE_MenuMessage;
    if (!IsHighlighted() || !IsEnabled())
        return ZNFE_TextBoxEntity::HandleInput(message);
    const M kind = ZNFE_ClassifyMenuMessage(message);
    const AppData* app = ZNPeekAppData();
    const bool keyboard = app != nullptr && app->OnScreenKeyboard;
    if (kind == M::KeyTyped) {
        // The character comes in an int record; any other kind under the name is refused.
        const IntMessage* typed = ZefMessageAs<IntMessage>(message);
        if (typed == nullptr || !IsActivated() || m_InputTaken != 0 || IsClosing())
            return ZNFE_TextBoxEntity::HandleInput(message);
        SetEditing(true);
        if (!keyboard)
            m_CursorShown = 1;
        const uint32_t ch = uint32_t(typed->GetValue());
        if (m_ChatLine != 0)
            TypeChatChar(ch);
        else
            TypeChar(ch);
        return 0;
    }
    if (kind == M::Select || kind == M::LeftMousePressed) {
        (void)SetActivated(true); // already on: nothing more
        if (!keyboard) {
            SetEditing(true);
            m_CursorShown = 1;
        }
        return 0;
    }
    // From here on the keys act on the cursor or the text of a running edit; without one the base
    // class gets them.
    if (m_Editing == 0)
        return ZNFE_TextBoxEntity::HandleInput(message);
    const uint32_t count = ZNFE_Utf8Count(m_Text);
    // Moving the cursor over a proposal means editing it, not typing it over.
    if (kind == M::Left || kind == M::Right || kind == M::Home || kind == M::End)
        m_ProposalSettled = 1;
    switch (kind) {
    case M::UpRelease:
    case M::DownRelease:
    case M::LeftRelease:
    case M::RightRelease:
        if (m_KeyRepeatAllowed == 0)
            return ZNFE_TextBoxEntity::HandleInput(message);
        m_RepeatRunning = 0;
        m_RepeatKey = kNoRepeatKey;
        return 0;
    case M::Up:
    case M::Down:
        // An entry field holds one line: up and down leave it for the menu's other items.
        if (IsEntryField())
            return ZNFE_TextBoxEntity::HandleInput(message);
        // The first move happens at once; the repeat adds further ones after its first wait.
        StartKeyRepeat(kind == M::Up ? 0 : 1);
        MoveCursorLine(kind == M::Up ? -1 : 1);
        return 0;
    case M::Left:
        StartKeyRepeat(2);
        if (m_CursorIndex > 0)
            --m_CursorIndex;
        PlaceCursor();
        return 0;
    case M::Right:
        StartKeyRepeat(3);
        if (m_CursorIndex < count)
            ++m_CursorIndex;
        PlaceCursor();
        return 0;
    case M::Home:
        m_CursorIndex = 0;
        PlaceCursor();
        return 0;
    case M::End:
        m_CursorIndex = count;
        PlaceCursor();
        return 0;
    case M::Delete:
        TypeChar(127);
        return 0;
    case M::Cancel:
        // An entry field edits from the moment it has the focus: with nothing to undo, Escape is
        // its menu's.
        if (IsEntryField() && m_Text == m_Remembered)
            return ZNFE_TextBoxEntity::HandleInput(message);
        // Read before SetActivated(false), which clears m_AutoCleared through RestoreEmptied.
        if (m_AutoCleared != 0)
            m_ProposalSettled = 0; // the proposal comes back as one
        (void)SetActivated(false); // already off: nothing more
        PlayEditSound("Typewriter");
        SetText(m_Remembered.c_str());
        WriteToData(m_Remembered.c_str());
        if (m_Edit != nullptr)
            PostList(m_Edit->m_Messages_NewChar);
        return 0;
    default:
        return ZNFE_TextBoxEntity::HandleInput(message);
    }
}
