/*
 * Writes a container as nested text blocks and recurses through its references. PrintContainer
 * wraps the target stream and hands over to Print; from there Print calls itself directly instead
 * of dispatching, so the handler is not entered again for what lies below. The indentation is
 * state of the action, shared by all levels, so IndentIn and IndentOut must stay paired around
 * each block.
 */
#include "engine/scene/actions/XPrintAction.h"

#include "engine/runtime/described/MField.h"
#include "engine/runtime/io/XTextStream.h"

#include <cinttypes>
#include <string>

ZEF_IMPLEMENT_CLASS(XPrintAction, XAction)

namespace {
const XActionMethodRow kPrintRows[] = {
    {&XContainer::kClassGuid, &XPrintAction::PrintContainer, kActionModeInherit, 0},
    {nullptr, nullptr, 0, 0},
};

bool IsContainerArray(const XField* field)
{
    return field->IsArray() && static_cast<const MField*>(field)->GetElementKind() == MFieldElementKind::ContainerRef;
}
} // namespace
ZEF_ACTION_METHODS(XPrintAction, kPrintRows)

ZefResult XPrintAction::SetTarget(XStream* output)
{
    m_target = output;
    return S_OK;
}

ZefResult XPrintAction::SetIndentStep(uint32_t step)
{
    if (step > kMaxIndentStep)
        return E_INVALIDARG;
    m_indentStep = step;
    return S_OK;
}

ZefResult XPrintAction::SetMaxElements(uint32_t count)
{
    m_maxElements = count;
    return S_OK;
}

ZefResult XPrintAction::PreApply(XContainer*)
{
    m_indentWidth = 0;
    m_indent = "";
    return S_OK;
}

ZefResult XPrintAction::PostApply(XContainer*)
{
    return S_OK;
}

void XPrintAction::IndentIn()
{
    m_indentWidth += m_indentStep;
    m_indent = std::string(m_indentWidth, ' ').c_str();
}

void XPrintAction::IndentOut()
{
    // Stops at zero, since the width is unsigned and the step can be changed in between: width 2
    // less step 4 would wrap round.
    m_indentWidth = m_indentWidth >= m_indentStep ? m_indentWidth - m_indentStep : 0;
    m_indent = std::string(m_indentWidth, ' ').c_str();
}

ZefResult XPrintAction::PrintContainer(XAction* action, XContainer* container)
{
    auto* print = static_cast<XPrintAction*>(action);
    if (container == nullptr || print->m_target.Get() == nullptr)
        return S_OK;
    XTextStream text(print->m_target.Get());
    return print->Print(container, text);
}

ZefResult XPrintAction::Print(XContainer* container, XTextStream& text)
{
    if (container == nullptr)
        return S_OK;
    // This bounds the recursion. No record of printed containers is kept, so a cycle of references
    // ends here with the failure.
    if (!EnterLevel())
        return E_FAIL;
    ZefResult result = S_OK;
    XContainerClass* cls = container->GetContainerClass();
    text << m_indent.GetText() << (cls != nullptr ? cls->GetName() : "?");
    // A listing for people: a stream that fails cuts it short.
    (void)text.Printf(" @ 0x%016" PRIxPTR " {\r\n", reinterpret_cast<uintptr_t>(container));
    IndentIn();
    // A container without a class prints as "?" with an empty block, as a count of 0 keeps cls
    // from being used.
    const uint32_t fieldCount = cls != nullptr ? cls->GetAllFieldCount() : 0;
    for (uint32_t i = 0; i < fieldCount && ZefSucceeded(result); ++i) {
        const XField* field = cls->GetField(i);
        if (field == nullptr)
            continue;
        if (field->IsArray()) {
            uint32_t count = 0;
            const void* elements = field->GetConstPointer(container, &count);
            text << m_indent.GetText() << field->GetName();
            (void)text.Printf(" (count = %u) [\r\n", count);
            IndentIn();
            if (IsContainerArray(field)) {
                // Null elements are part of the count but print nothing, and the MaxElements limit
                // does not apply here.
                auto* const* references = static_cast<XContainer* const*>(elements);
                for (uint32_t e = 0; e < count && ZefSucceeded(result); ++e)
                    result = Print(references[e], text);
            } else {
                text << m_indent.GetText();
                (void)MField::PrintElements(container, static_cast<const MField*>(field), &text, m_maxElements,
                                            m_indent.GetText());
                text << "\r\n";
            }
            IndentOut();
            text << m_indent.GetText() << "]\r\n";
        } else {
            text << m_indent.GetText() << field->GetName() << " = ";
            (void)field->ToText(&text, container);
            text << "\r\n";
            if (field->GetKind() == XFieldKind::ContainerRef) {
                auto* const* slot = static_cast<XContainer* const*>(field->GetConstPointer(container));
                // With step 2 and a root at column 0, the root's fields stand at 2, this block at
                // 4 and its fields at 6.
                IndentIn();
                result = Print(slot != nullptr ? *slot : nullptr, text);
                IndentOut();
            }
        }
    }
    // Reached after a failure too, so the bracket is closed and indentation and level are restored
    // before the status goes up.
    IndentOut();
    text << m_indent.GetText() << "}\r\n";
    LeaveLevel();
    return result;
}
