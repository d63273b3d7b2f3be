#include "engine/kernel/tasks/XLogicEntityClass.h"

static constexpr ZefGuid kMetaGuid = ZefMakeGuid("{8269a2e3-bfbb-4e0c-89dd-8677baac3835}");
static const ZefClassInfo kMetaInfo = {"XLogicEntityClass", sizeof(XLogicEntityClass), &kMetaGuid, nullptr, 0};
ZefClass XLogicEntityClass::sMeta(&kMetaInfo, &ZefClass::sMetaClass, nullptr, kZefKindType, nullptr);
