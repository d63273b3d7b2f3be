#pragma once
// A text box the player types into: a name, a number, a password or a chat line. Select (or a
// mouse press) activates it and editing starts with the text kept and the cursor at its end, so a
// small fix needs no retyping. An entry field (AutoActive: typing goes in as soon as it has the
// focus) shows a proposal instead: the first typed character replaces it, while Backspace, Delete
// or a cursor key edit it; its Return also posts the menu's Messages_AcceptPressed, and Up, Down and
// an Escape with nothing to undo are left to the menu. Characters are checked against the box's
// rules (refused characters, digits only, the longest text in characters or drawn width, no data
// reference "/*", no leading blank); a refused edit plays the error sound and changes nothing.
// Each accepted edit shows the text, writes it into the bound data value and posts
// Messages_NewChar; Enter posts Messages_Edited, Cancel restores the text from before. With the
// on-screen keyboard option the box opens the keyboard pop-up instead of editing itself (with a
// proposal, emptied). In a game the arrow keys repeat while held, in fixed 20 ms steps. Main
// thread only.
#include "code/brantle/data/access/ZNShortSounds.h"
#include "code/brantle/frontend/ZNFE_TextBoxEntity.h"

#include <string>

class ZNFE_TextEditBoxEntity : public ZNFE_TextBoxEntity
{
public:
    static constexpr uint32_t kNoRepeatKey = 4;
    static constexpr uint32_t kFirstRepeatSteps = 23;
    static constexpr size_t kMostMaskStars = 94;

    bool IsA(const char* className) const override;
    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    bool IsShown() const override { return false; }
    int32_t HandleInput(const TaskMessage* message) override;
    bool SetHighlighted(bool on) override;
    bool SetActivated(bool on) override;

    void SetText(const char* text) override;
    void RefreshFromData() override;
    void Relayout() override;

    // After the text box's own initialisation, at the clock time now; inGame allows key repeat.
    void InitialiseEdit(uint32_t nowMs, bool inGame);
    // Types one character (a code point; 8 backspace, 127 delete, 13 Enter).
    void TypeChar(uint32_t ch);
    // A chat line: a character that does not fit sends the line and starts a new one with it.
    void TypeChatChar(uint32_t ch);
    void SetEditing(bool on);
    void PlaceCursor();
    // Moves the cursor to the line above (-1) or below (1), to the character under its x.
    void MoveCursorLine(int32_t step);
    void WriteToData(const char* text);
    void StartKeyRepeat(uint32_t key);
    // The key repeat in whole 20 ms steps up to the clock time now.
    void AdvanceEdit(uint32_t nowMs);

    // AutoActive, and no chat line.
    bool IsEntryField() const;
    // An entry field whose text no key has touched yet: the first typed character replaces it.
    bool ShowsProposal() const;

    const std::string& GetEditText() const { return m_Text; }
    uint32_t GetCursorIndex() const { return m_CursorIndex; }
    uint32_t GetCursorLine() const { return m_CursorLine; }
    float GetCursorX() const { return m_CursorX; }
    bool IsEditing() const { return m_Editing != 0; }
    bool IsTextFull() const { return m_TextFull != 0; }
    bool IsCursorShown() const { return m_CursorShown != 0; }
    uint32_t GetRepeatedKey() const { return m_RepeatKey; }
    uint32_t GetRepeatInterval() const { return m_RepeatInterval; }
    // The last sound the box asked for ("A.Error", "Typewriter", "Typewriter_Delete"); the
    // graphical side plays it.
    const std::string& GetLastSound() const { return m_LastSound; }

protected:
    virtual void PlayEditSound(const char* name)
    {
        m_LastSound = name;
        ZNPlayShortSound(name);
    }

private:
    void Apply(const std::string& text, uint32_t index, bool inserted);
    void Repeat(uint32_t key);
    void OpenKeyboard();
    void PostList(const MFieldArray<XString>& list);
    // The nearest menu's Messages_AcceptPressed.
    void PostMenuAccept();
    // The text as the log shows it: quoted, or what it is for a password or a chat line.
    std::string LoggedText() const;
    // Ends an edit that emptied the name for typing over and left it empty: the old name comes back.
    void RestoreEmptied();
    float MaskedWidth(const std::string& text) const;

    ZefPtr<ZNFE_TextEditBoxDesc> m_Edit;
    std::string m_Text;
    std::string m_Remembered;
    std::string m_Refused;
    std::string m_LastSound;
    uint32_t m_CursorIndex = 0;
    uint32_t m_CursorLine = 0;
    float m_CursorX = 0.0f;
    uint32_t m_ChatToggle = 0;
    uint32_t m_RepeatKey = kNoRepeatKey;
    uint32_t m_RepeatInterval = kFirstRepeatSteps;
    uint32_t m_RepeatCountdown = 0;
    uint32_t m_LastRepeatStep = 0;
    uint8_t m_Editing = 0;
    uint8_t m_Writing = 0;
    uint8_t m_TextFull = 0;
    uint8_t m_InputTaken = 0;
    uint8_t m_ProposalSettled = 0; // a key has typed over or edited the first text
    uint8_t m_AutoCleared = 0;     // the proposal was typed over in this edit
    uint8_t m_ChatLine = 0;
    uint8_t m_KeyRepeatAllowed = 0;
    uint8_t m_RepeatRunning = 0;
    uint8_t m_CursorShown = 0;
};

// Characters (UTF-8 sequences) of a text, and the byte where character index starts.
uint32_t ZNFE_Utf8Count(const std::string& text);
size_t ZNFE_Utf8Offset(const std::string& text, uint32_t index);
