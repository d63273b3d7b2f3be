// The debug page of an action class: its id and the method bindings of its dispatch table, one
// row per container class id with the binding kind and the handler's symbol.
#include "engine/kernel/debug/XRootPublisher.h"
#include "engine/kernel/debug/ZefPageWriting.h"
#include "engine/kernel/debug/ZefStackTrace.h"
#include "engine/runtime/described/XContainerClass.h"
#include "engine/scene/actions/XActionClass.h"

#include <string>

namespace {

void WriteDispatchTable(XTextStream& text, ZefClass* cls)
{
    auto* action = static_cast<XActionClass*>(cls);
    ZefPageRaw(text, "Action Id = " + std::to_string(action->GetActionIndex() & 0x3FF) + "\r\n");
    ZefPageRaw(text, "<TABLE border=1>\n<CAPTION>Dispatch Table Method Bindings</CAPTION>\n<COLGROUP align=center>\n"
                     "<COLGROUP align=left>\n<COLGROUP align=left>\n<COLGROUP align=left>\n<THEAD valign=top>\n"
                     "<TR><TH>#<TH>Container<TH>Binding<TH>Handler<TBODY>");
    // The binding view is rebuilt on the main thread; this page reads a copy.
    const std::vector<XActionClass::Binding> bindings = action->GetBindingView();
    for (uint32_t i = 0; i < bindings.size(); ++i) {
        ZefPageRaw(text, "<TR><TD>" + std::to_string(i) + "<TD>");
        const XContainerClass* container = XContainerClass::GetClassById(i);
        ZefPageText(text, container != nullptr ? container->GetName() : "");
        ZefPageRaw(text, "<TD>");
        ZefPageText(text, ZefActionBindingName(bindings[i].Kind));
        ZefPageRaw(text, "<TD>");
        // A page: an address that cannot be named shows blank.
        (void)ZefWriteCodeAddress(text, reinterpret_cast<const void*>(bindings[i].Handler));
    }
    ZefPageRaw(text, "</TABLE>\n");
}

struct ActionPagesRegistration
{
    ActionPagesRegistration() { ZefSetClassPageWriter(kZefKindAction, &WriteDispatchTable); }
} sActionPagesRegistration;

} // namespace
