#pragma once
// A registered graphic entity with no behaviour of its own: updated every frame, it does
// nothing; it holds one reference that nothing in the program sets, let go on clean-up.
#include "engine/kernel/tasks/Entity.h"
#include "engine/runtime/object/ZefPtr.h"

class StartupLogoEntity : public Entity
{
    ZEF_DECLARE_CLASS(StartupLogoEntity, Entity, "{49f1ffb3-211e-4ace-adc1-36838db4fffd}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

private:
    ZefPtr<XUnknown> m_Held;
};
