/*
 * Stores text pairs in order and finds them by a linear search from the front. The lookups,
 * replacement and removal all go through FindKey, which answers with the pair count when nothing
 * matches, so they agree on which pair a repeated key means. The container forwards to its list,
 * creating one on demand when writing but not when reading, and converts numbers to and from text.
 * GetListItem stands apart: it reaches into any list record through its class description.
 */
#include "code/brantle/net/records/GSPropertyList.h"

#include "engine/runtime/object/ZefPtr.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

ZN_IMPLEMENT_RECORD(GSSharedPropertiesIndex, XContainer, ZN_GS_SHARED_PROPERTIES_INDEX_FIELDS)
ZN_IMPLEMENT_RECORD(GSPropertyPair, XContainer, ZN_GS_PROPERTY_PAIR_FIELDS)
ZN_IMPLEMENT_RECORD(GSPropertyList, XContainer, ZN_GS_PROPERTY_LIST_FIELDS)
ZN_IMPLEMENT_RECORD(GSPropertyContainer, XContainer, ZN_GS_PROPERTY_CONTAINER_FIELDS)

namespace {

// A null text compares as the empty text, just as AddPair stores a null key, so a pair added with
// a null key can be found with null or "".
bool SameText(const XString& text, const char* other)
{
    return std::strcmp(text.GetText(), other != nullptr ? other : "") == 0;
}

} // namespace

uint32_t GSPropertyList::FindKey(const char* key) const
{
    const uint32_t count = m_Properties.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        const GSPropertyPair* pair = m_Properties[i];
        // Null entries are skipped, which is why callers may dereference the entry at a found
        // index without checking it.
        if (pair != nullptr && SameText(pair->m_Key, key))
            return i;
    }
    return count;
}

GSPropertyPair* GSPropertyList::AddPair(const char* key, const char* value)
{
    ZefPtr<GSPropertyPair> pair(static_cast<GSPropertyPair*>(GSPropertyPair::sClass.CreateInstance()));
    if (pair.Get() == nullptr)
        return nullptr;
    pair->m_Key = key != nullptr ? key : "";
    pair->m_Value = value != nullptr ? value : "";
    if (ZefFailed(m_Properties.Append(pair.Get())))
        return nullptr;
    // The local holder lets go on return; the pointer stays usable because the list now holds the
    // pair, and only until that pair is removed.
    return pair.Get();
}

ZefResult GSPropertyList::SetValue(const char* key, const char* value)
{
    const uint32_t at = FindKey(key);
    if (at == m_Properties.GetCount())
        return AddPair(key, value) != nullptr ? S_OK : E_FAIL;
    m_Properties[at]->m_Value = value != nullptr ? value : "";
    return S_OK;
}

ZefResult GSPropertyList::FindValue(const char* key, XString* value) const
{
    const uint32_t at = FindKey(key);
    if (at == m_Properties.GetCount())
        return S_FALSE;
    // A null value pointer is allowed and turns the call into a test for the key.
    if (value != nullptr)
        *value = m_Properties[at]->m_Value;
    return S_OK;
}

int GSPropertyList::IsKeyMissing(const char* key) const
{
    return FindKey(key) == m_Properties.GetCount() ? 1 : 0;
}

// Removing a repeated key uncovers the next pair: with seed=1 and seed=2 in the list, FindValue
// gives 1 before the call and 2 after it.
ZefResult GSPropertyList::RemovePair(const char* key)
{
    const uint32_t at = FindKey(key);
    if (at == m_Properties.GetCount())
        return S_FALSE;
    return m_Properties.Remove(at);
}

ZefResult GSPropertyList::GetPairAt(uint32_t index, XString* key, XString* value) const
{
    if (index >= m_Properties.GetCount() || m_Properties[index] == nullptr)
        return E_FAIL;
    if (key != nullptr)
        *key = m_Properties[index]->m_Key;
    if (value != nullptr)
        *value = m_Properties[index]->m_Value;
    return S_OK;
}

