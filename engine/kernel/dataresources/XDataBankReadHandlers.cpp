/*
 * Turns what the object reader meets in a bank file into entries of the manager's load report.
 * Class lookups go to the core, and an unknown class is reported and answered with null. The
 * listener callbacks build a text from class, field and value and pass it on with a code for the
 * sort of mismatch. ObjectRead reports nothing: it fills the set that WasRead asks and
 * ForgetReadObjects empties.
 */
#include "engine/kernel/dataresources/XDataBankReadHandlers.h"

#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/object/ZefClass.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Gives an empty text for a missing object or class, so callers can append the result without a
// null check.
const char* ClassNameOf(ZefObjectBase* object)
{
    ZefClass* cls = object != nullptr ? object->GetClass() : nullptr;
    return cls != nullptr ? cls->GetName() : "";
}
} // namespace

ZefResult XDataBankReadHandlers::QueryInterface(const ZefGuid& iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    // The class has two bases, so the cast picks the registry part that the caller expects behind
    // the pointer. The listener part cannot be reached through here.
    if (iid == ZefClassRegistry::kIid || iid == XUnknown::kIid) {
        *out = static_cast<ZefClassRegistry*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ZefClass* XDataBankReadHandlers::FindClass(const ZefGuid& guid)
{
    ZefClass* cls = ZefGetCore()->FindClass(guid);
    if (cls == nullptr) {
        // The fixed text takes 39 characters and the GUID 42, so the 81 characters and their
        // terminator fit.
        char text[160];
        std::snprintf(text, sizeof text,
                      "ERROR: Unrecognised class GUID found:\n\t%.8X-%.4X-%.4X-%.2X-%.2X-%.2X-%.2X-%.2X-%.2X-%.2X-%.2X",
                      unsigned(guid.Data1), unsigned(guid.Data2), unsigned(guid.Data3), unsigned(guid.Data4[0]),
                      unsigned(guid.Data4[1]), unsigned(guid.Data4[2]), unsigned(guid.Data4[3]),
                      unsigned(guid.Data4[4]), unsigned(guid.Data4[5]), unsigned(guid.Data4[6]),
                      unsigned(guid.Data4[7]));
        m_pManager->ReportLoadEntry(kDBL_UnknownClass, text);
    }
    return cls;
}

ZefClass* XDataBankReadHandlers::FindClassByName(const char* name)
{
    ZefClass* cls = name != nullptr ? ZefFindClassByName(name) : nullptr;
    if (cls == nullptr) {
        std::string text = "ERROR: Unrecognised class found:\n\t";
        text += name != nullptr ? name : "";
        m_pManager->ReportLoadEntry(kDBL_UnknownClass, text.c_str());
    }
    return cls;
}

void XDataBankReadHandlers::ObjectRead(uint32_t, ZefObjectBase* object)
{
    // The set keeps bare addresses and holds no reference, so an entry means something only while
    // its object lives.
    m_Read.insert(object);
}

void XDataBankReadHandlers::ExtraField(ZefObjectBase* object, const char* name, const char* valueText)
{
    // A field called id is passed over silently, as is one without a name.
    if (name == nullptr || std::strcmp(name, "id") == 0)
        return;
    std::string text = "ERROR: Field missing from class definition:\n\tClass = ";
    text += ClassNameOf(object);
    text += "\n\tField = ";
    text += name;
    text += "\n\tValue = ";
    text += valueText != nullptr ? valueText : "";
    m_pManager->ReportLoadEntry(kDBL_FieldMissingFromClass, text.c_str());
}

void XDataBankReadHandlers::MissingField(ZefObjectBase* object, const char* name)
{
    if (name == nullptr)
        return;
    // The container record's own header fields are left out of archives whenever they hold
    // their defaults.
    if (std::strcmp(name, "InternalFlags") == 0 || std::strcmp(name, "UserFlags") == 0 ||
        std::strcmp(name, "DxFieldCount") == 0)
        return;
    std::string text = "WARNING: Field missing from file:\n\tClass = ";
    text += ClassNameOf(object);
    text += "\n\tField = ";
    text += name;
    m_pManager->ReportLoadEntry(kDBL_FieldMissingFromFile, text.c_str());
}

void XDataBankReadHandlers::ValueNotRead(ZefObjectBase* object, const char* name, const char* valueText)
{
    std::string text;
    if (name == nullptr) {
        // The record refused what it read; the log says why.
        text = "ERROR: Record not read as written:\n\tClass = ";
        text += ClassNameOf(object);
    } else {
        text = "ERROR: Value not read as written:\n\tClass = ";
        text += ClassNameOf(object);
        text += "\n\tField = ";
        text += name;
        text += "\n\tValue = ";
        text += valueText != nullptr ? valueText : "";
    }
    m_pManager->ReportLoadEntry(kDBL_ValueNotRead, text.c_str());
}
