/*
 * Writes the graph below a container to the target stream as a Graphviz DOT digraph. PreApply
 * opens the digraph and PostApply closes it; in between, handlers write their statements and go on
 * through Visit, which dispatches the next container to its handler. The top of m_parentStack is
 * the id new edges start from, and m_written holds the containers already drawn, so a shared one
 * gets another edge but no second box. Handlers push their id before visiting parts and pop it
 * afterwards. Cores differ: they take their parent from the current group.
 */
#include "engine/scene/actions/XRodUvozoAction.h"

#include "engine/runtime/described/MField.h"
#include "engine/runtime/object/ZefInstanceTracking.h"
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/refs/XExternalReference.h"
#include "engine/scene/data/shaders/XEnvironmentMapShader.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/data/vertex/XMultiTexCoordSet.h"
#include "engine/scene/display/XDisplayList.h"
#include "engine/scene/graph/XCore.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XPlatformSelector.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkin.h"

#include <cinttypes>
#include <cstdio>

ZEF_IMPLEMENT_CLASS(XRodUvozoAction, XAction)

namespace {

const XActionMethodRow kRodUvozoRows[] = {
    {&XContainer::kClassGuid, &XRodUvozoAction::DrawContainer, kActionModeInherit, 0},
    {&XNode::kClassGuid, &XRodUvozoAction::DrawLeafNode, kActionModeInherit, 0},
    {&XShape::kClassGuid, &XRodUvozoAction::DrawShape, kActionModeInherit, 0},
    {&XInteriorNode::kClassGuid, &XRodUvozoAction::DrawInteriorNode, kActionModeInherit, 0},
    {&XGroup::kClassGuid, &XRodUvozoAction::DrawGroup, kActionModeInherit, 0},
    {&XCore::kClassGuid, &XRodUvozoAction::DrawCore, kActionModeInherit, 0},
    {&XMultiTexCoordSet::kClassGuid, &XRodUvozoAction::DrawMultiTexCoordSet, kActionModeInherit, 0},
    {&XSkin::kClassGuid, &XRodUvozoAction::DrawContainer, kActionModeInherit, 0},
    {nullptr, nullptr, 0, 0},
};

// Opens the attribute list and ends in a comma, because DrawContainer appends label= and closes
// the bracket; a Box in a rule must keep the same form.
const char* const kDefaultBox = " [shape=box,fontsize=10,height=.3,width=.5,";

// What the generic container rule does for a class: the fields it follows (by name), and the
// box text and label when they differ from the defaults.
struct ContainerRule
{
    const ZefClass* Class;
    // Unused entries are null and end the list; a rule with all five filled, like XGeoSet's, is
    // bounded by the array itself.
    const char* Fields[5];
    const char* Box;         // null: the default box
    const char* LabelPrefix; // non-null: the label is this, "\n" and the named text field
    const char* LabelField;
};

// The nearest match wins: a class derived from XSimpleShader without a row of its own follows that
// row's fields, so a new row here also changes the classes below it that have no nearer one.
const ContainerRule kContainerRules[] = {
    {&XGeoSet::sClass, {"CoordSet", "NormalSet", "ColorSet", "TexCoordSet", "WeightSet"}, nullptr, nullptr, nullptr},
    {&XSkin::sClass, {"Skeleton", "Children"}, nullptr, nullptr, nullptr},
    {&XAttribute::sClass, {}, " [shape=polygon,sides=5,fontsize=10,height=.3,width=.5,", nullptr, nullptr},
    {&XTextureMap::sClass, {"Texture"}, nullptr, nullptr, nullptr},
    {&XExternalReference::sClass, {"ResolvedTarget"}, nullptr, "XExternalReference", "ResourceName"},
    {&XImage::sClass, {}, nullptr, "XImage", "Name"},
    {&XSimpleShader::sClass, {"Attributes", "TextureStages"}, nullptr, nullptr, nullptr},
    {&XMultiTexShader::sClass, {"Layer1", "Layer2"}, nullptr, nullptr, nullptr},
    {&XEnvironmentMapShader::sClass, {"Attributes", "BaseTexture", "ReflectionTexture"}, nullptr, nullptr, nullptr},
    {&XDisplayList::sClass, {"Children"}, nullptr, nullptr, nullptr},
};

// The rule of the class or its nearest ancestor that has one.
const ContainerRule* RuleFor(const ZefClass* cls)
{
    // A root class is its own parent.
    for (const ZefClass* previous = nullptr; cls != nullptr && cls != previous; previous = cls, cls = cls->GetParent())
        for (const ContainerRule& rule : kContainerRules)
            if (rule.Class == cls)
                return &rule;
    return nullptr;
}

// The address makes the id unique among live objects, and the underscore makes it a valid unquoted
// DOT id, since one that mixes digits and letters cannot start with a digit. An object at 0x1000
// becomes _0000000000001000.
std::string Identifier(const void* object)
{
    char text[32];
    snprintf(text, sizeof text, "_%016" PRIxPTR, reinterpret_cast<uintptr_t>(object));
    return text;
}

std::string AddressText(const void* object)
{
    char text[32];
    snprintf(text, sizeof text, "0x%016" PRIxPTR, reinterpret_cast<uintptr_t>(object));
    return text;
}

const char* PlatformText(uint32_t platform)
{
    // The index is a bit set: 5 is 1 + 4 and names the platforms of entries 1 and 4 together.
    // Values from 8 up get the fallback text.
    static const char* const kNames[] = {"Not rendered", "PC Only",    "PS2 Only",    "PC or PS2",
                                         "Xbox Only",    "PC or Xbox", "PS2 or Xbox", "All Platforms"};
    return platform < sizeof kNames / sizeof kNames[0] ? kNames[platform] : "Unknown Platform";
}

std::string NodeLabel(XNode* node)
{
    std::string label = node->m_Name.GetText();
    if (label.empty()) {
        if (node->GetClass()->IsDerivedFrom(&XPlatformSelector::sClass))
            label = PlatformText(static_cast<XPlatformSelector*>(node)->m_Platform);
        else
            label = AddressText(node);
    }
    // Cut before quoting, so that an escape made by DotString is not split; a label of exactly
    // kMaxLabel characters stays whole.
    if (label.size() > XRodUvozoAction::kMaxLabel)
        label = label.substr(0, XRodUvozoAction::kLabelKeep) + "...";
    return XRodUvozoAction::DotString(label.c_str());
}

// ",URL=..." with the instance page, and the marks of shared and animated objects.
std::string LinkAttributes(XContainer* object)
{
    std::string page = "/";
    page += object->GetClass()->GetName();
    page += "/";
    page += ZefObjectToText(object).GetText();
    page += ".html";
    // The result starts with a comma, so callers must put it after another attribute, here label.
    std::string attributes = ",URL=" + XRodUvozoAction::DotString(page.c_str());
    if (object->GetInternalFlags() & 0x01)
        attributes += ",color=blue";
    if (object->GetInternalFlags() & 0x08)
        attributes += ",style=dashed";
    return attributes;
}

bool IsContainer(XContainer* object)
{
    return object != nullptr && object->GetClass() != nullptr && object->GetClass()->IsDerivedFrom(&XContainer::sClass);
}

} // namespace
ZEF_ACTION_METHODS(XRodUvozoAction, kRodUvozoRows)

