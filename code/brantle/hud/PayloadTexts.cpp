// The texts payloads, crates and jetpacks show over themselves (a fuse's seconds, a crate's
// contents, the fuel left) are Text3DEntitys: the world graphics ask for them through the hooks
// installed here at start-up.
#include "code/brantle/graphics/PayloadWorldGraphics.h"
#include "code/brantle/hud/Text3DEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cmath>

namespace {

// The id is looked up on each call and no pointer is kept, so a text whose task has gone gives
// null and the callers do nothing.
Text3DEntity* FindPayloadText(TaskId text)
{
    TaskManager* tasks = ZefGetTaskManager();
    BaseTask* task = tasks != nullptr && text != kNoTask ? tasks->GetTask(text) : nullptr;
    // The class check must come before the cast, as an id can name a task of another kind.
    if (task == nullptr || !task->GetClass()->IsDerivedFrom(&Text3DEntity::sClass))
        return nullptr;
    return static_cast<Text3DEntity*>(task);
}

TaskId CreatePayloadText(TaskId parent, float scale)
{
    TaskManager* tasks = ZefGetTaskManager();
    if (tasks == nullptr || parent == kNoTask || tasks->GetTask(parent) == nullptr)
        return kNoTask;
    ZefPtr<Text3DEntity> text(static_cast<Text3DEntity*>(Text3DEntity::sClass.CreateInstance()));
    const TaskId id = text ? tasks->AddTask(text.Get(), parent) : kNoTask; // initialised at once
    if (id == kNoTask)
        return kNoTask;
    // A scale that is zero, negative or not finite becomes 1.
    text->ScaleBase(std::isfinite(scale) && scale > 0.0f ? scale : 1.0f);
    // The text starts hidden, since it has no words or place yet; ShowPayloadText fills in both
    // before it makes the text visible.
    text->SetVisible(false);
    return id;
}

void ShowPayloadText(TaskId id, const char* string, const XVector3& position, const PayloadTextColour& colour,
                     const PayloadTextColour& outline)
{
    Text3DEntity* text = FindPayloadText(id);
    if (text == nullptr)
        return;
    text->SetColors({colour.Red, colour.Green, colour.Blue, colour.Alpha},
                    {outline.Red, outline.Green, outline.Blue, outline.Alpha});
    // A null string is shown as an empty one.
    text->SetText(string != nullptr ? string : "");
    text->SetPosition(position);
    if (!text->IsShown())
        text->SetVisible(true);
}

void HidePayloadText(TaskId id)
{
    if (Text3DEntity* text = FindPayloadText(id); text != nullptr && text->IsShown())
        text->SetVisible(false);
}

// The constructor of the global object below runs during static initialisation, so
// SetPayloadTextHooks has to work that early. The object itself holds nothing.
struct InstallPayloadTexts
{
    InstallPayloadTexts()
    {
        PayloadTextHooks hooks;
        hooks.create = &CreatePayloadText;
        hooks.show = &ShowPayloadText;
        hooks.hide = &HidePayloadText;
        SetPayloadTextHooks(hooks);
    }
} gInstallPayloadTexts;

} // namespace
