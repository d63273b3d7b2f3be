/*
 * Defines the metaclass object that XServiceClass::GetClass returns; its info record carries the
 * name, object size and GUID for the type.
 */
#include "engine/kernel/tasks/XServiceClass.h"

static constexpr ZefGuid kServiceClassMetaGuid = ZefMakeGuid("{84272031-b83c-4c5b-a022-3dd90291cc3c}");
static const ZefClassInfo kServiceClassMetaInfo = {"XServiceClass", sizeof(XServiceClass), &kServiceClassMetaGuid,
                                                   nullptr, 0};
ZefClass XServiceClass::sMeta(&kServiceClassMetaInfo, &ZefClass::sMetaClass, nullptr, kZefKindType, nullptr);
