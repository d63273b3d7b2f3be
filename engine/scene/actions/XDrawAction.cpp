/*
 * Carries the drawing state of a scene walk and passes it to the render context. Row methods react
 * to the visited containers: matrix entries update the model-view matrix or the context's
 * projection, fonts become current, and shapes forward to their shader and geometry. Default
 * attributes are kept as owning pointers with a parallel list of raw pointers for the state
 * manager. Apply, PreApply and PostApply return E_NOTIMPL here, so this class does not start a
 * walk by itself.
 */
#include "engine/scene/actions/XDrawAction.h"

#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/display/XMatrixEntry.h"
#include "engine/scene/display/XProjectionMatrixEntry.h"
#include "engine/scene/graph/XShape.h"

ZEF_IMPLEMENT_CLASS(XDrawAction, XAction)

namespace {
const XActionMethodRow kDrawRows[] = {
    {&XMatrixEntry::kClassGuid, &XDrawAction::DrawMatrixEntry, kActionModeExact, 0},
    {&XProjectionMatrixEntry::kClassGuid, &XDrawAction::DrawProjectionEntry, kActionModeExact, 0},
    {&XShape::kClassGuid, &XDrawAction::DrawShape, kActionModeExact, 0},
    {&XTexFont::kClassGuid, &XDrawAction::DrawTexFont, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace

ZEF_ACTION_METHODS(XDrawAction, kDrawRows)

XDrawAction::XDrawAction() = default;
XDrawAction::~XDrawAction() = default;

ZefResult XDrawAction::Apply(XContainer*)
{
    return E_NOTIMPL;
}

ZefResult XDrawAction::PreApply(XContainer*)
{
    return E_NOTIMPL;
}

ZefResult XDrawAction::PostApply(XContainer*)
{
    return E_NOTIMPL;
}

// The old context is dropped before the argument is checked, so a failed call leaves no context
// and DrawProjectionEntry then returns E_FAIL.
ZefResult XDrawAction::SetContext(XUnknown* context)
{
    m_context.Reset();
    if (context == nullptr)
        return E_INVALIDARG;
    ZefPtr<XRenderContext> typed = ZefQuery<XRenderContext>(context);
    if (!typed)
        return E_INVALIDARG;
    m_context = typed;
    return S_OK;
}

XRenderContext* XDrawAction::GetContext()
{
    return m_context.Get();
}

ZefResult XDrawAction::Reserved1()
{
    return E_NOTIMPL;
}

const XMatrix4& XDrawAction::GetModelViewMatrix()
{
    return m_modelView;
}

void XDrawAction::SetModelViewMatrix(const XMatrix4& matrix)
{
    m_modelView = matrix;
    // Raised even when the new matrix equals the old one, as no comparison is made.
    m_matrixChanged = 1;
}

void XDrawAction::SetCurrentFont(XTexFont* font)
{
    m_currentFont = font;
}

XTexFont* XDrawAction::GetCurrentFont()
{
    return m_currentFont;
}

ZefResult XDrawAction::Reserved2()
{
    return E_NOTIMPL;
}

// Keeps one default per attribute slot. With slots 3 and 5 filled, a new attribute for 5 takes
// over that position, while one for 7 is appended.
ZefResult XDrawAction::AddDefaultAttribute(XAttribute* attribute)
{
    if (attribute == nullptr)
        return E_INVALIDARG;
    const uint32_t slot = ZefAttributeSlotOf(attribute);
    bool replaced = false;
    for (auto& entry : m_defaultAttributes) {
        if (ZefAttributeSlotOf(entry.Get()) == slot) {
            entry = attribute;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_defaultAttributes.emplace_back(attribute);
    // Rebuilt in the same order, so index i means the same attribute in both lists;
    // RemoveDefaultAttribute relies on this.
    m_defaultView.clear();
    for (auto& entry : m_defaultAttributes)
        m_defaultView.push_back(entry.Get());
    if (m_stateManager)
        m_stateManager->SetDefaults(m_defaultView.data(), uint32_t(m_defaultView.size()));
    return S_OK;
}

// Matches the exact class, not the slot or a base class, and removes the first match. E_FAIL means
// that none was found.
ZefResult XDrawAction::RemoveDefaultAttribute(const XContainerClass& cls)
{
    for (size_t i = 0; i < m_defaultAttributes.size(); ++i) {
        if (m_defaultAttributes[i]->GetClass() == &cls) {
            m_defaultAttributes.erase(m_defaultAttributes.begin() + long(i));
            m_defaultView.erase(m_defaultView.begin() + long(i));
            return S_OK;
        }
    }
    return E_FAIL;
}

// The array belongs to the action, and adding or removing a default can invalidate the pointer.
XAttribute* const* XDrawAction::GetDefaultAttributes(uint32_t* count)
{
    if (count != nullptr)
        *count = uint32_t(m_defaultView.size());
    return m_defaultView.data();
}

// Reports the state manager's own list, or null with a count of 0 when there is no manager.
XAttribute* const* XDrawAction::GetStateDefaults(uint32_t* count)
{
    if (!m_stateManager) {
        if (count != nullptr)
            *count = 0;
        return nullptr;
    }
    return m_stateManager->GetDefaults(count);
}

void XDrawAction::SetTime(float seconds)
{
    m_time = seconds;
}

float XDrawAction::GetTime()
{
    return m_time;
}

ZefResult XDrawAction::DrawMatrixEntry(XAction* action, XContainer* entry)
{
    static_cast<XDrawAction*>(action)->SetModelViewMatrix(static_cast<XMatrixEntry*>(entry)->m_Matrix);
    return S_OK;
}

ZefResult XDrawAction::DrawProjectionEntry(XAction* action, XContainer* entry)
{
    auto* self = static_cast<XDrawAction*>(action);
    if (!self->m_context)
        return E_FAIL;
    return self->m_context->SetProjectionMatrix(static_cast<XProjectionMatrixEntry*>(entry)->m_Matrix.m);
}

// The shader goes first so that its state is in place when the geometry is drawn. If both are
// present, the geometry's status is returned; a shape with neither gives S_OK.
ZefResult XDrawAction::DrawShape(XAction* action, XContainer* container)
{
    auto* shape = static_cast<XShape*>(container);
    ZefResult result = S_OK;
    if (shape->m_Shader != nullptr)
        result = action->Dispatch(shape->m_Shader);
    if (shape->m_Geometry != nullptr)
        result = action->Dispatch(shape->m_Geometry);
    return result;
}

// The font is made current first, so whatever handles its parent class can already find it.
ZefResult XDrawAction::DrawTexFont(XAction* action, XContainer* font)
{
    static_cast<XDrawAction*>(action)->SetCurrentFont(static_cast<XTexFont*>(font));
    return XActionApplyAsParent(action, font);
}

ZefResult XActionApplyAsParent(XAction* action, XContainer* container)
{
    const ZefClass* cls = container->GetClass();
    const ZefClass* parent = cls != nullptr ? cls->GetParent() : nullptr;
    // The walk up ends here with S_OK. The kind test must come before the cast below, which treats
    // the parent as a container class.
    if (parent == nullptr || parent->GetKind() == kZefKindGeneric)
        return S_OK;
    return action->DispatchAs(*static_cast<const XContainerClass*>(parent), container);
}
