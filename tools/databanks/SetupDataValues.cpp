// The values the front end's set-up data service writes and the menus read: the sound and video menu's
// on/off texts and its changed flag, the customise menu's enable flags, the landscape pop-up's
// picture and the controller pages' working mapping, capture slot, page and page strip; and the words the sound menu
// shows until a language bank has its own.
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/player/InputMappingDetails.h"
#include "tools/databanks/DataBank.h"

void FillSetupDataValues(Bank& bank)
{
    for (const char* name :
         {"ZND.Vol.Sfx", "ZND.Vol.Amb", "ZND.Vol.Mus", "ZND.Video.Size", "ZND.Video.FullScreen", "ZND.Level.Copy"})
        bank.Add(name, "");
    bank.AddUnsigned("ZND.SoundOptionsChanged", 0);
    for (const char* name : {"ZND.E.CreateScheme", "ZND.E.DeleteScheme", "ZND.E.EditScheme", "ZND.E.CreateTeam",
                             "ZND.E.DeleteTeam", "ZND.E.CreateWeapon", "ZND.E.EditWeapon", "ZND.E.DeleteWeapon"})
        bank.Add(name, int32_t(0));
    bank.AddNew<InputMappingDetails>("Q.InputMapping");
    // The controller pages: the capture slot (one binding for the pop-up to write), the page
    // shown and the page strip (a row of a title cell and the six pages' cells); the controls'
    // display values are texts of the language bank.
    InputEventMappingContainer* slot = bank.AddNew<InputEventMappingContainer>("Q.ControllerInput");
    ZefPtr<InputDetailsContainer> binding(
        static_cast<InputDetailsContainer*>(InputDetailsContainer::sClass.CreateInstance()));
    (void)slot->m_InputMappings.Append(binding.Get()); // a fresh list always takes one
    bank.AddUnsigned("ZNFE.Controller.Page", 0);
    bank.Add("ZNFE.Controller.EnableNext", int32_t(1));
    bank.Add("ZNFE.Controller.EnablePrev", int32_t(0));
    bank.Add("ZNFE.Controller.LastRow", "ControlRow8");
    ZNFE_ListBoxContents* strip = bank.AddNew<ZNFE_ListBoxContents>("ZNFE.ControlPagesList");
    ZefPtr<ZNFE_ListBoxRows> row(static_cast<ZNFE_ListBoxRows*>(ZNFE_ListBoxRows::sClass.CreateInstance()));
    for (int column = 0; column <= 6; ++column) {
        ZefPtr<ZNFE_StringColumns> cell(static_cast<ZNFE_StringColumns*>(ZNFE_StringColumns::sClass.CreateInstance()));
        (void)row->m_Columns.Append(cell.Get()); // a fresh row always takes a cell
    }
    (void)strip->m_Rows.Append(row.Get()); // likewise
}

void FillSetupDataTexts(Bank& bank)
{
    bank.Add("FETXT.On", "On");
    bank.Add("FETXT.Off", "Off");
    bank.Add("FETXT.Stereo", "Stereo");
    bank.Add("FETXT.Mono", "Mono");
    // The controller pages' option words.
    bank.Add("FETXT.Low", "Low");
    bank.Add("FETXT.Med", "Medium");
    bank.Add("FETXT.High", "High");
    bank.Add("FETXT.Forwards", "Forwards");
    bank.Add("FETXT.Backwards", "Backwards");
}
