// The first screens of the front end as menu descriptors: the language pop-up that a first run
// shows over the main menu, and the main menu with its quick match and its way out. Items are
// placed in the menus' 640 x 480 screen space; their labels are the front-end language bank's.
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "tools/databanks/DataBank.h"

#include <initializer_list>

namespace {

template <class Record> ZefPtr<Record> NewMenuItem(const char* name)
{
    ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
    record->m_ItemName = XString(name);
    return record;
}

void SetMenuList(MFieldArray<XString>& list, std::initializer_list<const char*> actions)
{
    XString* at = list.Edit(uint32_t(actions.size()));
    for (const char* action : actions)
        *at++ = XString(action);
}

ZefPtr<ZNFE_BaseItemDesc> NewMenuTitle(const char* text, float y)
{
    ZefPtr<ZNFE_TitleControlDesc> title = NewMenuItem<ZNFE_TitleControlDesc>("Title");
    title->m_TextResourceID = XString(text);
    title->m_Position = XVector3{0.0f, y, 0.0f};
    title->m_Scale = XVector3{260.0f, 30.0f, 1.0f};
    return ZefPtr<ZNFE_BaseItemDesc>(title.Get());
}

ZefPtr<ZNFE_BaseItemDesc> NewMenuButton(const char* name, const char* label, float y, const char* up, const char* down,
                                        std::initializer_list<const char*> actions)
{
    ZefPtr<ZNFE_MenuButtonDesc> button = NewMenuItem<ZNFE_MenuButtonDesc>(name);
    button->m_ResourceName = XString(label);
    button->m_Position = XVector3{0.0f, y, 0.0f};
    button->m_Scale = XVector3{130.0f, 26.0f, 1.0f};
    button->m_SquareButton = true;
    button->m_Navigate_Up = XString(up);
    button->m_Navigate_Down = XString(down);
    button->m_Audio_Activated = kAUDIO_Click;
    SetMenuList(button->m_Messages_Selected, actions);
    return ZefPtr<ZNFE_BaseItemDesc>(button.Get());
}

} // namespace

void FillFrontEndMenus(Bank& bank)
{
    // The main menu: a quick match (the default teams on a random land) or the way out.
    ZNFE_MenuDescription* main = bank.AddNew<ZNFE_MenuDescription>("ZNFE.MainMenu");
    main->m_ItemName = XString("MainMenu");
    main->m_DefaultSelectedItem = XString("QuickMatch");
    const ZefPtr<ZNFE_BaseItemDesc> mainItems[] = {
        NewMenuTitle("FETXT.MainMenu.Title", 150.0f),
        NewMenuButton("QuickMatch", "FETXT.MainMenu.QuickMatch", 30.0f, "Quit", "Quit",
                      {"ZNMsg.SetDataResource^GameOver.GameType^QuickStart", "ZNMsg.StartGame$NOW"}),
        NewMenuButton("Quit", "FETXT.MainMenu.Quit", -50.0f, "QuickMatch", "QuickMatch", {"FCS.QuitApp"}),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : mainItems)
        (void)main->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFE.MainMenu", "the start menu: a quick match or quit");

    // The first run's language question, asked over the main menu; English is the language there is.
    ZNFE_MenuDescription* language = bank.AddNew<ZNFE_MenuDescription>("ZNFEP.SelectLanguage");
    language->m_ItemName = XString("SelectLanguage");
    language->m_DefaultSelectedItem = XString("English");
    language->m_BorderType = kMT_PaperNormalBorder;
    language->m_Scale = XVector3{200.0f, 90.0f, 1.0f};
    const ZefPtr<ZNFE_BaseItemDesc> languageItems[] = {
        NewMenuTitle("FETXT.SelectLanguage.Title", 40.0f),
        NewMenuButton("English", "FETXT.Language.English", -30.0f, "", "",
                      {"FE.SetLanguage$English", "FE.SetLanguage$NOW", "FE.ChangeMenu$ZNFE.MainMenu"}),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : languageItems)
        (void)language->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note("ZNFEP.SelectLanguage", "asked on the first run, before the start menu");

    // What a text entry box hands the on-screen keyboard ("/KEY"): filled by the box each time.
    bank.AddNew<ZNFE_SoftwareKeyBoardData>("ZNFE.KeyboardTemplate");
}
