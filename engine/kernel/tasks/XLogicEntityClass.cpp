/*
 * Defines the metaclass object that XLogicEntityClass::GetClass returns; its info record carries
 * the name, object size and GUID, and its own class is ZefClass::sMetaClass.
 */
#include "engine/kernel/tasks/XLogicEntityClass.h"

static constexpr ZefGuid kLogicEntityClassMetaGuid = ZefMakeGuid("{8269a2e3-bfbb-4e0c-89dd-8677baac3835}");
static const ZefClassInfo kLogicEntityClassMetaInfo = {"XLogicEntityClass", sizeof(XLogicEntityClass),
                                                       &kLogicEntityClassMetaGuid, nullptr, 0};
ZefClass XLogicEntityClass::sMeta(&kLogicEntityClassMetaInfo, &ZefClass::sMetaClass, nullptr, kZefKindType, nullptr);
