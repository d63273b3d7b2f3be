#include "tests/support/KernelTestTasks.h"

std::string& KernelTrace()
{
    static std::string trace;
    return trace;
}

ZEF_IMPLEMENT_SERVICE(SvcAlpha, "SvcAlpha", "{6b1f0a10-7c1e-4d1a-9e01-000000000001}", &Service::sClass)
ZEF_IMPLEMENT_SERVICE(SvcBeta, "SvcBeta", "{6b1f0a10-7c1e-4d1a-9e01-000000000002}", &Service::sClass)
ZEF_IMPLEMENT_LOGIC_ENTITY(LogicAlpha, "LogicAlpha", "{6b1f0a10-7c1e-4d1a-9e01-000000000003}", &LogicEntity::sClass)
ZEF_IMPLEMENT_LOGIC_ENTITY(LogicBeta, "LogicBeta", "{6b1f0a10-7c1e-4d1a-9e01-000000000004}", &LogicEntity::sClass)
ZEF_IMPLEMENT_ENTITY(GfxAlpha, "GfxAlpha", "{6b1f0a10-7c1e-4d1a-9e01-000000000005}", &Entity::sClass)
ZEF_IMPLEMENT_ENTITY(GfxBeta, "GfxBeta", "{6b1f0a10-7c1e-4d1a-9e01-000000000006}", &Entity::sClass)
ZEF_IMPLEMENT_CLASS(PlainTask, "PlainTask", "{6b1f0a10-7c1e-4d1a-9e01-000000000007}", &BaseTask::sClass,
                    kZefKindGeneric, nullptr)
