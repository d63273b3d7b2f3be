// The verify action's report: duplicate references and duplicate attribute kinds, shapes
// without geometry or shader, skin shapes without bones; the walk itself never fails.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/runtime/io/XMemoryStream.h"
#include "engine/scene/actions/XVerifyAction.h"
#include "engine/scene/data/attributes/XFog.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkinShape.h"

#include <cctype>
#include <string>

namespace {
// Checks the text and the counters that XVerifyAction leaves after walking small scene graphs
// built in memory. The fixture gives each test a fresh action with a memory stream as its target.
// Report applies the action to a root, reads the stream back as text and masks the addresses, so
// an expected report can be written as a literal. No test here takes more than one report from its
// stream.
std::string MaskAddresses(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // At the last character compare sees one character only, so a trailing '@' is copied as it
        // is.
        if (text.compare(i, 2, "@ ") != 0) {
            out += text[i++];
            continue;
        }
        out += "@ ADDR";
        i += 2;
        // The prefix is optional because pointer formatting differs between platforms: "@ 0x1F)"
        // and "@ 1F)" both become "@ ADDR)".
        if (text.compare(i, 2, "0x") == 0)
            i += 2;
        // The cast is needed because isxdigit is undefined for negative char values.
        while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])))
            ++i;
    }
    return out;
}

class VerifyActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        verify = ZefPtr<XVerifyAction>(static_cast<XVerifyAction*>(XVerifyAction::sClass.CreateInstance()));
        stream = ZefPtr<XMemoryStream>(XMemoryStream::Create());
        // A fatal failure in SetUp keeps the test body from running, so no test walks without its
        // stream.
        ASSERT_EQ(verify->SetTarget(stream.Get()), S_OK);
    }
    // The report with every address replaced by "@ ADDR".
    std::string Report(XContainer* root)
    {
        EXPECT_EQ(verify->Apply(root), S_OK);
        void* buffer = nullptr;
        uint32_t capacity = 0;
        EXPECT_EQ(stream->GetBuffer(&buffer, &capacity), S_OK);
        // The length comes from GetSize, so the buffer needs no terminator and spare capacity
        // stays out of the text. A null buffer counts as an empty report.
        std::string text = buffer != nullptr ? std::string(static_cast<const char*>(buffer), stream->GetSize()) : "";
        return MaskAddresses(text);
    }
    // Gives a shape both parts whose absence is warned about, so a test's report holds only the
    // fault that it plants.
    ZefPtr<XShape> CompleteShape(XSimpleShader* shader)
    {
        ZefPtr<XShape> shape = MakeScene<XShape>();
        shape->SetShader(shader);
        shape->SetGeometry(MakeScene<XTriangleSet>().Get());
        return shape;
    }

    ZefPtr<XVerifyAction> verify;
    ZefPtr<XMemoryStream> stream;
};
} // namespace

TEST_F(VerifyActionTest, SoundGraphGivesAnEmptyReport)
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    EXPECT_EQ(shader->m_Attributes.Append(MakeScene<XFog>().Get()), S_OK);
    // Both shapes hold the same shader; sharing an object between two containers is no duplicate
    // reference.
    EXPECT_EQ(root->AddChild(CompleteShape(shader.Get()).Get()), S_OK);
    EXPECT_EQ(root->AddChild(CompleteShape(shader.Get()).Get()), S_OK);
    EXPECT_EQ(Report(root.Get()), "");
    EXPECT_EQ(verify->GetErrorCount(), 0u);
    EXPECT_EQ(verify->GetWarningCount(), 0u);
}

TEST_F(VerifyActionTest, SameFogTwiceIsOneDuplicateReferenceAndOneSameType)
{
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    ZefPtr<XFog> fog = MakeScene<XFog>();
    EXPECT_EQ(shader->m_Attributes.Append(fog.Get()), S_OK);
    // One repeated object breaks two rules, same reference and same type, which is why two errors
    // are counted.
    EXPECT_EQ(shader->m_Attributes.Append(fog.Get()), S_OK);
    EXPECT_EQ(Report(CompleteShape(shader.Get()).Get()),
              "ERROR: Duplicate reference at field 'Attributes' of XSimpleShader container @ ADDR  ([0] == [1]) \n"
              "       (Referenced object: XFog container @ ADDR)\n"
              "ERROR: Duplicate instances of same type at field 'Attributes' of XSimpleShader container @ ADDR  "
              "([0] == [1]) \n"
              "       (Referenced Object1: XFog container @ ADDR)\n"
              "       (Referenced Object2: XFog container @ ADDR)\n");
    EXPECT_EQ(verify->GetErrorCount(), 2u);
}

TEST_F(VerifyActionTest, AttributeOfADerivedKindIsReported)
{
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    // The base class goes in first and the derived XFog second, so XFog must be named as Object2.
    EXPECT_EQ(shader->m_Attributes.Append(static_cast<XAttribute*>(XAttribute::sClass.CreateInstance())), S_OK);
    EXPECT_EQ(shader->m_Attributes.Append(MakeScene<XFog>().Get()), S_OK);
    const std::string report = Report(CompleteShape(shader.Get()).Get());
    EXPECT_NE(report.find("ERROR: Duplicate instances of derived type at field 'Attributes'"), std::string::npos)
        << report;
    EXPECT_NE(report.find("(Referenced Object2: XFog container"), std::string::npos);
}

TEST_F(VerifyActionTest, ShapeWithoutPartsWarnsGeometryFirst)
{
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->m_Name = "empty";
    // Both warnings are compared as one string, so their order is tested too.
    EXPECT_EQ(Report(shape.Get()), "Warning: No geometry attached to shape 'empty' @ ADDR\n"
                                   "Warning: No shader attached to shape 'empty' @ ADDR\n");
    EXPECT_EQ(verify->GetWarningCount(), 2u);
}

TEST_F(VerifyActionTest, SkinShapeWithoutBonesAndDuplicateChildren)
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XInteriorNode> node = MakeScene<XInteriorNode>();
    ZefPtr<XSkinShape> skin = MakeScene<XSkinShape>();
    skin->m_Name = "skin";
    skin->SetShader(MakeScene<XSimpleShader>().Get());
    skin->SetGeometry(MakeScene<XTriangleSet>().Get());
    EXPECT_EQ(node->AddChild(skin.Get()), S_OK);
    // The null child takes index 1, so the repeated skin is reported as [0] == [2]. The null
    // itself adds no line.
    EXPECT_EQ(node->m_Children.Append(nullptr), S_OK);
    EXPECT_EQ(node->AddChild(skin.Get()), S_OK);
    EXPECT_EQ(root->AddChild(node.Get()), S_OK);
    // The parent's error comes before the warnings of its children. The skin is visited once per
    // reference, hence the same warning twice.
    EXPECT_EQ(Report(root.Get()),
              "ERROR: Duplicate reference at field 'Children' of XInteriorNode container @ ADDR  ([0] == [2]) \n"
              "       (Referenced object: XSkinShape container @ ADDR)\n"
              "Warning: no bones in XSkinShape node @ ADDR\n"
              "Warning: no bones in XSkinShape node @ ADDR\n");
}

TEST_F(VerifyActionTest, WithoutAStreamTheWalkStillSucceeds)
{
    EXPECT_EQ(verify->SetTarget(nullptr), S_OK);
    ZefPtr<XShape> shape = MakeScene<XShape>();
    EXPECT_EQ(verify->Apply(shape.Get()), S_OK);
    // The counters do not depend on a target: the missing geometry and the missing shader are
    // still counted.
    EXPECT_EQ(verify->GetWarningCount(), 2u);
}
