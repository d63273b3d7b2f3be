/*
 * Defines the metaclass object that XEntityClass::GetClass returns, described by a static info
 * record and GUID.
 */
#include "engine/kernel/tasks/XEntityClass.h"

static constexpr ZefGuid kMetaGuid = ZefMakeGuid("{7078e624-3db0-41ba-b4be-516267e17009}");
static const ZefClassInfo kMetaInfo = {"XEntityClass", sizeof(XEntityClass), &kMetaGuid, nullptr, 0};
ZefClass XEntityClass::sMeta(&kMetaInfo, &ZefClass::sMetaClass, nullptr, kZefKindType, nullptr);
