#pragma once
// The on-screen keyboard: a text typed with the menu keys alone. The top row shows the key groups
// of the layout (one per letter, say); left and right move along it, down opens the current
// group's variants (accented forms) in a second row and up closes it again; select types the
// highlighted character, delete removes the last one, caps switches case (on by itself while the
// text is empty), accept writes the text into the data value of the keyboard's record and cancel
// leaves it. A typed character must keep the text within the record's limits (characters, drawn
// width, the largest number of a number keyboard) and never form a data reference "/*"; a refused
// one plays the error sound. This is the keyboard's logic; the menu's graphic draws its paper,
// title, typed text, rows and help.
// Main thread only.
#include "code/brantle/data/access/ZNShortSounds.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"
#include "code/brantle/frontend/ZNFE_KeyLayout.h"
#include "code/brantle/frontend/ZNFE_TextWrap.h"

#include <string>
#include <vector>

// One key of a keyboard row as it is drawn: its label ("_" for a blank), its x from the row's
// centre, and whether it is the lit one (the middle key of the active row).
struct ZNFE_KeyboardKey
{
    std::string Label;
    float X = 0.0f;
    bool Lit = false;
};

// One line of the keyboard's help: the key's name and what it does.
struct ZNFE_KeyboardHelp
{
    std::string Key;
    std::string Action;
};

// Where the keyboard's pieces are drawn, in front-end units from its top edge (y grows upwards):
// the paper's height for a title of that height and key rows of that height, and the help pairs
// below the rows, two pairs a line so that all four fit on the paper.
float ZNFE_KeyboardHeight(float titleHeight, float rowsHeight);
// The middle of the typed text's plate; the key rows follow 75 and 135 below it.
float ZNFE_KeyboardTextY(float titleHeight);
struct ZNFE_KeyboardHelpPlace
{
    float KeyX;
    float ActionX;
    float Y;
};
ZNFE_KeyboardHelpPlace ZNFE_KeyboardHelpAt(size_t index, float titleHeight, float rowsHeight);

class ZNFE_SoftwareKeyboardEntity : public ZNFE_BaseNavItem
{
public:
    bool IsA(const char* className) const override;
    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    int32_t HandleInput(const TaskMessage* message) override;

    // After the bindings: the record, the text to start from and the layout; false (logged) when
    // the keyboard cannot start, which leaves it inactive.
    bool Initialise();
    // Reads the layout of that data name; 0, or 1 when it is missing or broken (logged).
    int32_t LoadLayout(const char* name);
    // The font measure of the pixel limit (the graphical side's); the monospace measure until given.
    void SetMeasure(const ZNFE_TextMeasure* measure) { m_Measure = measure; }

    void Move(int32_t step);
    void Type();
    void Delete();
    void Accept();

    bool IsActive() const { return m_Active != 0; }
    const std::string& GetText() const { return m_Text; }
    const std::vector<ZNFE_KeyGroup>& GetGroups() const { return m_Groups; }
    int32_t GetCurrentGroup() const { return m_CurrentGroup; }
    int32_t GetCurrentVariant() const { return m_CurrentVariant; }
    bool IsInVariants() const { return m_InVariants != 0; }
    bool IsCaps() const { return m_Caps != 0; }
    const std::string& GetLastSound() const { return m_LastSound; }
    // The keys a row shows: nine (or the group count made odd when there are fewer) around the
    // current group, wrapping round the layout; the variant row the current group's variants
    // around the current one (their middle while none is current). Empty when inactive.
    std::vector<ZNFE_KeyboardKey> GetRowKeys(bool variants) const;
    // Whether any group has variants (the keyboard is then taller by the variant row).
    bool HasVariantRow() const { return m_VariantCount > 0; }
    // The title (the record's title text, expanded; empty without one).
    const std::string& GetTitle() const { return m_Title; }
    // The keys' help: delete, caps (not on a number keyboard), cancel and accept, each the text
    // of its key's name and of its action; a line whose texts are both missing is left out.
    std::vector<ZNFE_KeyboardHelp> GetHelp() const;

protected:
    virtual void PlayKeySound(const char* name)
    {
        m_LastSound = name;
        ZNPlayShortSound(name);
    }

private:
    // Reloads the full layout after the text gained or lost its first character (blanks come and
    // go), keeping the current group by its lower label, else "A".
    void ReloadKeepingGroup();
    int32_t FindGroup(const char* label) const;
    void Finish();

    ZefPtr<ZNFE_SoftwareKeyBoardDesc> m_Keyboard;
    ZefPtr<ZNFE_SoftwareKeyBoardData> m_Data;
    const ZNFE_TextMeasure* m_Measure = nullptr;
    std::vector<ZNFE_KeyGroup> m_Groups;
    std::string m_Invalid;
    std::string m_Text;
    std::string m_StartingText;
    std::string m_LastSound;
    std::string m_TargetName;
    std::string m_Title;
    int32_t m_CurrentGroup = -1;
    int32_t m_CurrentVariant = -1;
    uint32_t m_VariantCount = 0;
    uint8_t m_NumbersOnly = 0;
    uint8_t m_Active = 0;
    uint8_t m_AutoCleared = 0; // the starting text was emptied for typing over
    uint8_t m_InVariants = 0;
    uint8_t m_Caps = 0;
    uint8_t m_AutoCaps = 0;
};
