// The values the front end's set-up data service writes and the menus read: the sound menu's
// on/off texts and its changed flag, the customise menu's enable flags, the landscape pop-up's
// picture and the controller pages' working mapping; and the words the sound menu shows until a
// language bank has its own.
#include "code/brantle/data/player/InputMappingDetails.h"
#include "tools/databanks/DataBank.h"

void FillSetupDataValues(Bank& bank)
{
    for (const char* name : {"ZND.Vol.Sfx", "ZND.Vol.Amb", "ZND.Vol.Mus", "ZND.Level.Copy"})
        bank.Add(name, "");
    bank.AddUnsigned("ZND.SoundOptionsChanged", 0);
    for (const char* name : {"ZND.E.CreateScheme", "ZND.E.DeleteScheme", "ZND.E.EditScheme", "ZND.E.CreateTeam",
                             "ZND.E.DeleteTeam", "ZND.E.CreateWeapon", "ZND.E.EditWeapon", "ZND.E.DeleteWeapon"})
        bank.Add(name, int32_t(0));
    bank.AddNew<InputMappingDetails>("Q.InputMapping");
}

void FillSetupDataTexts(Bank& bank)
{
    bank.Add("FETXT.On", "On");
    bank.Add("FETXT.Off", "Off");
    bank.Add("FETXT.Stereo", "Stereo");
    bank.Add("FETXT.Mono", "Mono");
}