std::string XRodUvozoAction::DotString(const char* text)
{
    std::string quoted = "\"";
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // A backslash in a name is doubled and so shows as itself instead of starting a DOT
        // escape; a"b comes out as "a\"b".
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            // Works byte by byte: a two-byte UTF-8 letter becomes two question marks.
            quoted += '?';
        } else {
            quoted += char(c);
        }
    }
    return quoted + "\"";
}

ZefResult XRodUvozoAction::SetTarget(XStream* output)
{
    m_target = output;
    return S_OK;
}

void XRodUvozoAction::Line(const std::string& text)
{
    if (m_target.Get() == nullptr)
        return;
    const std::string line = text + "\r\n";
    uint32_t written = 0;
    // A picture for people: a stream that fails cuts it short.
    (void)m_target->Write(line.data(), uint32_t(line.size()), &written);
}

ZefResult XRodUvozoAction::PreApply(XContainer*)
{
    // Entries left in m_written would make containers look drawn already and suppress their boxes.
    m_parentStack.clear();
    m_written.clear();
    // In a strict digraph repeated edges between the same two nodes are merged, so a part
    // referenced twice by one parent shows a single line.
    Line("strict digraph G {");
    Line("    rankdir=LR;");
    return S_OK;
}

ZefResult XRodUvozoAction::PostApply(XContainer*)
{
    Line("}");
    m_parentStack.clear();
    m_written.clear();
    return S_OK;
}

std::string XRodUvozoAction::EdgePrefix() const
{
    return m_parentStack.empty() ? std::string() : m_parentStack.back() + " -> ";
}

bool XRodUvozoAction::FirstVisit(XContainer* container, const std::string& id)
{
    // The edge is written on each visit, and the container is recorded before the caller descends,
    // so a cycle ends with an edge back to the box already drawn. At the root the prefix is empty
    // and the bare id is written.
    Line("    " + EdgePrefix() + id + ";");
    return m_written.insert(container).second;
}

