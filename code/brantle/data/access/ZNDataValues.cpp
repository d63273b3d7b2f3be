#include "code/brantle/data/access/ZNDataValues.h"

#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/text/XString.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kMissingTextSize = 80;
char gMissingText[kMissingTextSize];

// The manager, or null when there is no name to look up or no manager. Names go to it as the
// caller's own text: a literal name is the same text at every call, so the manager's cache,
// keyed by the text's address, answers it. A name longer than any value's name can be simply
// finds nothing there.
XDataResourceManager* ManagerFor(const char* name)
{
    return name != nullptr ? ZefGetDataResourceManager() : nullptr;
}

// The manager for a call that stores or adds under the name, or null; a name longer than any
// value's name can be is refused with a log line, as no value has it and a copy cut to fit would
// stand for another name. (The getters skip the check: a lookup by text cannot alias.)
XDataResourceManager* ManagerToStore(const char* name)
{
    if (name != nullptr && strnlen(name, size_t(XString::kMaxLength) + 1) > size_t(XString::kMaxLength)) {
        ZefReportErrorF("ZNData - refused a data name longer than %d bytes: '%.64s...'\r\n", XString::kMaxLength, name);
        return nullptr;
    }
    return ManagerFor(name);
}

// No reference is taken around the setter: one that stores a value holds the resource itself
// while its hooks run, and they may let go of it. S_OK once the value holds what was given (also
// when it held it already); the setter's failure (a value of another kind, which stores nothing)
// otherwise.
template <class Set> ZefResult SetValue(const char* name, Set set)
{
    XDataResourceManager* m = ManagerToStore(name);
    XDataResource* resource = m != nullptr ? m->LookupText(name) : nullptr;
    if (resource == nullptr)
        return E_FAIL;
    // A value the resource refuses (a text too long, another kind) is a failure; an unchanged one is not.
    const ZefResult r = set(resource);
    return ZefFailed(r) ? r : S_OK;
}

} // namespace

ZefResult ZNGetDataInt(const char* name, int32_t* value)
{
    XDataResourceManager* m = ManagerFor(name);
    return m != nullptr ? m->GetInt(name, value) : E_FAIL;
}

ZefResult ZNGetDataBool(const char* name, uint32_t* value)
{
    XDataResourceManager* m = ManagerFor(name);
    return m != nullptr ? m->GetUint(name, value) : E_FAIL;
}

int32_t ZNDataIntOr(const char* name, int32_t fallback)
{
    int32_t value = fallback;
    return ZefSucceeded(ZNGetDataInt(name, &value)) ? value : fallback;
}

uint32_t ZNDataUintOr(const char* name, uint32_t fallback)
{
    uint32_t value = fallback;
    return ZefSucceeded(ZNGetDataBool(name, &value)) ? value : fallback;
}

float ZNDataFiniteFloatOr(const char* name, float fallback)
{
    const float value = ZNDataFloatOr(name, fallback);
    return std::isfinite(value) ? value : fallback;
}

int32_t ZNDataWholeOr(const char* name, int32_t fallback)
{
    return ZNDataIntOr(name, int32_t(ZNDataUintOr(name, uint32_t(fallback))));
}

float ZNDataFloatOr(const char* name, float fallback)
{
    float value = fallback;
    return ZefSucceeded(ZNGetDataFloat(name, &value)) ? value : fallback;
}

ZefResult ZNGetDataFloat(const char* name, float* value)
{
    XDataResourceManager* m = ManagerFor(name);
    return m != nullptr ? m->GetFloat(name, value) : E_FAIL;
}

ZefResult ZNGetDataVector(const char* name, XVector3* value)
{
    XDataResourceManager* m = ManagerFor(name);
    return m != nullptr && value != nullptr ? m->GetVector(name, &value->x) : E_FAIL;
}

ZefResult ZNGetDataString(const char* name, const char** text)
{
    XDataResourceManager* m = ManagerFor(name);
    ZefResult r = m != nullptr ? m->GetString(name, text) : E_FAIL;
    if (ZefFailed(r) && text != nullptr) {
        std::snprintf(gMissingText, sizeof(gMissingText), "ERROR: <%s> missing", name != nullptr ? name : "");
        *text = gMissingText;
    }
    return r;
}

