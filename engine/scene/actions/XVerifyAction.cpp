/*
 * Walks a scene and reports structural mistakes as text lines on a target stream. Handlers for
 * interior nodes, shaders and shapes count what they find in the action's error and warning
 * counters and pass the wording to Report. Findings do not turn into a failed status: these
 * handlers answer S_OK, so one walk can gather many of them. The counters start again with each
 * walk and have to be read before the next one.
 */
#include "engine/scene/actions/XVerifyAction.h"

#include "engine/runtime/io/XStream.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/graph/XBone.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XPlatformSelector.h"
#include "engine/scene/graph/XSkin.h"
#include "engine/scene/graph/XSkinShape.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XVerifyAction, XAction)

namespace {
// Groups, bin groups and cores walk as the root action does; a shader's texture stages are
// not visited.
const XActionMethodRow kVerifyRows[] = {
    {&XInteriorNode::kClassGuid, &XVerifyAction::VerifyInterior, kActionModeExact, 0},
    {&XBone::kClassGuid, &XVerifyAction::VerifyInterior, kActionModeExact, 0},
    {&XSkin::kClassGuid, &XVerifyAction::VerifyInterior, kActionModeExact, 0},
    {&XPlatformSelector::kClassGuid, &XVerifyAction::VerifyInterior, kActionModeExact, 0},
    {&XGroup::kClassGuid, &XAction::ApplyToGroup, kActionModeExact, 0},
    {&XSimpleShader::kClassGuid, &XVerifyAction::VerifyShader, kActionModeExact, 0},
    {&XShape::kClassGuid, &XVerifyAction::VerifyShape, kActionModeExact, 0},
    {&XSkinShape::kClassGuid, &XVerifyAction::VerifySkinShape, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// The object must not be null; the duplicate checks skip null elements before they ask for a name.
const char* ClassName(XContainer* object)
{
    return object->GetClass()->GetName();
}
} // namespace
ZEF_ACTION_METHODS(XVerifyAction, kVerifyRows)

XVerifyAction::~XVerifyAction()
{
    if (m_target != nullptr)
        m_target->Release();
}

// AddRef comes before Release so that setting the current stream again cannot destroy it. The
// action holds its reference until another stream is set or it is destroyed itself.
ZefResult XVerifyAction::SetTarget(XStream* stream)
{
    if (stream != nullptr)
        stream->AddRef();
    XStream* old = m_target;
    m_target = stream;
    if (old != nullptr)
        old->Release();
    return S_OK;
}

ZefResult XVerifyAction::PreApply(XContainer*)
{
    m_errors = 0;
    m_warnings = 0;
    return S_OK;
}

// Without a target nothing is written, yet callers raise the counters before they come here, so
// the counts are right even for a silent walk.
void XVerifyAction::Report(const char* format, ...)
{
    if (m_target == nullptr)
        return;
    char line[kLineSize];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a long line to the buffer and answers the length the full text would have
    // had. That number can exceed the buffer, so it serves only to detect failure, and the bytes
    // to write are measured with strlen.
    int length = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (length < 0)
        return;
    uint32_t written = 0;
    // A report for people: a stream that fails cuts it short.
    (void)m_target->Write(line, uint32_t(std::strlen(line)), &written);
}

// Compares each pair once and skips null elements. The elements are read as plain object pointers,
// so the slot must be an array of object references. One object at indices 0, 1 and 2 counts as
// three errors: (0, 1), (0, 2) and (1, 2).
void XVerifyAction::CheckDuplicateReferences(XContainer* owner, const char* fieldName, const MFieldSlot& array)
{
    const uint32_t count = array.GetCount();
    XContainer* const* elements = reinterpret_cast<XContainer* const*>(array.GetBlock()->Elements());
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t j = i + 1; j < count; ++j) {
            if (elements[i] == nullptr || elements[i] != elements[j])
                continue;
            ++m_errors;
            Report("ERROR: Duplicate reference at field '%s' of %s container @ %p  ([%u] == [%u]) \n", fieldName,
                   ClassName(owner), static_cast<void*>(owner), i, j);
            Report("       (Referenced object: %s container @ %p)\n", ClassName(elements[i]),
                   static_cast<void*>(elements[i]));
        }
}

// Finds pairs where one object's class equals the other's or derives from it. Two classes that
// merely share a base are accepted. The same object listed twice matches here as well.
void XVerifyAction::CheckDuplicateKinds(XContainer* owner, const char* fieldName, const MFieldSlot& array)
{
    const uint32_t count = array.GetCount();
    XContainer* const* elements = reinterpret_cast<XContainer* const*>(array.GetBlock()->Elements());
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t j = i + 1; j < count; ++j) {
            XContainer* first = elements[i];
            XContainer* second = elements[j];
            if (first == nullptr || second == nullptr)
                continue;
            const char* kind = nullptr;
            // Equal classes are tested first so that they are reported as "same"; the derived test
            // then runs in both directions, since either element may be the more special one.
            if (first->GetClass() == second->GetClass())
                kind = "same";
            else if (first->GetClass()->IsDerivedFrom(second->GetClass()) ||
                     second->GetClass()->IsDerivedFrom(first->GetClass()))
                kind = "derived";
            if (kind == nullptr)
                continue;
            ++m_errors;
            Report("ERROR: Duplicate instances of %s type at field '%s' of %s container @ %p  ([%u] == [%u]) \n", kind,
                   fieldName, ClassName(owner), static_cast<void*>(owner), i, j);
            Report("       (Referenced Object1: %s container @ %p)\n", ClassName(first), static_cast<void*>(first));
            Report("       (Referenced Object2: %s container @ %p)\n", ClassName(second), static_cast<void*>(second));
        }
}