GSPropertyContainer::GSPropertyContainer()
{
    (void)CreateList(); // without memory the list stays empty: List() tries again
}

ZefResult GSPropertyContainer::CreateList()
{
    ZefPtr<GSPropertyList> list(static_cast<GSPropertyList*>(GSPropertyList::sClass.CreateInstance()));
    // Set runs even when creation failed, so the old list is dropped either way.
    m_Properties.Set(list.Get());
    return list.Get() != nullptr ? S_OK : E_OUTOFMEMORY;
}

GSPropertyList* GSPropertyContainer::List()
{
    if (m_Properties.Get() == nullptr)
        (void)CreateList(); // without memory: null, which callers check
    return m_Properties.Get();
}

ZefResult GSPropertyContainer::AddKey(const char* key, const char* text)
{
    // Null texts are refused here, whereas SetKey passes them on and SetValue stores them as
    // empty. Adding a key that is already present appends a second pair, which lookups do not see
    // while the first remains.
    if (key == nullptr || text == nullptr || List() == nullptr)
        return E_FAIL;
    return List()->AddPair(key, text) != nullptr ? S_OK : E_FAIL;
}

ZefResult GSPropertyContainer::AddIntKey(const char* key, int32_t number)
{
    return AddKey(key, std::to_string(number).c_str());
}

ZefResult GSPropertyContainer::SetKey(const char* key, const char* text)
{
    GSPropertyList* list = List();
    return list != nullptr ? list->SetValue(key, text) : E_FAIL;
}

ZefResult GSPropertyContainer::SetIntKey(const char* key, int32_t number)
{
    return SetKey(key, std::to_string(number).c_str());
}

ZefResult GSPropertyContainer::GetKey(const char* key, XString* text) const
{
    // Reads the field directly instead of through List(), since a const lookup must not create a
    // list; having no list counts as a missing key.
    const GSPropertyList* list = m_Properties.Get();
    return list != nullptr ? list->FindValue(key, text) : S_FALSE;
}

ZefResult GSPropertyContainer::GetIntKey(const char* key, int32_t* number) const
{
    XString text;
    const ZefResult found = GetKey(key, &text);
    long value = 0;
    // Text without leading digits, such as "abc", also gives 0 but with S_OK, so only the result
    // tells a missing key from such a value. "12abc" gives 12.
    if (found == S_OK) {
        // A peer's text: out-of-range numbers are clamped, never undefined.
        value = std::strtol(text.GetText(), nullptr, 10);
        // Matters where long has 64 bits: "4000000000" then parses in full and is cut to
        // 2147483647 before the cast. Where long has 32 bits, strtol already stops at that limit.
        if (value > INT32_MAX)
            value = INT32_MAX;
        if (value < INT32_MIN)
            value = INT32_MIN;
    }
    if (number != nullptr)
        *number = int32_t(value);
    return found == S_OK ? S_OK : S_FALSE;
}

ZefResult GSPropertyContainer::GetBoolKey(const char* key, bool* flag) const
{
    XString text;
    const ZefResult found = GetKey(key, &text);
    // The comparison is on text, not on number: "00", "false" and an empty value all count as
    // true.
    if (flag != nullptr)
        *flag = found != S_OK || std::strcmp(text.GetText(), "0") != 0;
    return found == S_OK ? S_OK : S_FALSE;
}

XContainer* GetListItem(const XContainer* list, uint32_t index)
{
    if (list == nullptr)
        return nullptr;
    const XField* first = list->GetContainerClass()->GetField(0);
    // The element kind must be checked before the cast below: GSSharedPropertiesIndex also starts
    // with an array, but of XString, and its elements must not be read as record pointers. Such a
    // record gives null.
    if (first == nullptr || !first->IsArray() ||
        static_cast<const MField*>(first)->GetElementKind() != MFieldElementKind::ContainerRef)
        return nullptr;
    uint32_t count = 0;
    auto items = static_cast<XContainer* const*>(first->GetConstPointer(list, &count));
    return index < count ? items[index] : nullptr;
}
