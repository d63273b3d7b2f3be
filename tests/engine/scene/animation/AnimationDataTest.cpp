// The animation unit's classes: their GUIDs and kinds, the stored fields of the clip data
// containers, and a clip library's data through both object-file encodings.
#include "tests/engine/scene/SceneFileTestSupport.h"
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/engine/scene/animation/AnimationTestSupport.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/scene/animation/XAnimClip.h"
#include "engine/scene/animation/XAnimClipLibraryData.h"
#include "engine/scene/animation/XAnimInfo.h"
#include "engine/scene/animation/XAnimInstance.h"
#include "engine/scene/animation/XAnimScheduler.h"
#include "engine/scene/animation/XAttributeMap.h"
#include "engine/scene/animation/XExpandedAnimInfo.h"
#include "engine/scene/animation/ZefAnimationUnit.h"

#include <cstring>
#include <string>

namespace {

// Pins down what the animation classes show to the rest of the engine and to stored files. The
// first tests look classes up by name, compare them with a table and query two objects for their
// interfaces. A parameterised test then checks each listed field by its index, so a field that is
// moved, renamed or given another type fails under its own case name. Finally LibraryData builds a
// small tree of containers, which is saved and loaded in binary and in XML, and ExpectSameData
// compares each copy with the original.
TEST(AnimationUnit, RegistersItsNineClasses)
{
    const char* expected[][3] = {
        {"XAnimClipLibraryData", "{253EAF0A-F501-4453-88E3-643BF0B79745}", "2"},
        {"XAnimClip", "{8DD2E4F6-99E2-4C1E-9070-4498B8F57723}", "2"},
        {"XAnimChannel", "{A30A4D28-1B58-4E94-BA56-116B8FE56C60}", "2"},
        {"XAttributeMap", "{4CF6F042-9E52-4010-91BF-13B82E02E802}", "2"},
        {"XAnimInfo", "{14624473-D780-41E2-A511-FFB1086D7520}", "2"},
        {"XExpandedAnimInfo", "{2D480BE2-E5E7-4B69-B028-607F5A52C870}", "2"},
        {"XAnimClipLibrary", "{FFC0E26A-719A-4819-9779-47CCF9BEF3B2}", "0"},
        {"XAnimInstance", "{D2049281-6CDC-4A5D-B381-00FBFAE67494}", "0"},
        {"XAnimScheduler", "{FC69321E-4514-4E4C-8FD9-5A20E9AED62F}", "0"},
    };
    // The kind is kept as text so that a row fits in one array of strings; std::to_string brings
    // the class's number into the same form.
    for (const auto& [name, guid, kind] : expected) {
        ZefClass* cls = ZefFindClassByName(name);
        // The lines below dereference cls, so an unknown name has to end the test here.
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_EQ(ZefCompareGuid(*cls->GetGuid(), ZefMakeGuid(guid)), 0) << name;
        EXPECT_EQ(std::to_string(cls->GetKind()), kind) << name;
        EXPECT_TRUE(cls->IsRegistered()) << name;
    }
    EXPECT_STREQ(ZefUnit_XSAnim().Name, "XSAnim");
}

TEST(AnimationUnit, InstanceAndSchedulerAnswerTheirInterfaces)
{
    ZefPtr<XAnimInstance> instance = NewScene<XAnimInstance>();
    ZefPtr<XAnimScheduler> scheduler = NewScene<XAnimScheduler>();
    // Only the first element spells out the pair type. The list's element type is deduced from it,
    // and the braced elements after it are converted to that type.
    for (const auto& [object, iid] : {std::pair<ZefObjectBase*, const ZefGuid*>{instance.Get(), &XAnimInstance::kIid},
                                      {instance.Get(), &ZefObjectBase::kIid},
                                      {scheduler.Get(), &XAnimScheduler::kIid},
                                      {scheduler.Get(), &ZefObjectBase::kIid}}) {
        void* answer = nullptr;
        ASSERT_EQ(object->QueryInterface(*iid, &answer), S_OK);
        // A successful QueryInterface hands out a reference of its own, which has to be given
        // back; the ZefPtr still keeps the object alive.
        static_cast<XUnknown*>(answer)->Release();
    }
}

// "Class.Field": index, type text and default text.
struct FieldCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* Name;
    // A function and not a class pointer, so the class is asked for when the test runs and not
    // while the table is built during static initialisation.
    ZefClass* (*Class)();
    uint32_t Index;
    const char* Field;
    // The value type's name, wrapped in "Array<...>" for array fields.
    const char* Type;
};

