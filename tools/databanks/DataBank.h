#pragma once
// One bank being filled by databanks. The manager copies a record when it is added, so records
// are kept here while they are filled and go to the manager's section of the bank's id when the
// bank is saved. A note given to a value is written as an XML comment in front of it, so the
// bank file documents its own tuning.
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Bank
{
public:
    Bank(XDataResourceManager* manager, uint8_t section) : m_Manager(manager), m_Section(section) {}

    void Add(const std::string& name, const char* text);
    void Add(const std::string& name, int32_t value);
    void Add(const std::string& name, float value);
    void Add(const std::string& name, const XVector3& value);
    void AddUnsigned(const std::string& name, uint32_t value);
    void AddColour(const std::string& name, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    template <class Record> Record* AddNew(const std::string& name)
    {
        ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
        m_Records.push_back({name, ZefPtr<XContainer>(record.Get())});
        return record.Get();
    }
    // Calls visit with every record of the class (or derived from it) added so far.
    template <class Record, class Visit> void ForEach(Visit visit)
    {
        for (auto& [name, record] : m_Records)
            if (record && record->GetClass() != nullptr && record->GetClass()->IsDerivedFrom(&Record::sClass))
                visit(static_cast<Record*>(record.Get()));
    }
    // A comment for the value of that name in the written file (one line, no "--").
    void Note(const std::string& name, const std::string& text) { m_Notes[name] = text; }
    // Writes the bank to the path (inside the storage's folder, which is folder) and empties the
    // section.
    bool Save(const std::string& folder, const std::string& path);
    // Writes the bank as an object file to the path (as the storage finds it) and empties the section.
    bool SaveObjectFile(const std::string& path);

private:
    void Check(ZefResult r, const std::string& name);
    bool WriteNotes(const std::string& file);

    XDataResourceManager* m_Manager;
    uint8_t m_Section;
    std::vector<std::pair<std::string, ZefPtr<XContainer>>> m_Records;
    std::map<std::string, std::string> m_Notes;
    bool m_Ok = true;
};

class BaseWeaponContainer;

// The fillers of the banks, one per source file of their own.
void FillMatchTweaks(Bank& bank);
void FillMatchState(Bank& bank);
void FillHudTweaks(Bank& bank);
void FillParticles(Bank& bank);
void FillTeamMenus(Bank& bank);
// The flags a team can fly (match and front end both show them), and their English names.
void FillTeamFlags(Bank& bank);
void FillTeamFlagTexts(Bank& bank);
// The scheme editor's values and words (part of the team menus' bank).
void FillSchemeMenus(Bank& bank);
void FillCameraTweaks(Bank& bank);
// The loading screen's tips ("FETXT.Tip1" on), which the front end's tips list shows too.
constexpr uint32_t kFrontEndTipCount = 44;
// Every item's crate chance in the stock schemes, a new scheme and the editor's values: the editor
// steps crate chances by 10 from 0 to 100, so the start sits on that scale (all items alike, so
// the chances between them are even).
constexpr int32_t kStockCrateChance = 10;
// Gives the scheme every item's settings record, each item that may come in crates at the stock
// crate chance (one that never does, as skipping a go, keeps 0).
void SetUpSchemeItems(class SchemeData* scheme);
// The front end's first menus.
// The single-player levels: records, texts and level banks (MissionLevels.cpp).
void FillMissionLevels(Bank& bank);
void FillMissionTrophies(Bank& bank);
void FillMissionFrontEndTexts(Bank& bank);
void FillMissionTexts(Bank& bank);
void FillTutorialLevelBank(Bank& bank);
void FillChallengeLevelBank(Bank& bank);
void FillStoryDayLevelBank(Bank& bank);
void FillStoryEveningLevelBank(Bank& bank);
// The first and last missions' level banks, with the chapter's opening and closing cut-scenes.
void FillStoryLandingLevelBank(Bank& bank);
void FillStoryLaboratoryLevelBank(Bank& bank);
// The story chapter's opening and closing cut-scenes.
void FillStoryLandingMovie(Bank& bank);
void FillStoryLaboratoryMovie(Bank& bank);
// The Gribs' acting scenes, filed by the scene manager under the events their names begin with.
void FillGribActing(Bank& bank);
void FillFrontEndMenus(Bank& bank);
// Narrows the titles of the bank's pop-ups to their paper (a title shrinks its text to its width).
void FitPopUpTitles(Bank& bank);
// The bank's menus are written with the size their frame should have; a frame that sizes itself
// (BorderAutoSize) is its items' extents widened by the menu's Scale, so after the titles are fitted
// that Scale becomes what the written size leaves round the items (at least a list frame's width).
void FitFramesToItems(Bank& bank);
// The lists the match's hints show (the in-game menu bank).
void FillInGameMenus(Bank& bank);
// The set-up data service's values (front-end state) and its words (the front end's texts).
void FillSetupDataValues(Bank& bank);
void FillSetupDataTexts(Bank& bank);
// The commentator's texts of the English language bank.
void AddCommentaryTexts(Bank& bank);
// The project's tuning of one weapon or utility record; the record's note for the bank file.
std::string TuneWeapon(const std::string& name, BaseWeaponContainer* record);
