/*
 * Defines the trace string that all test tasks share, and implements the task classes declared in
 * the header.
 */
#include "tests/support/KernelTestTasks.h"

std::string& KernelTrace()
{
    static std::string trace;
    return trace;
}

ZEF_IMPLEMENT_CLASS(SvcAlpha, Service)
ZEF_IMPLEMENT_CLASS(SvcBeta, Service)
ZEF_IMPLEMENT_CLASS(LogicAlpha, LogicEntity)
ZEF_IMPLEMENT_CLASS(LogicBeta, LogicEntity)
ZEF_IMPLEMENT_CLASS(LogicAlphaTwo, LogicEntity)
ZEF_IMPLEMENT_CLASS(GfxAlpha, Entity)
ZEF_IMPLEMENT_CLASS(GfxBeta, Entity)
ZEF_IMPLEMENT_CLASS(PlainTask, BaseTask)
