#pragma once
// Helpers shared by the debug pages: markup written as it stands, text escaped, and the lookup
// of an instance named in a path under its class's instance lock.
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/object/ZefClass.h"

#include <functional>
#include <string>
#include <vector>

// Markup from code, written as it stands.
void ZefPageRaw(XTextStream& text, const char* markup);
void ZefPageRaw(XTextStream& text, const std::string& markup);
// Text from data, HTML-escaped.
void ZefPageText(XTextStream& text, const char* value);
void ZefPageText(XTextStream& text, const std::string& value);
// <A href="/Class/index.html">Class</A>
void ZefPageClassLink(XTextStream& text, const ZefClass* cls);

// Every class of the live class table (initialised, registered and pending), copied under the
// class-list lock, so pages never take that lock while they hold an instance lock.
std::vector<ZefClass*> ZefSnapshotClasses();

// Parses "0x" and hexadecimal digits or "{" 32 hexadecimal digits "}" (then the end of text or
// a "."), and finds the live instance it names. Calls write(class, object) while holding the
// class's instance lock and answers true; false (write not called) for any other text or an
// object that is not alive. The object is never touched before it is found in a live list.
bool ZefWithLiveInstance(const char* text, const std::function<void(ZefClass*, ZefObjectBase*)>& write);
// The same with the lock of the class already held by the caller; classes other than held are
// locked one at a time.
void ZefForEachLiveInstance(const std::vector<ZefClass*>& classes, const ZefClass* held,
                            const std::function<void(ZefClass*, ZefObjectBase*)>& visit);
