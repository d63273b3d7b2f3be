/*
 * Supplies the run-time helpers behind the record macros: comment lookup, enumeration checks and
 * checked reading. A class's Read override calls ZnReadCheckedRecord with a check function, whose
 * non-null answer names what is wrong and causes the refusal.
 */
#include "code/brantle/data/records/GameRecord.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstring>

const XFieldMetadata* ZnFindFieldComment(const ZnFieldComment* comments, size_t count, const char* field)
{
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(comments[i].Field, field) == 0)
            return comments[i].Metadata;
    return nullptr;
}

const char* ZnCheckEnumFields(const XContainer* record)
{
    const XContainerClass* cls = record->GetContainerClass();
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        const XField* f = const_cast<XContainerClass*>(cls)->GetField(i);
        const char* const* names = f->GetEnumNames();
        // Fields without value names are not enumerations, and an array field holds a list object
        // rather than one 32-bit value to compare.
        if (names == nullptr || f->IsArray())
            continue;
        uint32_t value = *static_cast<const uint32_t*>(f->GetConstPointer(record));
        if (value >= ZefEnumNameCount(names))
            return f->GetName();
    }
    return nullptr;
}

ZefResult ZnReadCheckedRecord(XContainer* record, XObjectInputStream* stream, ZnRecordCheck check)
{
    // The qualified name bypasses virtual dispatch; a plain Read call would re-enter the override
    // that called this function and recurse without end.
    ZefResult result = record->XContainer::Read(stream);
    if (ZefFailed(result))
        return result;
    const char* wrong = check(record);
    if (wrong == nullptr)
        return result;
    ZefReportErrorF("%s.Read - value out of range: %s; record refused\r\n", record->GetClass()->GetName(), wrong);
    // Back to what a new record holds, so nothing later indexes with the stored values.
    ZefPtr<ZefObjectBase> fresh(record->GetClass()->CreateInstance());
    // Same class: the fields copy over whole.
    if (fresh.Get() != nullptr)
        (void)XContainer::CopyFields(record, static_cast<XContainer*>(fresh.Get()));
    return E_FAIL;
}