ZefResult XRodUvozoAction::Visit(XContainer* container)
{
    if (container == nullptr)
        return S_OK;
    if (!EnterLevel())
        return E_FAIL;
    const ZefResult result = Dispatch(container);
    LeaveLevel();
    return result;
}

ZefResult XRodUvozoAction::VisitChildren(XContainer* container, const std::string& id)
{
    // The container must be an XInteriorNode. The first failed child ends the loop, yet the id is
    // popped all the same, which keeps the stack balanced.
    auto* node = static_cast<XInteriorNode*>(container);
    m_parentStack.push_back(id);
    ZefResult result = S_OK;
    for (uint32_t i = 0; i < node->GetChildCount() && !ZefFailed(result); ++i)
        result = Visit(node->GetChild(i));
    m_parentStack.pop_back();
    return result;
}

ZefResult XRodUvozoAction::DrawLeafNode(XAction* action, XContainer* container)
{
    auto* draw = static_cast<XRodUvozoAction*>(action);
    const std::string id = Identifier(container);
    if (!draw->FirstVisit(container, id))
        return S_OK;
    draw->Line("    " + id + " [shape=box,label=" + NodeLabel(static_cast<XNode*>(container)) +
               LinkAttributes(container) + "];");
    return S_OK;
}

ZefResult XRodUvozoAction::DrawShape(XAction* action, XContainer* container)
{
    auto* draw = static_cast<XRodUvozoAction*>(action);
    const std::string id = Identifier(container);
    if (!draw->FirstVisit(container, id))
        return S_OK;
    auto* shape = static_cast<XShape*>(container);
    draw->Line("    " + id + " [shape=box,label=" + NodeLabel(shape) + LinkAttributes(container) + "];");
    draw->m_parentStack.push_back(id);
    // A part's status does not end the walk here.
    if (IsContainer(shape->m_Shader))
        (void)draw->Visit(shape->m_Shader);
    if (IsContainer(shape->m_Geometry))
        (void)draw->Visit(shape->m_Geometry);
    draw->m_parentStack.pop_back();
    return S_OK;
}

ZefResult XRodUvozoAction::DrawInteriorNode(XAction* action, XContainer* container)
{
    auto* draw = static_cast<XRodUvozoAction*>(action);
    const std::string id = Identifier(container);
    if (!draw->FirstVisit(container, id))
        return S_OK;
    draw->Line(id + ";");
    // No shape is given, so DOT draws its default ellipse, which sets these nodes apart from the
    // boxes of leaves and shapes.
    draw->Line("    " + id + " [label=" + NodeLabel(static_cast<XNode*>(container)) + LinkAttributes(container) + "];");
    return draw->VisitChildren(container, id);
}

ZefResult XRodUvozoAction::DrawGroup(XAction* action, XContainer* container)
{
    auto* draw = static_cast<XRodUvozoAction*>(action);
    const std::string id = Identifier(container);
    if (!draw->FirstVisit(container, id))
        return S_OK;
    draw->Line(id + ";");
    draw->Line("    " + id + " [label=" + NodeLabel(static_cast<XNode*>(container)) + LinkAttributes(container) + "];");
    (void)draw->VisitChildren(container, id);
    auto* group = static_cast<XGroup*>(container);
    // The core is visited with this group as the current one, because DrawCore takes the start of
    // its edge from there and not from the stack. The previous group is put back for the caller.
    // Unlike in DrawInteriorNode, a failure among the children is not passed on.
    XGroup* previous = draw->GetCurrentGroup();
    draw->SetCurrentGroup(group);
    if (IsContainer(group->GetCore()))
        (void)draw->Visit(group->GetCore());
    draw->SetCurrentGroup(previous);
    return S_OK;
}

ZefResult XRodUvozoAction::DrawCore(XAction* action, XContainer* container)
{
    auto* draw = static_cast<XRodUvozoAction*>(action);
    const std::string group = Identifier(draw->GetCurrentGroup());
    const std::string core = Identifier(container);
    // Written without asking FirstVisit, so a core used by two groups gets an edge from each. The
    // equal rank puts it in line with its group, and the weight keeps the edge short.
    draw->Line("    { rank=same; " + group + "; " + core + "; }");
    draw->Line("    " + group + " -> " + core + "[weight = 5];");
    draw->Line("    " + core + " [shape=box, height=.25, width=.5, fontsize=8, label=" +
               DotString(container->GetClass()->GetName()) + LinkAttributes(container) + "];");
    return S_OK;
}

