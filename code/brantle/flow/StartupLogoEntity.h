#pragma once
// A registered graphic entity with no behaviour of its own: updated every frame, it does
// nothing; it holds one reference that nothing in the program sets, let go on clean-up.
#include "engine/kernel/tasks/Entity.h"
#include "engine/runtime/object/ZefPtr.h"

class StartupLogoEntity : public Entity
{
    ZEF_DECLARE_CLASS(StartupLogoEntity, Entity, "{262b130e-a4a6-4c93-ab9c-46e7225d68f4}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

private:
    ZefPtr<XUnknown> m_Held;
};
