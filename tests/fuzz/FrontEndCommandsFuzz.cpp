// libFuzzer target: arbitrary bytes as what menu data and language banks hand the front end:
// menu actions with any text (menu names, "name^value" pairs, set-up command names and their
// tutorial, challenge and easter-egg requests) sent to the front-end and mission services, and
// display templates filled with texts and numbers. Nothing is written that the text does not fit,
// no template reaches printf unchecked, and the sanitizers catch the rest.
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/frontend/ZNFE_MenuStack.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/setup/StringQueue.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/FrontEndText.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/MissionService.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The first byte of a record indexes this table, so its order is part of the input format. With 27
// names, bytes 0 to 26 send a message and 27 to 255 go to the template path; a name added or moved
// changes what saved inputs do.
const char* const kFrontEndFuzzMessages[] = {
    "FE.ChangeMenu",
    "FE.PreviousMenu",
    "FE.PopMenu",
    "ZNMsg.KillMenuNamed",
    "FE.QueueError",
    "FE.HideError",
    "FE.ShowQueuedErrors",
    "FE.SetSwitch",
    "FE.ClearSwitch",
    "ZNMsg.SetDataResource",
    "ZNMsg.CopyString",
    "ZNMsg.CopyInt",
    "FE.StoreLand",
    "FE.SetLanguage",
    "ZNMsg.SetUpGame",
    "ZNMsg.StartGame",
    "FE.Prepare",
    "FE.Gribpot",
    "ZNMsg.Tutorial",
    "ZNMsg.Challenge",
    "ZNMsg.AnimDivide",
    "ZNMsg.EasterEggFound",
    "ZNFE.ShowCurLevel",
    "ZNFE.ShowNextLevel",
    "ZNMsg.Match.TeamStats.Next",
    "ZNMsg.Match.TeamStats.Init",
    "FE.GetBrief",
};

// Made once on the heap and not deleted, as the address of History is handed out and has to stay
// good for the whole run.
struct FrontEndFuzzWorld
{
    ZefPtr<TaskManager> Tasks;
    ZefPtr<MessageRegistrationService> Registry;
    ZNFE_MenuStack History;
};

// Record needs an sClass that makes Record objects, and must derive from XContainer: the cast
// picks the overload that takes a container.
template <class Record> void FrontEndFuzzRecord(XDataResourceManager* data, const char* name)
{
    ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
    (void)data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), 0, 0);
}

// Builds the world in steps: tasks, then the registry with its messages, then the data, and last
// the two services, which so start with names and resources in place. A failed Init or a wrong
// message count ends the run.
FrontEndFuzzWorld* FrontEndFuzzSetUpOnce()
{
    FuzzStartQuietly();
    auto* world = new FrontEndFuzzWorld;
    world->Tasks = ZefPtr<TaskManager>(static_cast<TaskManager*>(TaskManager::sClass.CreateInstance()));
    if (ZefFailed(world->Tasks->Init()))
        std::abort(); // no world to try the input on
    world->Registry = ZefPtr<MessageRegistrationService>(
        static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance()));
    world->Tasks->AddTask(world->Registry.Get());
    if (ZNRegisterMessageCatalogue(world->Registry.Get()) != kZNMessageCount)
        std::abort();
    XDataResourceManager* data = ZefGetDataResourceManager();
    FrontEndFuzzRecord<GameInitData>(data, "GM.GameInitData");
    FrontEndFuzzRecord<SchemeData>(data, "GM.SchemeData");
    FrontEndFuzzRecord<TeamDataColective>(data, "DATA.TeamBarracks");
    FrontEndFuzzRecord<StringQueue>(data, "FE.UserErrors");
    FrontEndFuzzRecord<ZNFE_MenuDescription>(data, "ZNFE.Main");
    for (const char* name : {"FE.CurrentMenu", "FE.NextMenu", "GameOver.GameType", "GameOver.SubGameType",
                             "ZND.Level.Current", "FE.LevelToUse", "FE.SelectedTeam", "FETXT.PageN"})
        (void)data->AddResource(XString(name), "", 0, 0);
    // The type of the second argument chooses the kind of resource: "" above makes texts,
    // int32_t(0) integers and 0.5f a float.
    for (const char* name : {"GameOver.RoundNumber", "ZND.CurrentTutorial", "FE.Land.Ind", "ZNFE.NumTeamsInMatch",
                             "FE.Gribpot.Reel1", "SAVE.Language"})
        (void)data->AddResource(XString(name), int32_t(0), 0, 0);
    (void)data->AddResource(XString("Audio.Vol.Music"), 0.5f, 0, 0);
    ZNSetMenuHistory(&world->History);
    ZefPtr<MissionService> missions(static_cast<MissionService*>(MissionService::sClass.CreateInstance()));
    world->Tasks->AddTask(missions.Get());
    ZefPtr<FrontEndService> frontEnd(static_cast<FrontEndService*>(FrontEndService::sClass.CreateInstance()));
    world->Tasks->AddTask(frontEnd.Get());
    return world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Set up by the first input and shared by the later ones. Nothing here puts it back between
    // inputs, so menus, switches and values left by one input can affect the next.
    static FrontEndFuzzWorld* world = FrontEndFuzzSetUpOnce();
    // Records: a message byte, a length byte, then that many bytes of text.
    size_t at = 0;
    int records = 0;
    // Both header bytes must be there, so a lone last byte is ignored. At most 64 records run,
    // which bounds the time one input takes.
    while (at + 2 <= size && records++ < 64) {
        const uint8_t which = data[at];
        size_t length = data[at + 1];
        at += 2;
        // A length past the end is cut to what is left: bytes 00 FF 41 give message 0 with the
        // text "A". The subtraction cannot wrap, as the loop condition keeps the position within
        // size.
        if (length > size - at)
            length = size - at;
        // The text may hold zero bytes, but c_str() readers stop at the first one.
        const std::string text(reinterpret_cast<const char*>(data + at), length);
        at += length;
        const size_t count = sizeof kFrontEndFuzzMessages / sizeof kFrontEndFuzzMessages[0];
        if (which < count) {
            SetUpBroadcastText(kFrontEndFuzzMessages[which], text.c_str());
        } else {
            // One argument of each sort: fixed text, a number with no text, and the input's own
            // text. The largest number, 255 * 977 = 249135, fits an int32_t.
            const ZNTemplateArg args[3] = {ZNTemplateArg{"Text", 0}, ZNTemplateArg{nullptr, int32_t(which) * 977},
                                           ZNTemplateArg{text.c_str(), 0}};
            // The size passed on runs from 1 to 96 and never exceeds this array, so short buffers
            // are tried too; the argument count stays within 0 to 3. For byte 101 that is 1 + 5 =
            // 6 characters and one argument.
            char out[96];
            (void)ZNFillTextTemplate(out, 1 + which % sizeof(out), text.c_str(), args, which % 4);
            (void)MissionService::AccessoryForDraw(text.c_str(), which);
        }
        // The clock follows the bytes used, so it rises by at least 40 with each record and a
        // given input repeats exactly the same times: a first record with 3 bytes of text ends at
        // 5 and gives 100. It starts low again with the next input.
        uint32_t time = uint32_t(at) * 20;
        (void)world->Tasks->Update(&time); // a task's refusal is its own affair
    }
    return 0;
}
