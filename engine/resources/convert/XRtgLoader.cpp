/*
 * Reads a line-based text scene into a graph set. Load takes in the whole stream and hands the
 * text to RtgParser, which splits it into tokens and works through the sections. Materials go into
 * an indexed table, the hierarchy becomes named groups, and an object's polygons pass through a
 * shared mesh builder to become shapes below the group of that name. Header flags steer the later
 * sections, and an object's node must be listed before the object. Errors are thrown by Fail and
 * caught in Load, so a caller gets a complete graph set or none.
 */
#include "engine/resources/convert/XRtgLoader.h"

#include "engine/render/resources/XResourceManager.h"
#include "engine/resources/convert/XMeshBuilder.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XMaterial.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/geometry/XIndexedGeoSet.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/data/textures/XTextureEnums.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XPivotTransform.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

ZEF_IMPLEMENT_CLASS(XRtgLoader, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XRtgLoader)
ZEF_INTERFACE_ENTRY(XRtgLoader, ZefObjectBase)
ZEF_END_INTERFACE_MAP()

namespace {

constexpr float kPi = 3.1415927f;

template <class T> ZefPtr<T> Create()
{
    // The result is null when creation fails; callers test for that before they use it.
    return ZefPtr<T>(static_cast<T*>(T::CreateObject()));
}

// The file's bytes, read whole (the file is at most XRtgLoader::kMaxFileBytes).
bool ReadAll(XStream* stream, std::string* text)
{
    char buffer[16384];
    for (;;) {
        uint32_t got = 0;
        const ZefResult result = stream->Read(buffer, sizeof(buffer), &got);
        // Both an end-of-data status and a successful read of zero bytes end the stream.
        if (result == ZEF_E_ENDOFDATA || (ZefSucceeded(result) && got == 0))
            return true;
        if (ZefFailed(result))
            return false;
        // Checked before the append, so the text does not grow past the limit; a larger file is
        // refused, not cut.
        if (text->size() + got > XRtgLoader::kMaxFileBytes)
            return false;
        text->append(buffer, got);
    }
}

// The line feed that NextLine leaves on a line, and a carriage return before it, vanish here as
// separators.
bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One entry of the material table. Entries created only to fill a gap keep these defaults: no
// attribute, no texture, fully opaque.
struct Material
{
    ZefPtr<XMaterial> Attribute;
    ZefPtr<XOglTextureMap> TextureMap;
    // The name as SetTexture stored it, after the folder was cut off or kept. It stays empty when
    // textures are not loaded.
    std::string TextureName;
    std::string Name;
    float Alpha = 1.0f;
};

// The keys of one hierarchy node. The defaults describe the identity, so a key missing from the
// file has no effect.
struct NodeTransform
{
    // Rows 0 to 2 become the matrix part R and row 3 its translation T.
    XVector3 Rows[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    XVector3 Translate = {0, 0, 0};
    XVector3 Rotate = {0, 0, 0};
    XVector3 Scale = {1, 1, 1};
    XVector3 RotatePivot = {0, 0, 0};
    XVector3 ScalePivot = {0, 0, 0};
};

// Exact comparison without a tolerance; it recognises untouched defaults and values written as
// plain 0 or 1.
bool Equal(const XVector3& a, const XVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

// One load: the lines of the file, the parse state and what has been built so far.
class RtgParser
{
public:
    // Tokens are views into this text, so it must not change while the parser runs.
    RtgParser(XRtgLoader& loader, std::string text) : m_Loader(loader), m_Text(std::move(text)) {}

    ZefPtr<XGraphSet> Parse();

private:
    using Tokens = std::vector<std::string_view>;

    // Ends the load by throwing, with the number of the line read last. It does not return, which
    // is why callers use a checked pointer afterwards without an else.
    [[noreturn]] void Fail(const char* message) const
    {
        XRtgLoader::RTGException error{"RTG File", m_Line, message, {}};
        std::snprintf(error.Text, sizeof(error.Text), "%s(%d) : Exception: %s\n", error.File, error.Line, message);
        throw error;
    }

    // The next line with at least one token; false at the end of the file.
    bool NextLine(Tokens* tokens);
    // The next line inside a section: the end of the file there is an error.
    void SectionLine(Tokens* tokens)
    {
        if (!NextLine(tokens))
            Fail("Unexpected end of file");
    }

    float Float(const Tokens& tokens, size_t i) const;
    long Integer(const Tokens& tokens, size_t i, long lo, long hi) const;
    XVector3 Vector(const Tokens& tokens, size_t first) const
    {
        return {Float(tokens, first), Float(tokens, first + 1), Float(tokens, first + 2)};
    }
    // A flag counts as on unless its second character is a small f: "off" is off, while "on", a
    // single character or a missing value is on.
    static bool IsOn(const Tokens& tokens) { return tokens.size() < 2 || tokens[1].size() < 2 || tokens[1][1] != 'f'; }
    // Looks at the first character only, enough to tell a colour line from a keyword; Integer does
    // the real check later.
    static bool IsNumber(std::string_view token)
    {
        return !token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-' ||
                                  token[0] == '+' || token[0] == '.');
    }

    Material& MaterialAt(long index);
    void ParseMaterials();
    void SetTexture(Material& material, std::string_view path);
    void ParseHierarchy();
    // Children of the hierarchy are gathered per parent and put in place together when the list
    // ends: a node with thousands of children is not grown one child at a time.
    void AddChildLater(XInteriorNode* parent, XNode* child);
    void AttachGatheredChildren();
    void AddNode(std::string_view name, long depth);
    void ParseNodeKeys(XGroup* node);
    void ParseObject(XGroup* node, const Tokens& header);
    // The first node of that name in the order the hierarchy listed them (depth first).
    XGroup* FindNode(std::string_view name) const;

    // Read for the options and written to during the parse: the header flags and the object count
    // end up in the loader.
    XRtgLoader& m_Loader;
    std::string m_Text;
    size_t m_Offset = 0;
    // Counts blank lines too, so that messages name the line as an editor shows it.
    int32_t m_Line = 0;

    // Growing the table moves its entries, so a Material reference is good only until the next
    // MaterialAt call.
    std::vector<Material> m_Materials;
    // Applies to polygons that come before any USES_MATERIAL line of their object.
    Material m_DefaultMaterial;
    ZefPtr<XNode> m_Root;
    bool m_HasRootNode = false; // the file's hierarchy put its nodes below a "root" node
    // Added to the depths in the file: 1 once a root has been put above the listed nodes,
    // otherwise 0.
    uint32_t m_DepthOffset = 0;
    // Entry d is the latest node at depth d, and so the parent of a following node at depth d + 1.
    std::vector<XInteriorNode*> m_LastAtDepth;
    std::unordered_map<std::string, XGroup*> m_NodesByName;
    std::vector<std::pair<XInteriorNode*, std::vector<XNode*>>> m_Gathered;
    // Position of a parent in m_Gathered, which itself keeps the parents in the order in which
    // they first appeared.
    std::unordered_map<XInteriorNode*, size_t> m_GatheredIndex;
    std::vector<ZefPtr<XNode>> m_GatheredNodes; // holds the gathered children until they are placed
    // One builder serves every object: its storage is made once.
    ZefPtr<XMeshBuilder> m_Builder;
    bool m_ObjectCountGiven = false;
    uint32_t m_ObjectsRead = 0;
    // The two blend states and the depth state are made once and shared by the shaders of all
    // transparent objects.
    ZefPtr<XBlendModeGL> m_AlphaBlend;
    ZefPtr<XBlendModeGL> m_AddBlend;
    ZefPtr<XZBufferWriteEnable> m_NoDepthWrite;
};

bool RtgParser::NextLine(Tokens* tokens)
{
    for (;;) {
        if (m_Offset >= m_Text.size())
            return false;
        ++m_Line;
        const size_t rest = m_Text.size() - m_Offset;
        const size_t window = std::min<size_t>(rest, XRtgLoader::kMaxLineBytes);
        const size_t newline = m_Text.find('\n', m_Offset);
        size_t length;
        // The line feed counts towards the limit, since the line found must fit in the window with
        // it.
        if (newline != std::string::npos && newline - m_Offset < window)
            length = newline - m_Offset + 1;
        else if (rest <= XRtgLoader::kMaxLineBytes)
            length = rest; // the last line, without a new line
        else
            Fail("Line longer than 255 bytes");
        const std::string_view line(m_Text.data() + m_Offset, length);
        m_Offset += length;
        tokens->clear();
        for (size_t i = 0; i < line.size();) {
            while (i < line.size() && IsSeparator(line[i]))
                ++i;
            const size_t start = i;
            while (i < line.size() && !IsSeparator(line[i]))
                ++i;
            if (i > start)
                tokens->push_back(line.substr(start, i - start));
        }
        if (!tokens->empty())
            return true;
    }
}

float RtgParser::Float(const Tokens& tokens, size_t i) const
{
    if (i >= tokens.size())
        Fail("Parse error: number expected");
    // strtof needs a terminated string, and a token is only a view into the text.
    const std::string text(tokens[i]);
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // The whole token must be a number, so "1.5x" fails. The finite check turns away "nan", "inf"
    // and values too large for a float, such as 1e50.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value))
        Fail("Parse error: number expected");
    return value;
}

long RtgParser::Integer(const Tokens& tokens, size_t i, long lo, long hi) const
{
    if (i >= tokens.size())
        Fail("Parse error: number expected");
    const std::string text(tokens[i]);
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so an old value
    // would look like an error.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno != 0)
        Fail("Parse error: number expected");
    // An upper bound of -1, which an index into an empty list gets, makes every non-negative
    // number fail here.
    if (value < lo || value > hi)
        Fail("Index out of range");
    return value;
}

Material& RtgParser::MaterialAt(long index)
{
    // Index 3 in an empty table makes four entries, the first three with defaults. Callers limit
    // the index beforehand, which bounds the growth.
    if (size_t(index) >= m_Materials.size())
        m_Materials.resize(size_t(index) + 1);
    return m_Materials[size_t(index)];
}

ZefPtr<XGraphSet> RtgParser::Parse()
{
    m_AlphaBlend = Create<XBlendModeGL>();
    m_AddBlend = Create<XBlendModeGL>();
    m_NoDepthWrite = Create<XZBufferWriteEnable>();
    ZefPtr<XGraphSet> graphSet = Create<XGraphSet>();
    if (m_AlphaBlend == nullptr || m_AddBlend == nullptr || m_NoDepthWrite == nullptr || graphSet == nullptr)
        Fail("Out of memory");
    // Usual transparency: with alpha 0.25 the result is a quarter of the new colour and three
    // quarters of what is already there. The second state adds both at full strength.
    m_AlphaBlend->m_SourceFactor = kBlendFactorSrcAlpha;
    m_AlphaBlend->m_DestFactor = kBlendFactorOneMinusSrcAlpha;
    m_AddBlend->m_SourceFactor = kBlendFactorOne;
    m_AddBlend->m_DestFactor = kBlendFactorOne;
    m_NoDepthWrite->m_Enable = false;

    // The position of a name is its index in m_HeaderFlags, so the order must agree with the index
    // constants used elsewhere, such as kDecomp and kVertNorms.
    static const char* const kFlagNames[XRtgLoader::kHeaderFlagCount] = {
        "OUTPUT_VERT_NORMS", "OUTPUT_VERT_COLORS", "OUTPUT_TEX_COORDS",   "OUTPUT_POLY_NORMS",
        "OUTPUT_HIERARCHY",  "OUTPUT_LOCAL",       "SHOW_INDEX_COUNTERS", "OUTPUT_MATERIALS",
        "OUTPUT_ANIMATION",  "OUTPUT_ALL_NODES",   "OUTPUT_DECOMP",       "OUTPUT_DEGREES"};

    Tokens tokens;
    while (NextLine(&tokens)) {
        const std::string_view key = tokens[0];
        if (key == "HEADER_TITLE" || key == "HEADER_VERSION")
            continue;
        if (key == "NUMBER_OF_OBJECTS") {
            m_Loader.m_ObjectCount = uint32_t(Integer(tokens, 1, 0, INT32_MAX));
            m_ObjectCountGiven = true;
            continue;
        }
        bool flag = false;
        for (uint32_t f = 0; f < XRtgLoader::kHeaderFlagCount && !flag; ++f)
            if (key == kFlagNames[f]) {
                m_Loader.m_HeaderFlags[f] = IsOn(tokens);
                flag = true;
            }
        if (flag)
            continue;
        if (key == "MATERIAL_LIST") {
            ParseMaterials();
        } else if (key == "HIERARCHY_LIST") {
            if (tokens.size() < 2 || tokens[1][0] != 'H')
                Fail("Hierarchy parse error.");
            // The count follows the "H" token, or is written into it.
            long count = 0;
            if (tokens.size() >= 3)
                count = Integer(tokens, 2, 0, INT32_MAX);
            else if (tokens[1].size() > 1)
                count = Integer(Tokens{tokens[1].substr(1)}, 0, 0, INT32_MAX);
            // Several top nodes are announced, so they get a common parent. It must be added while
            // m_DepthOffset is still 0; raising the offset afterwards moves the file's depth 0 to
            // depth 1.
            if (count > 1 && m_Root == nullptr) {
                AddNode("root", 0);
                m_HasRootNode = true;
                m_DepthOffset = 1;
            }
            ParseHierarchy();
        } else if (key == "OBJECT_START") {
            if (tokens.size() < 2)
                Fail("Parse error");
            // The name map is filled by the hierarchy, so an object listed before its node fails
            // here.
            XGroup* node = FindNode(tokens[1]);
            if (node == nullptr)
                Fail("Parse error : no such node name");
            ParseObject(node, tokens);
            ++m_ObjectsRead;
        } else {
            Fail("Parse error");
        }
    }
    if (m_Root == nullptr)
        Fail("No hierarchy in the file");
    // A file cut short between two objects would load with objects missing.
    if (m_ObjectCountGiven && m_ObjectsRead < m_Loader.m_ObjectCount)
        Fail("The file ends before all of its objects");
    if (ZefFailed(graphSet->Add(kGeometryGraphType, m_Root.Get(), XString("geometry"))))
        Fail("Out of memory");
    return graphSet;
}

void RtgParser::ParseMaterials()
{
    Material* current = nullptr;
    Tokens tokens;
    for (;;) {
        SectionLine(&tokens);
        const std::string_view key = tokens[0];
        if (key == "END_MATERIAL_LIST")
            return;
        if (key == "MATERIAL") {
            // Points into the table and is renewed at each MATERIAL line, the one place in this
            // loop where the table can grow. Listing an index again replaces the attribute but
            // keeps the name, alpha and texture read before.
            current = &MaterialAt(Integer(tokens, 1, 0, XRtgLoader::kMaxMaterials - 1));
            current->Attribute = Create<XMaterial>();
            if (current->Attribute == nullptr)
                Fail("Out of memory");
            continue;
        }
        // Protects the lines below, which write through the pointer.
        if (current == nullptr)
            Fail("Parse error! No MATERIAL before this line.");
        if (key == "NAME") {
            current->Name = tokens.size() > 1 ? std::string(tokens[1]) : std::string();
        } else if (key == "AMBIENT" || key == "DIFFUSE" || key == "SPECULAR" || key == "EMMISION") {
            const XVector3 c = Vector(tokens, 1);
            const ZefColor4f colour = {c.x, c.y, c.z, 1.0f};
            if (key == "AMBIENT")
                current->Attribute->m_Ambient = colour;
            else if (key == "DIFFUSE")
                current->Attribute->m_Diffuse = colour;
            else if (key == "SPECULAR")
                current->Attribute->m_Specular = colour;
            else
                current->Attribute->m_Emissive = colour;
        } else if (key == "SHININESS") {
            current->Attribute->m_Power = Float(tokens, 1);
        } else if (key == "TRANSPARENCY") {
            // The file gives transparency and the loader keeps opacity: 0.25 becomes an alpha of
            // 0.75.
            current->Alpha = 1.0f - Float(tokens, 1);
        } else if (key == "TEXTURE_NAME") {
            // the texture's own name is not used
        } else if (key == "FILENAME") {
            if (tokens.size() < 2 || tokens[1] != "color")
                Fail("Parse error! Expected 'color'.");
            if (tokens.size() < 3 || tokens[2] != "file")
                Fail("Parse error! Expected 'file'.");
            if (tokens.size() < 4)
                Fail("Parse error!");
            SetTexture(*current, tokens[3]);
        } else if (key == "TEXTURE_FILENAME") {
            if (tokens.size() < 2)
                Fail("Parse error!");
            SetTexture(*current, tokens[1]);
        } else {
            Fail("Parse error!");
        }
    }
}

void RtgParser::SetTexture(Material& material, std::string_view path)
{
    // The material then has neither a texture map nor a texture name.
    if (!m_Loader.m_LoadTextures)
        return;
    std::string name(path);
    if (!m_Loader.m_KeepTexturePaths) {
        // Either kind of slash ends the folder part: "maps\wall.tif" becomes "wall.tif".
        const size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos)
            name.erase(0, slash + 1);
    }
    ZefPtr<XOglTextureMap> map = Create<XOglTextureMap>();
    if (map == nullptr)
        Fail("Out of memory");
    map->m_Enable = true;
    map->m_Blend = kOglBlendModulate;