class AnimationDataFields : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(AnimationDataFields, AreDeclaredInOrder)
{
    XContainerClass* cls = XContainerClass::From(GetParam().Class());
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->Initialise(), S_OK);
    XField* field = cls->GetField(GetParam().Index);
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->GetName(), GetParam().Field);
    // For an array field the value type names the element only. The wrapper is added here, so an
    // array of Float32 reads "Array<Float32>".
    std::string type = field->GetValueType()->GetName();
    if (field->IsArray())
        type = "Array<" + type + ">";
    EXPECT_EQ(type, GetParam().Type);
}

// Turns a class into a plain function whose address can stand in the table, since a type cannot be
// stored there.
template <class T> ZefClass* ClassOf()
{
    return &T::sClass;
}

// Indices start at 0 in each class and follow the declaration order. Several classes have a field
// with the same name, such as "Name" or "Flags", so the case names carry a prefix to stay
// distinct.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimationDataFields,
    ::testing::Values(FieldCase{"LibraryName", &ClassOf<XAnimClipLibraryData>, 0, "Name", "String"},
                      FieldCase{"LibraryMap", &ClassOf<XAnimClipLibraryData>, 1, "AttributeMap", "Container"},
                      FieldCase{"LibraryClips", &ClassOf<XAnimClipLibraryData>, 2, "AnimClips", "Array<Container>"},
                      FieldCase{"ClipName", &ClassOf<XAnimClip>, 0, "Name", "String"},
                      FieldCase{"ClipDuration", &ClassOf<XAnimClip>, 1, "Duration", "Float32"},
                      FieldCase{"ClipChannels", &ClassOf<XAnimClip>, 2, "AnimChannels", "Array<Container>"},
                      FieldCase{"MustContribute", &ClassOf<XAnimChannel>, 0, "MustContribute", "Boolean"},
                      FieldCase{"IsWeighted", &ClassOf<XAnimChannel>, 1, "IsWeighted", "Boolean"},
                      FieldCase{"IsStatic", &ClassOf<XAnimChannel>, 2, "IsStatic", "Boolean"},
                      FieldCase{"IsLinear", &ClassOf<XAnimChannel>, 3, "IsLinear", "Boolean"},
                      FieldCase{"PreInfinity", &ClassOf<XAnimChannel>, 4, "PreInfinity", "Enum"},
                      FieldCase{"PostInfinity", &ClassOf<XAnimChannel>, 5, "PostInfinity", "Enum"},
                      FieldCase{"KeyArray", &ClassOf<XAnimChannel>, 6, "KeyArray", "Array<Float32>"},
                      FieldCase{"NodePath", &ClassOf<XAttributeMap>, 0, "NodePath", "Array<String>"},
                      FieldCase{"Field", &ClassOf<XAttributeMap>, 1, "Field", "Array<Uint8>"},
                      FieldCase{"SubEntry", &ClassOf<XAttributeMap>, 2, "SubEntry", "Array<Uint8>"},
                      FieldCase{"MapFlags", &ClassOf<XAttributeMap>, 3, "Flags", "Array<Uint16>"},
                      FieldCase{"HasAnimatedAlpha", &ClassOf<XAnimInfo>, 0, "HasAnimatedAlpha", "Boolean"},
                      FieldCase{"HasAnimatedColor", &ClassOf<XAnimInfo>, 1, "HasAnimatedColor", "Boolean"},
                      FieldCase{"ExpandedFlags", &ClassOf<XExpandedAnimInfo>, 0, "Flags", "Uint32"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(AnimationData, ANewChannelHasNoRuleOutsideItsKeys)
{
    ZefPtr<XAnimChannel> channel = NewScene<XAnimChannel>();
    // Both rules start out invalid, so code that builds a channel has to choose them itself, as
    // LibraryData does.
    EXPECT_EQ(channel->m_PreInfinity, kInfinityInvalid);
    EXPECT_EQ(channel->m_PostInfinity, kInfinityInvalid);
    EXPECT_EQ(channel->m_KeyArray.GetCount(), 0u);
}

// Builds one map with two entries and one clip with two channels. ExpectSameData has these counts
// written into it, so the two functions must change together.
ZefPtr<XAnimClipLibraryData> LibraryData()
{
    ZefPtr<XAnimClipLibraryData> data = NewScene<XAnimClipLibraryData>();
    data->m_Name = "soldier";
    ZefPtr<XAttributeMap> map = NewScene<XAttributeMap>();
    // Edit sets the element count and returns a writable pointer, so both slots can be filled
    // directly.
    XString* paths = map->m_NodePath.Edit(2);
    paths[0] = "root|arm";
    paths[1] = "root|leg";
    map->m_Field.Edit(2)[1] = 7;
    map->m_SubEntry.Edit(2)[1] = 2;
    // Two flags are combined, so a reader that kept only one of the bits would be noticed.
    map->m_Flags.Edit(2)[0] = kAnimTargetCore | kAnimBlendNormalise;
    data->SetAttributeMap(map.Get());
    ZefPtr<XAnimClip> clip = NewScene<XAnimClip>();
    clip->m_Name = "run";
    clip->m_Duration = 1.5f;
    for (int i = 0; i < 2; ++i) {
        ZefPtr<XAnimChannel> channel = NewScene<XAnimChannel>();
        // Only channel 0 contributes. These containers store channels as they are, so the second
        // one must also come back from a file.
        channel->m_MustContribute = i == 0;
        channel->m_IsWeighted = true;
        channel->m_PreInfinity = kInfinityCycle;
        channel->m_PostInfinity = kInfinityOscillate;
        float* keys = channel->m_KeyArray.Edit(kAnimKeyValueCount);
        // Channel 0 gets 0, 1, 2 and so on, channel 1 gets 0.5, 1.5, 2.5. The values differ
        // between the channels and are exact in binary, so they can be compared bit for bit after
        // passing through text.
        for (uint32_t k = 0; k < kAnimKeyValueCount; ++k)
            keys[k] = float(k) + 0.5f * float(i);
        EXPECT_EQ(clip->m_AnimChannels.Append(channel.Get()), S_OK);
    }
    EXPECT_EQ(data->m_AnimClips.Append(clip.Get()), S_OK);
    return data;
}

// Here a is the original and b the loaded copy. A failed ASSERT leaves only this function, and the
// calling test goes on.
void ExpectSameData(XAnimClipLibraryData* a, XAnimClipLibraryData* b)
{
    EXPECT_STREQ(b->m_Name.GetText(), a->m_Name.GetText());
    // The map is reached through a pointer, so a copy that lost it must stop here before the loop
    // reads from it.
    ASSERT_NE(b->m_AttributeMap, nullptr);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_STREQ(b->m_AttributeMap->m_NodePath[i].GetText(), a->m_AttributeMap->m_NodePath[i].GetText());
        EXPECT_EQ(b->m_AttributeMap->m_Field[i], a->m_AttributeMap->m_Field[i]);
        EXPECT_EQ(b->m_AttributeMap->m_SubEntry[i], a->m_AttributeMap->m_SubEntry[i]);
        EXPECT_EQ(b->m_AttributeMap->m_Flags[i], a->m_AttributeMap->m_Flags[i]);
    }
    ASSERT_EQ(b->m_AnimClips.GetCount(), 1u);
    XAnimClip* x = a->m_AnimClips[0];
    XAnimClip* y = b->m_AnimClips[0];
    EXPECT_STREQ(y->m_Name.GetText(), x->m_Name.GetText());
    EXPECT_EQ(y->m_Duration, x->m_Duration);
    ASSERT_EQ(y->m_AnimChannels.GetCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        XAnimChannel* p = x->m_AnimChannels[i];
        XAnimChannel* q = y->m_AnimChannels[i];
        EXPECT_EQ(q->m_MustContribute, p->m_MustContribute);
        EXPECT_EQ(q->m_IsWeighted, p->m_IsWeighted);
        EXPECT_EQ(q->m_PreInfinity, p->m_PreInfinity);
        EXPECT_EQ(q->m_PostInfinity, p->m_PostInfinity);
        // The count must be right before memcmp reads that many floats from both arrays.
        ASSERT_EQ(q->m_KeyArray.GetCount(), kAnimKeyValueCount);
        EXPECT_EQ(std::memcmp(q->m_KeyArray.GetData(), p->m_KeyArray.GetData(), kAnimKeyValueCount * sizeof(float)), 0);
    }
}

TEST(AnimationData, ClipLibraryDataRoundTripsThroughBothEncodings)
{
    ZefPtr<XAnimClipLibraryData> data = LibraryData();
    // Starts as a failure, so a load that never sets the result cannot pass for a good one.
    ZefResult result = E_FAIL;
    ZefPtr<XAnimClipLibraryData> binary =
        LoadRoot<XAnimClipLibraryData, XBinaryObjectIn>(SaveBinary(data.Get()), &result, nullptr);
    ASSERT_EQ(result, S_OK);
    ASSERT_TRUE(binary);
    ExpectSameData(data.Get(), binary.Get());
    // The XML copy is made from the original and not from the binary copy, so a fault in one
    // encoding cannot show up as a fault in the other.
    ZefPtr<XAnimClipLibraryData> xml =
        LoadRoot<XAnimClipLibraryData, XXmlObjectIn>(SaveXml(data.Get()), &result, "Root");
    ASSERT_EQ(result, S_OK);
    ASSERT_TRUE(xml);
    ExpectSameData(data.Get(), xml.Get());
}

} // namespace
