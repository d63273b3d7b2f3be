/*
 * Helpers for writing debug pages and for finding live objects. Markup goes out untouched, while
 * data goes through the stream's HTML escaping. An object named in a path is first reduced to a
 * bare number and then compared with the addresses in the instance lists, so a stale address is
 * not followed.
 */
#include "engine/kernel/debug/ZefPageWriting.h"

#include "engine/runtime/base/ZefHexDigit.h"
#include "engine/runtime/object/ZefInstanceTracking.h"

#include <cstring>
#include <mutex>

void ZefPageRaw(XTextStream& text, const char* markup)
{
    (void)text.Write(markup, uint32_t(std::strlen(markup))); // a page: a stream that fails cuts it short
}

void ZefPageRaw(XTextStream& text, const std::string& markup)
{
    (void)text.Write(markup.data(), uint32_t(markup.size()));
}

void ZefPageText(XTextStream& text, const char* value)
{
    // Escaping is forced on for this one value and the earlier mode put back, so data is escaped
    // even when the page has HTML mode off. A null value writes as empty text.
    const bool html = text.GetHtml();
    text.SetHtml(true);
    text << (value != nullptr ? value : "");
    text.SetHtml(html);
}

void ZefPageText(XTextStream& text, const std::string& value)
{
    ZefPageText(text, value.c_str());
}

void ZefPageClassLink(XTextStream& text, const ZefClass* cls)
{
    if (cls == nullptr) {
        ZefPageText(text, "<NULL>");
        return;
    }
    const std::string address = std::string("/") + cls->GetName() + "/index.html";
    ZefWriteHtmlLink(text, ZefHtmlLink{cls->GetName(), address.c_str(), nullptr});
}

std::vector<ZefClass*> ZefSnapshotClasses()
{
    std::vector<ZefClass*> classes;
    // The callback has no captures, so the vector travels through the user pointer. Working from
    // the copied list, callers take instance locks after the class walk has ended.
    ZefForEachClass([](ZefClass* cls, void* user) { static_cast<std::vector<ZefClass*>*>(user)->push_back(cls); },
                    &classes);
    return classes;
}

namespace {

// The address a text names, without touching memory there; 0 when the text has no such form.
uintptr_t NamedAddress(const char* text)
{
    if (text == nullptr)
        return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uintptr_t address = 0;
        int digits = 0;
        const char* p = text + 2;
        for (; ZefHexDigitValue(*p) >= 0; ++p, ++digits) {
            // Sixteen hex digits fill 64 bits, so a seventeenth refuses the text before the shift
            // can push out the top digit.
            if (digits == 16)
                return 0;
            address = (address << 4) | uintptr_t(ZefHexDigitValue(*p));
        }
        // The number must end the text or be followed by a dot: "0x1F.html" gives 31, while "0x"
        // and "0x1Fz" give 0.
        return digits > 0 && (*p == '\0' || *p == '.') ? address : 0;
    }
    if (text[0] == '{') {
        const char* close = std::strchr(text, '}');
        // The closing brace must be at index 33, which leaves exactly 32 characters between the
        // braces.
        if (close == nullptr || close - text != 33 || (close[1] != '\0' && close[1] != '.'))
            return 0;
        // Keeps the 34 characters with both braces and cuts off an ending such as ".html".
        const std::string id(text, size_t(close - text + 1));
        ZefObjectBase* object = nullptr;
        return ZefSucceeded(ZefTextToObject(id.c_str(), &object)) ? reinterpret_cast<uintptr_t>(object) : 0;
    }
    return 0;
}

} // namespace

void ZefForEachLiveInstance(const std::vector<ZefClass*>& classes, const ZefClass* held,
                            const std::function<void(ZefClass*, ZefObjectBase*)>& visit)
{
    for (ZefClass* cls : classes) {
        // The lock starts out unlocked and is taken only if the caller does not hold it already.
        // It is released before the next class is locked.
        std::unique_lock<ZefLock> lock(cls->InstanceLock(), std::defer_lock);
        if (cls != held)
            lock.lock();
        for (ZefObjectBase* o = cls->FirstInstance(); o != nullptr; o = o->NextInstance())
            visit(cls, o);
    }
}

bool ZefWithLiveInstance(const char* text, const std::function<void(ZefClass*, ZefObjectBase*)>& write)
{
    const uintptr_t address = NamedAddress(text);
    if (address == 0)
        return false;
    for (ZefClass* cls : ZefSnapshotClasses()) {
        // Stays locked while write runs, so the object cannot go away under it. A callback that
        // walks the instances again must therefore pass cls as the held class to
        // ZefForEachLiveInstance.
        std::lock_guard<ZefLock> lock(cls->InstanceLock());
        for (ZefObjectBase* o = cls->FirstInstance(); o != nullptr; o = o->NextInstance()) {
            if (reinterpret_cast<uintptr_t>(o) == address) {
                write(cls, o);
                // True means that the object was found and write was called; a failure inside
                // write does not show here.
                return true;
            }
        }
    }
    return false;
}