ZefResult XRodUvozoAction::DrawMultiTexCoordSet(XAction* action, XContainer* container)
{
    auto* draw = static_cast<XRodUvozoAction*>(action);
    const std::string id = Identifier(container);
    if (!draw->FirstVisit(container, id))
        return S_OK;
    draw->Line(id + ";");
    draw->Line("    " + id + " [label=\"XMultiTexCoordSet\"" + LinkAttributes(container) + "];");
    auto* set = static_cast<XMultiTexCoordSet*>(container);
    draw->m_parentStack.push_back(id);
    ZefResult last = S_OK;
    for (uint32_t i = 0; i < set->m_TexCoordSets.GetCount(); ++i) {
        XContainer* element = set->m_TexCoordSets[i];
        if (!IsContainer(element))
            continue;
        // A failed element does not stop the others; the last failure is kept, so a failure
        // followed by a success still returns the failure.
        const ZefResult result = draw->Visit(element);
        if (ZefFailed(result))
            last = result;
    }
    draw->m_parentStack.pop_back();
    return last;
}

ZefResult XRodUvozoAction::DrawContainer(XAction* action, XContainer* container)
{
    auto* draw = static_cast<XRodUvozoAction*>(action);
    const std::string id = Identifier(container);
    if (!draw->FirstVisit(container, id))
        return S_OK;
    XContainerClass* cls = container->GetContainerClass();
    const ContainerRule* rule = RuleFor(cls);
    std::string label = cls->GetName();
    if (rule != nullptr && rule->LabelPrefix != nullptr) {
        const XField* field = cls->FindField(rule->LabelField);
        // The field's storage is read as an XString, so its kind is checked first; a missing field
        // or one of another kind gives an empty second line.
        const auto* text = field != nullptr && field->GetKind() == XFieldKind::String
                               ? static_cast<const XString*>(field->GetConstPointer(container))
                               : nullptr;
        // The label keeps DOT's line-break escape between the class and the name.
        label = DotString(rule->LabelPrefix);
        // Two quoted strings are joined: "XImage" loses its closing quote and "sky" its opening
        // one, giving "XImage\nsky". Passing the whole through DotString would double the
        // backslash and print it.
        label.pop_back();
        label += "\\n" + DotString(text != nullptr ? text->GetText() : "").substr(1);
    } else {
        label = DotString(label.c_str());
    }
    const char* box = rule != nullptr && rule->Box != nullptr ? rule->Box : kDefaultBox;
    draw->Line("    " + id + box + "label=" + label + LinkAttributes(container) + "];");
    if (rule == nullptr)
        return S_OK;
    // FollowField relies on this push: it reads the top of the stack for the edge to an array's
    // junction.
    draw->m_parentStack.push_back(id);
    for (const char* name : rule->Fields) {
        if (name == nullptr)
            break;
        // Names the class does not have are passed over, and a failure below one field does not
        // keep the next from being drawn.
        if (const XField* field = cls->FindField(name))
            (void)draw->FollowField(container, id, field->GetIndex());
    }
    draw->m_parentStack.pop_back();
    return S_OK;
}

ZefResult XRodUvozoAction::FollowField(XContainer* container, const std::string& id, uint32_t fieldIndex)
{
    const XField* field = container->GetContainerClass()->GetField(fieldIndex);
    if (field == nullptr)
        return S_OK;
    // A single reference gets its edge in the visit itself, straight from the container and
    // without the field's name.
    if (field->GetKind() == XFieldKind::ContainerRef) {
        auto* const* slot = static_cast<XContainer* const*>(field->GetConstPointer(container));
        if (slot != nullptr && IsContainer(*slot))
            (void)Visit(*slot);
        return S_OK;
    }
    if (!field->IsArray() || static_cast<const MField*>(field)->GetElementKind() != MFieldElementKind::ContainerRef)
        return S_OK;
    // An array gets a small circle between the container and its elements. The field index keeps
    // the circles of one container apart: field 5 of _0000000000001000 gives _0000000000001000_5.
    const std::string junction = id + "_" + std::to_string(fieldIndex);
    Line("    " + junction + " [shape=circle,width=.1,height=.1,label=\"\"]");
    // The top is still the container here; the junction is pushed afterwards so that the elements'
    // edges start from it. An empty array shows its circle too.
    Line("    " + m_parentStack.back() + " -> " + junction + " [fontsize=6,label=" + DotString(field->GetName()) +
         "];");
    m_parentStack.push_back(junction);
    uint32_t count = 0;
    auto* const* elements = static_cast<XContainer* const*>(field->GetConstPointer(container, &count));
    for (uint32_t i = 0; i < count; ++i)
        if (IsContainer(elements[i]))
            (void)Visit(elements[i]);
    m_parentStack.pop_back();
    return S_OK;
}