    // Only names that stay inside the data folder are loaded.
    const bool safeName = !name.empty() && name[0] != '/' && name[0] != '\\' && name.find("..") == std::string::npos &&
                          name.find(':') == std::string::npos;
    ZefPtr<XImage> image;
    if (m_Loader.m_UseLoadedTextures && safeName) {
        XImage* loaded = nullptr;
        if (ZefSucceeded(ZefGetResourceManager()->GetImage(name.c_str(), &loaded)) && loaded != nullptr) {
            // The smart pointer takes its own reference, so the one returned by GetImage is given
            // back.
            image = loaded;
            loaded->Release();
        }
    }
    // Reached when lookup is switched off, the name was refused above or the manager had no image.
    // The load goes on in each case.
    if (image == nullptr) {
        // A named image without texels stands for the texture until it is resolved by name.
        image = Create<XImage>();
        if (image == nullptr)
            Fail("Out of memory");
        image->m_Name = XString(name.c_str());
    }
    map->SetTexture(image.Get());
    material.TextureMap = map;
    material.TextureName = name;
}

XGroup* RtgParser::FindNode(std::string_view name) const
{
    const auto found = m_NodesByName.find(std::string(name));
    return found != m_NodesByName.end() ? found->second : nullptr;
}

void RtgParser::AddNode(std::string_view name, long depth)
{
    ZefPtr<XGroup> node = Create<XGroup>();
    if (node == nullptr)
        Fail("Out of memory");
    node->m_Name = XString(std::string(name).c_str());
    // Nodes are listed depth first, so the first of a name is the one a search from the root
    // meets first.
    m_NodesByName.emplace(std::string(name), node.Get());
    // The depth in the finished tree, which can be one more than the depth in the file.
    const size_t d = size_t(depth) + m_DepthOffset;
    if (d > 0) {
        // A node may go at most one level below the one before it. With depths 0 and 1 filled,
        // depth 3 has no parent and fails.
        if (d > m_LastAtDepth.size() || m_LastAtDepth[d - 1] == nullptr)
            Fail("Hierarchy parse error.");
        AddChildLater(m_LastAtDepth[d - 1], node.Get());
    } else if (m_Root != nullptr) {
        // A second top node: both go below a new unnamed root, one level deeper.
        ZefPtr<XInteriorNode> root = Create<XInteriorNode>();
        if (root == nullptr || ZefFailed(root->AddChild(m_Root.Get())) || ZefFailed(root->AddChild(node.Get())))
            Fail("Out of memory");
        // From here on the file's depth 0 means depth 1, so later top nodes take the ordinary path
        // above and become children of this root.
        m_Root = root.Get();
        ++m_DepthOffset;
        m_LastAtDepth.insert(m_LastAtDepth.begin(), root.Get());
        // Keeps the new root and the node just added; what lay below the first top node can no
        // longer be a parent.
        m_LastAtDepth.resize(2);
        m_LastAtDepth[1] = node.Get();
        return;
    } else {
        m_Root = node.Get();
    }
    if (m_LastAtDepth.size() <= d)
        m_LastAtDepth.resize(d + 1, nullptr);
    m_LastAtDepth[d] = node.Get();
    // After depths 0, 1, 2, 1 the list holds the first and the fourth node, so a following depth 2
    // goes below the fourth. ParseHierarchy relies on the newest node being last.
    m_LastAtDepth.resize(d + 1); // deeper nodes belong to earlier parents
}

void RtgParser::AddChildLater(XInteriorNode* parent, XNode* child)
{
    // The size offered is the index a new entry would get. If the parent is already known, the map
    // ignores it and returns the stored index.
    const auto [at, added] = m_GatheredIndex.emplace(parent, m_Gathered.size());
    if (added)
        m_Gathered.push_back({parent, {}});
    m_Gathered[at->second].second.push_back(child);
    // Until the list ends no parent holds the child, so this reference keeps it alive.
    m_GatheredNodes.emplace_back(child);
}

void RtgParser::AttachGatheredChildren()
{
    std::vector<ZefObjectBase*> objects;
    for (const auto& [parent, children] : m_Gathered) {
        objects.assign(children.begin(), children.end());
        MFieldBlock** slot = parent->m_Children.GetSlot();
        // Inserts at the current count, that is, after children already there, such as the two top
        // nodes that AddNode places directly.
        if (ZefFailed(MField::InsertRefs(slot, objects.data(), (*slot)->GetCount(), uint32_t(objects.size()))))
            Fail("Out of memory");
    }
    m_Gathered.clear();
    m_GatheredIndex.clear();
    m_GatheredNodes.clear();
}

void RtgParser::ParseHierarchy()
{
    Tokens tokens;
    for (;;) {
        SectionLine(&tokens);
        if (tokens[0] == "END_HIERARCHY_LIST") {
            // Objects add their shapes straight to the nodes later, so the gathered children have
            // to be in place first and come before the shapes.
            AttachGatheredChildren();
            return;
        }
        const long depth = Integer(tokens, 0, 0, XRtgLoader::kMaxDepth);
        // The name is the third token; the second is required but not looked at.
        if (tokens.size() < 3)
            Fail("Hierarchy parse error.");
        AddNode(tokens[2], depth);
        // The cast holds because AddNode leaves the XGroup it just made at the end of the list.
        ParseNodeKeys(static_cast<XGroup*>(m_LastAtDepth.back()));
    }
}

void RtgParser::ParseNodeKeys(XGroup* node)
{
    // A node has no end marker; its last key depends on the OUTPUT_DECOMP header flag, which
    // therefore has to come before the hierarchy. Other keys may appear in any order before it.
    const std::string_view last = m_Loader.m_HeaderFlags[XRtgLoader::kDecomp] ? "ltm3:" : "rPiv:";
    NodeTransform t;
    Tokens tokens;
    for (;;) {
        SectionLine(&tokens);
        const std::string_view key = tokens[0];
        if (key == "tran:") {
            t.Translate = Vector(tokens, 1);
        } else if (key == "rot:") {
            const XVector3 degrees = Vector(tokens, 1);
            // The file's angles are degrees and the transform takes radians: 90 becomes about
            // 1.5708.
            t.Rotate = {degrees.x * kPi / 180, degrees.y * kPi / 180, degrees.z * kPi / 180};
        } else if (key == "scal:") {
            t.Scale = Vector(tokens, 1);
        } else if (key == "rPiv:") {
            t.RotatePivot = Vector(tokens, 1);
        } else if (key == "sPiv:") {
            t.ScalePivot = Vector(tokens, 1);
        } else if (key.size() == 5 && key.substr(0, 3) == "ltm" && key[3] >= '0' && key[3] <= '3' && key[4] == ':') {
            // The digit picks the row, so "ltm2:" fills Rows[2].
            t.Rows[key[3] - '0'] = Vector(tokens, 1);
        } else if (key == "sPvI:" || key == "sPvO:" || key == "rPvI:" || key == "rPvO:") {
            // not used
        } else {
            Fail("Parse error");
        }
        if (key == last)
            break;
    }
    // A node that is neither moved, rotated nor scaled stays a plain group without a core.
    if (Equal(t.Translate, {0, 0, 0}) && Equal(t.Rotate, {0, 0, 0}) && Equal(t.Scale, {1, 1, 1}))
        return;
    ZefPtr<XTransform> transform;
    // A pivot that coincides with the translation needs no extra offset, so a plain transform is
    // enough. Otherwise the pivot is stored relative to the translation: pivot (5,0,0) with
    // translation (2,0,0) gives (3,0,0).
    if (Equal(t.Translate, t.RotatePivot)) {
        transform = Create<XTransform>();
    } else {
        ZefPtr<XPivotTransform> pivot = Create<XPivotTransform>();
        if (pivot != nullptr)
            pivot->SetRotatePivot(
                {t.RotatePivot.x - t.Translate.x, t.RotatePivot.y - t.Translate.y, t.RotatePivot.z - t.Translate.z});
        transform = pivot.Get();
    }
    // Catches a failed creation from both branches.
    if (transform == nullptr)
        Fail("Out of memory");
    for (int r = 0; r < 3; ++r) {
        transform->m_Matrix.R.m[r][0] = t.Rows[r].x;
        transform->m_Matrix.R.m[r][1] = t.Rows[r].y;
        transform->m_Matrix.R.m[r][2] = t.Rows[r].z;
    }
    transform->m_Matrix.T = t.Rows[3];
    transform->SetTranslate(t.Translate);
    transform->SetRotate(t.Rotate);
    transform->SetScale(t.Scale);
    node->SetCore(transform.Get());
}

void RtgParser::ParseObject(XGroup* node, const Tokens& header)
{
    uint32_t counts[4] = {}; // vertices, normals, texture coordinates, polygons
    // Counts are a letter with digits attached: "v12" sets counts[0] to 12. Tokens that do not fit
    // this form are skipped.
    for (size_t i = 2; i < header.size(); ++i) {
        static const char kLetters[] = "vntp";
        const char* letter = header[i].empty() ? nullptr : std::strchr(kLetters, header[i][0]);
        // strchr also finds the terminator when asked for a zero character, so that result has to
        // be excluded as well.
        if (letter == nullptr || *letter == '\0' || header[i].size() < 2 ||
            !std::isdigit(static_cast<unsigned char>(header[i][1])))
            continue;
        counts[letter - kLetters] = uint32_t(Integer(Tokens{header[i].substr(1)}, 0, 0, XRtgLoader::kMaxElements));
    }
    // The lists get their full size at once and are filled with zeros, so an index the file leaves
    // out reads as zero and not beyond the end.
    std::vector<XVector3> vertices(counts[0], XVector3{0, 0, 0});
    std::vector<XVector3> normals(counts[1], XVector3{0, 0, 0});
    std::vector<ZefVec2f> texCoords(counts[2], ZefVec2f{0, 0});
    // The header gives no count for colours, so this list grows with the highest index seen.
    std::vector<ZefColor4f> colours;
    uint32_t colourPosition = 0;

    if (m_Builder == nullptr)
        m_Builder = Create<XMeshBuilder>();
    if (m_Builder == nullptr)
        Fail("Out of memory");
    XMeshBuilder* builder = m_Builder.Get();
    // Configuring a builder cannot fail.
    (void)builder->Reset();
    (void)builder->ClearOption(1);
    (void)builder->ClearOption(2);
    (void)builder->SetMode(1);
    builder->SetPositionTolerance(0.001f);
    builder->SetTexCoordTolerance(0.001953125f);
    // Normals need both the loader's option and the file's OUTPUT_VERT_NORMS flag.
    const bool normalsOn = m_Loader.m_VertexNormals && m_Loader.m_HeaderFlags[XRtgLoader::kVertNorms];
    if (m_Loader.m_LoadTextures)
        (void)builder->EnableAttribute(kMeshBuildTexCoords0);
    if (normalsOn)
        (void)builder->EnableAttribute(kMeshBuildNormals);
    if (m_Loader.m_VertexColours)
        (void)builder->EnableAttribute(kMeshBuildColours);

    Material* material = &m_DefaultMaterial;
    Tokens tokens;
    bool pending = false; // tokens hold a line that ended the COLOR section
    for (;;) {
        if (!pending)
            SectionLine(&tokens);
        pending = false;
        const std::string_view key = tokens[0];
        if (key == "OBJECT_END")
            break;
        if (key == "USES_MATERIAL") {
            // Affects the polygons that follow. The shader is made once per object, from the
            // material in force at OBJECT_END.
            material = &MaterialAt(Integer(tokens, 1, 0, XRtgLoader::kMaxMaterials - 1));
        } else if (key == "VERTEX" || key == "NORMAL" || key == "TEXCOORD") {
            const int kind = key == "VERTEX" ? 0 : key == "NORMAL" ? 1 : 2;
            // Reads exactly as many lines as the object header announced. Each line names its own
            // index, so their order is free and a repeated index replaces the earlier value.
            for (uint32_t line = 0; line < counts[kind]; ++line) {
                SectionLine(&tokens);
                const long index = Integer(tokens, 0, 0, long(counts[kind]) - 1);
                if (kind == 0)
                    vertices[size_t(index)] = Vector(tokens, 1);
                else if (kind == 1)
                    normals[size_t(index)] = Vector(tokens, 1);
                else
                    texCoords[size_t(index)] = {Float(tokens, 1), Float(tokens, 2)};
            }
        } else if (key == "COLOR") {
            // Colour lines run until a line that does not start with a number.
            for (;;) {
                SectionLine(&tokens);
                if (!IsNumber(tokens[0])) {
                    // The line was read only to find the end of the section; the outer loop must
                    // handle it before it reads another.
                    pending = true;
                    break;
                }
                const long index = Integer(tokens, 0, 0, XRtgLoader::kMaxElements - 1);
                // Skipped indices become opaque white.
                if (size_t(index) >= colours.size())
                    colours.resize(size_t(index) + 1, ZefColor4f{1, 1, 1, 1});
                colours[size_t(index)] = {
                    float(Integer(tokens, 1, 0, 255)) / 255, float(Integer(tokens, 2, 0, 255)) / 255,
                    float(Integer(tokens, 3, 0, 255)) / 255, float(Integer(tokens, 4, 0, 255)) / 255};
            }
        } else if (key == "POLYGON") {
            colourPosition = 0;
            for (uint32_t p = 0; p < counts[3]; ++p) {
                SectionLine(&tokens);
                Integer(tokens, 0, 0, INT32_MAX); // the polygon's number
                std::vector<uint32_t> lists[3];   // vertex, normal, texture-coordinate indices
                int list = -1;
                // A letter selects the list that the following numbers go to: "0 v 4 5 6 t 1 2 3"
                // is polygon 0 with three vertices and three texture coordinates.
                for (size_t i = 1; i < tokens.size(); ++i) {
                    const char first = tokens[i][0];
                    if (first == 'v' || first == 'n' || first == 't') {
                        list = first == 'v' ? 0 : first == 'n' ? 1 : 2;
                        continue;
                    }
                    if (list < 0)
                        Fail("Parse error");
                    if (lists[list].size() == XRtgLoader::kMaxPolygonCorners)
                        Fail("Too many polygon corners");
                    lists[list].push_back(uint32_t(Integer(tokens, i, 0, long(counts[list]) - 1)));
                }
                const size_t corners = lists[0].size();
                // Normals and texture coordinates may be missing, but if present there must be one
                // per corner, because the loop below uses the same position in each list.
                if ((!lists[1].empty() && lists[1].size() != corners) ||
                    (!lists[2].empty() && lists[2].size() != corners))
                    Fail("Vertex count mismatch!");
                // White is used when the material is practically opaque and none of the polygon's
                // colours has a visible alpha. One corner above 0.01 is enough to use the file's
                // colours for the whole polygon.
                bool white = material->Alpha > 0.98f;
                for (size_t k = 0; k < corners && white; ++k)
                    if (colourPosition + k < colours.size() && colours[colourPosition + k].a > 0.01f)
                        white = false;
                // The builder keeps its own count of what it refused; Build reports it.
                (void)builder->BeginPolygon();
                for (size_t k = 0; k < corners; ++k) {
                    if (normalsOn && !lists[1].empty()) {
                        const XVector3& n = normals[lists[1][k]];
                        (void)builder->Normal(n.x, n.y, n.z);
                    }
                    if (!lists[2].empty())
                        (void)builder->TexCoord(texCoords[lists[2][k]].x, texCoords[lists[2][k]].y, 0);
                    if (white) {
                        (void)builder->Colour(1, 1, 1, 1);
                    } else {
                        // Corners beyond the colour list count as white. The two opacities
                        // multiply: a colour alpha of 0.5 with a material alpha of 0.5 gives 0.25.
                        const ZefColor4f c =
                            colourPosition + k < colours.size() ? colours[colourPosition + k] : ZefColor4f{1, 1, 1, 1};
                        (void)builder->Colour(c.r, c.g, c.b, c.a * material->Alpha);
                    }
                    const XVector3& v = vertices[lists[0][k]];
                    (void)builder->Vertex(v.x, v.y, v.z);
                }
                (void)builder->EndPolygon();
                // Colours belong to polygon corners, not to vertices. Two triangles followed by a
                // quad start at positions 0, 3 and 6.
                colourPosition += uint32_t(corners);
            }
        } else {
            Fail("Parse error");
        }
    }

    ZefPtr<XSimpleShader> shader = Create<XSimpleShader>();
    if (shader == nullptr)
        Fail("Out of memory");
    shader->m_Name = XString(material->Name.c_str());
    const uint32_t meshes = builder->Build();
    // An object without usable polygons adds no shape, but Parse still counts it as read.
    if (meshes == 0)
        return;
    if (material->TextureMap != nullptr)
        shader->SetFirstTextureStage(material->TextureMap.Get());
    // The exact comparison works because no TRANSPARENCY line, or a value of 0, leaves the alpha
    // at precisely 1.
    if (material->Alpha != 1.0f) {
        // Both tests compare beginnings, so "TubeFloor2" matches too. With kept texture paths a
        // folder in front of the file name prevents a match on the texture.
        const bool additive = material->TextureName.compare(0, 14, "Sgpneon128.tif") == 0 ||
                              material->Name.compare(0, 9, "TubeFloor") == 0;
        if (ZefFailed(shader->m_Attributes.Append(additive ? m_AddBlend.Get() : m_AlphaBlend.Get())) ||
            ZefFailed(shader->m_Attributes.Append(m_NoDepthWrite.Get())))
            Fail("Out of memory");
        if (material->TextureMap != nullptr) {
            // The texture map belongs to the material, so this also reaches other objects that use
            // the same one.
            material->TextureMap->m_Blend = kOglBlendModulate;
            material->TextureMap->m_BlendColor = {1, 1, 1, 1};
        }
    }
    // The builder may split an object into several meshes; each gets its own shape, and they share
    // one shader.
    for (uint32_t m = 0; m < meshes; ++m) {
        ZefPtr<XShape> shape = Create<XShape>();
        if (shape == nullptr)
            Fail("Out of memory");
        shape->SetGeometry(builder->GetMesh(m, nullptr));
        shape->SetShader(shader.Get());
        if (ZefFailed(node->AddChild(shape.Get())))
            Fail("Out of memory");
    }
}

ZefResult XRtgLoader::Load(XStream* stream, XGraphSet** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (stream == nullptr)
        return E_INVALIDARG;
    // This flag survives from before the load, while the others are cleared so that settings of an
    // earlier file do not leak into this one. A SHOW_INDEX_COUNTERS line in the file can still
    // change it.
    const bool showIndexCounters = m_HeaderFlags[kShowIndexCounters];
    std::fill_n(m_HeaderFlags, kHeaderFlagCount, false);
    m_HeaderFlags[kShowIndexCounters] = showIndexCounters;
    m_ObjectCount = 0;

    std::string text;
    if (!ReadAll(stream, &text)) {
        ZefReportError("RTG File: the file cannot be read or is too large\r\n");
        return E_FAIL;
    }
    // An exception destroys the parser and with it the partly built graph. The output pointer
    // stays null, but the flags and the object count keep what was read up to the error.
    try {
        RtgParser parser(*this, std::move(text));
        // The local pointer gives up its reference on return, so the caller needs one added, which
        // it then has to release.
        ZefPtr<XGraphSet> graphSet = parser.Parse();
        *out = graphSet.Get();
        (*out)->AddRef();
        return S_OK;
    } catch (const RTGException& error) {
        ZefReportErrorF("%s(%d) : Exception: %s\r\n", error.File, int(error.Line), error.Message);
    } catch (const std::bad_alloc&) {
        ZefReportError("RTG File: out of memory\r\n");
    }
    return E_FAIL;
}

ZefResult XRtgLoader::SetKeepTexturePaths(bool keep)
{
    // Read while materials are parsed, so it has to be set before Load.
    m_KeepTexturePaths = keep;
    return S_OK;
}

ZefResult XRtgLoader::SetUseLoadedTextures(bool use)
{
    // When off, SetTexture does not ask the resource manager and each texture gets a named image
    // without texels.
    m_UseLoadedTextures = use;
    return S_OK;
}