// Serves several node classes through one cast, so a class given this handler must derive from
// XInteriorNode.
ZefResult XVerifyAction::VerifyInterior(XAction* action, XContainer* node)
{
    auto* interior = static_cast<XInteriorNode*>(node);
    static_cast<XVerifyAction*>(action)->CheckDuplicateReferences(node, "Children", interior->m_Children);
    // The check goes on through every child.
    (void)XAction::TraverseChildren(action, node);
    return S_OK;
}

// Both checks run over the same list, so a single attribute listed twice gives two errors, one for
// the reference and one for the kind. Nothing is dispatched from here, which ends the walk at the
// shader.
ZefResult XVerifyAction::VerifyShader(XAction* action, XContainer* container)
{
    auto* verify = static_cast<XVerifyAction*>(action);
    auto* shader = static_cast<XSimpleShader*>(container);
    verify->CheckDuplicateReferences(shader, "Attributes", shader->m_Attributes);
    verify->CheckDuplicateKinds(shader, "Attributes", shader->m_Attributes);
    return S_OK;
}

// A missing part is a warning and not an error. The two tests are independent, so a shape with
// neither geometry nor shader adds two warnings.
ZefResult XVerifyAction::VerifyShape(XAction* action, XContainer* container)
{
    auto* verify = static_cast<XVerifyAction*>(action);
    auto* shape = static_cast<XShape*>(container);
    if (shape->m_Geometry == nullptr) {
        ++verify->m_warnings;
        verify->Report("Warning: No geometry attached to shape '%s' @ %p\n", shape->m_Name.GetText(),
                       static_cast<void*>(shape));
    }
    if (shape->m_Shader == nullptr) {
        ++verify->m_warnings;
        verify->Report("Warning: No shader attached to shape '%s' @ %p\n", shape->m_Name.GetText(),
                       static_cast<void*>(shape));
    }
    // A part's status does not end the walk here.
    (void)action->Dispatch(shape->m_Shader);
    (void)action->Dispatch(shape->m_Geometry);
    return S_OK;
}

// Adds the bone check and then calls VerifyShape directly, so the shader and geometry are checked
// and walked as for a plain shape. A skin shape with no bones, geometry or shader adds three
// warnings.
ZefResult XVerifyAction::VerifySkinShape(XAction* action, XContainer* container)
{
    auto* verify = static_cast<XVerifyAction*>(action);
    auto* shape = static_cast<XSkinShape*>(container);
    if (shape->m_Bones.GetCount() == 0) {
        ++verify->m_warnings;
        verify->Report("Warning: no bones in XSkinShape node @ %p\n", static_cast<void*>(shape));
    }
    return VerifyShape(action, container);
}