ZefResult ZNGetDataContainer(const char* name, XContainer** record)
{
    XDataResourceManager* m = ManagerFor(name);
    return m != nullptr ? m->GetContainer(name, record) : E_FAIL;
}

ZefResult ZNGetDataColour(const char* name, Color4ub* value)
{
    XDataResourceManager* m = ManagerFor(name);
    return m != nullptr ? m->GetColor(name, value) : E_FAIL;
}

ZefResult ZNGetDataType(const char* name, DataResourceKind* kind)
{
    XDataResourceManager* m = ManagerFor(name);
    if (m != nullptr)
        return m->GetResourceKind(name, kind);
    if (kind != nullptr)
        *kind = kDRK_Undefined;
    return E_FAIL;
}

ZefResult ZNSetDataInt(const char* name, int32_t value)
{
    return SetValue(name, [&](XDataResource* r) { return r->SetInt(&value); });
}

ZefResult ZNSetDataFloat(const char* name, float value)
{
    return SetValue(name, [&](XDataResource* r) { return r->SetFloat(&value); });
}

ZefResult ZNSetDataString(const char* name, const char* text)
{
    return SetValue(name, [&](XDataResource* r) { return r->SetString(text != nullptr ? text : ""); });
}

ZefResult ZNSetDataVector(const char* name, const XVector3& value)
{
    return SetValue(name, [&](XDataResource* r) { return r->SetVector(&value.x); });
}

ZefResult ZNSetDataColour(const char* name, const Color4ub& value)
{
    return SetValue(name, [&](XDataResource* r) { return r->SetColor(&value); });
}

ZefResult ZNGetDataResource(const char* name, ZefPtr<XDataResource>* resource)
{
    if (resource == nullptr)
        return E_POINTER;
    resource->Reset();
    XDataResourceManager* m = ManagerFor(name);
    return m != nullptr ? m->GetResource(name, resource) : E_FAIL;
}

ZefResult ZNAddDataInt(const char* name, int32_t value, uint8_t section, uint32_t flags)
{
    XDataResourceManager* m = ManagerToStore(name);
    return m != nullptr ? m->AddResource(XString(name), value, section, flags) : E_FAIL;
}

ZefResult ZNAddDataResource(const char* name, const char* text, uint8_t section, uint32_t flags)
{
    XDataResourceManager* m = ManagerToStore(name);
    return m != nullptr ? m->AddResource(XString(name), text != nullptr ? text : "", section, flags) : E_FAIL;
}

ZefResult ZNAddDataContainer(const char* name, XContainer* record, uint8_t section, uint32_t flags)
{
    XDataResourceManager* m = ManagerToStore(name);
    return m != nullptr ? m->AddResource(XString(name), record, section, flags) : E_FAIL;
}

uint32_t ZNGetDataResourceCount()
{
    XDataResourceManager* m = ZefGetDataResourceManager();
    return m != nullptr ? m->GetResourceCount() : 0;
}

bool ZNGetNextDataResource(uint32_t* iterator, ZefPtr<XDataResource>* resource)
{
    XDataResourceManager* m = ZefGetDataResourceManager();
    if (m == nullptr || iterator == nullptr || resource == nullptr)
        return false;
    while (m->GetNextResource(iterator, resource)) {
        if ((*resource)->GetKind() != kDRK_Container || (*resource)->GetContainer() != nullptr)
            return true;
    }
    resource->Reset();
    return false;
}

ZefResult ZNRegisterDataUpdateHook(const char* name, DataUpdateCallback callback, uintptr_t user,
                                   ZefPtr<DataUpdateHook>* hook)
{
    XDataResourceManager* m = ManagerToStore(name);
    return m != nullptr ? m->RegisterUpdateHook(XString(name), callback, user, hook) : E_FAIL;
}

char* ZNFormatString(char* buffer, size_t size, const char* format, ...)
{
    if (buffer == nullptr || size == 0)
        return buffer;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return buffer;
}
