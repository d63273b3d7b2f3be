// Piece-set files: the built sets read, and broken or hostile files refused with one line.
#include "tests/code/brantle/land/generators/GeneratorTestSupport.h"

#include "code/brantle/land/generators/PieceSetFile.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/io/XMemoryStream.h"

#include <cmath>
#include <string>

namespace {

// Turns objects into file bytes and back in memory, so a test can cut or spoil a set without
// touching the disk. Written and Read share only the string, each with a stream of its own.
class PieceSetFiles : public GeneratorFixture
{
protected:
    // The bytes of a binary object file holding the object.
    static std::string Written(ZefObjectBase* object)
    {
        ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
        {
            // The inner block lets go of this writer before the buffer is fetched, so the bytes
            // are copied only once writing is over.
            ZefPtr<XBinaryObjectOut> out(XBinaryObjectOut::Create());
            EXPECT_EQ(out->SetStream(memory.Get()), S_OK);
            EXPECT_EQ(out->WriteReference(object, nullptr), S_OK);
        }
        void* data = nullptr;
        uint32_t capacity = 0;
        if (ZefFailed(memory->GetBuffer(&data, &capacity)) || data == nullptr)
            return std::string();
        // The length comes from GetSize, since capacity may exceed what was written. Giving it
        // explicitly also keeps zero bytes, which would otherwise end the string early.
        return std::string(static_cast<const char*>(data), memory->GetSize());
    }
    static ZefResult Read(const std::string& bytes, ZefPtr<ZNTemplateSet>* set)
    {
        // Writing leaves the position at the end, so the stream is rewound before the reader gets
        // it.
        ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
        uint32_t written = 0;
        (void)memory->Write(bytes.data(), uint32_t(bytes.size()), &written);
        (void)memory->Seek(0, kZefSeekSet, nullptr);
        return ReadPieceSetStream(memory.Get(), "test", set);
    }
};

TEST_F(PieceSetFiles, TheCastleSetsLoadWithTheirPieces)
{
    struct Case
    {
        const char* Name;
        uint32_t Templates;
        uint32_t Roots;
    };
    for (const Case& c : {Case{"CamelotWalls", 3, 0}, Case{"CamelotButtresses", 3, 0}, Case{"CamelotForts", 3, 1},
                          Case{"CamelotLargeDetails", 3, 0}}) {
        ZefPtr<ZNTemplateSet> set;
        // Stops the test on failure, because the lines below use the set without a null check.
        ASSERT_EQ(LoadPieceSetFile(c.Name, &set), S_OK) << c.Name;
        ASSERT_EQ(set->m_Templates.GetCount(), c.Templates) << c.Name;
        uint32_t roots = 0;
        for (uint32_t i = 0; i < set->m_Templates.GetCount(); ++i) {
            const ZNTemplate* t = set->m_Templates[i];
            roots += t->m_RandomRoot ? 1 : 0;
            ASSERT_NE(t->GetOutline(), nullptr) << c.Name;
            EXPECT_GT(t->GetOutline()->GetChildCount(), 0u) << c.Name;
            EXPECT_GT(t->m_Bounds.GetCount(), 0u) << c.Name;
        }
        EXPECT_EQ(roots, c.Roots) << c.Name;
    }
}

TEST_F(PieceSetFiles, BrokenAndHostileSetsAreRefused)
{
    ZefPtr<ZNTemplate> fine = MakeTemplate("Fine", 1.0f, true, {{0x80000001u, {0, 0, 0}, 0.0f}});
    ZefPtr<ZNTemplate> wild = MakeTemplate("Wild", 1.0f, true, {{0x80000001u, {NAN, 0, 0}, 0.0f}});
    ZefPtr<ZNTemplate> lost = MakeTemplate("Lost", 1.0f, true);
    lost->m_PreviewName = "Preview.Stone";
    lost->m_PreviewScale = {1.0f, INFINITY, 1.0f};
    ZefPtr<ZNTemplate> huge = MakeTemplate("Huge", 1.0f, true);
    // MakeTemplate already gave this piece one box, so adding kMaxTemplateBounds more ends exactly
    // one over the limit.
    for (uint32_t i = 0; i < kMaxTemplateBounds; ++i) {
        ZefPtr<ZNLumpBoundBox> box(static_cast<ZNLumpBoundBox*>(ZNLumpBoundBox::sClass.CreateInstance()));
        (void)huge->m_Bounds.Append(box.Get());
    }
    ZefPtr<ZNTemplateSet> many = MakeSet({});
    // The <= makes one entry more than the limit; all of them point to the same valid template, so
    // only their number is wrong.
    for (uint32_t i = 0; i <= kMaxPieceSetTemplates; ++i)
        (void)many->m_Templates.Append(fine.Get());
    ZefPtr<LandFrameStore> frame = MakeStore("NotASet", 1, 1, 1);
    // The temporary set lives until the end of the whole statement, so its plain pointer stays
    // valid while Written runs.
    const std::string good = Written(MakeSet({fine.Get()}).Get());
    struct Case
    {
        const char* What;
        std::string Bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"short", "MOI"},
        {"garbage", std::string(64, '\x7f')},
        {"cut", good.substr(0, good.size() / 2)},
        {"a frame", Written(frame.Get())},
        {"a connector not a number", Written(MakeSet({wild.Get()}).Get())},
        {"too many boxes", Written(MakeSet({huge.Get()}).Get())},
        {"a preview size not a number", Written(MakeSet({lost.Get()}).Get())},
        {"too many templates", Written(many.Get())},
    };
    ZefPtr<ZNTemplateSet> set;
    // The unspoilt set must load first, which shows that the refusals below come from the damage.
    // It also leaves set filled, so the first refused case proves that a failed read empties it.
    ASSERT_EQ(Read(good, &set), S_OK);
    EXPECT_EQ(set->m_Templates.GetCount(), 1u);
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.Bytes, &set), E_FAIL) << c.What;
        EXPECT_FALSE(set) << c.What;
    }
    for (const char* name : {"", "../Tweak", "No Such", "NoSuchSet"})
        EXPECT_EQ(LoadPieceSetFile(name, &set), E_FAIL) << name;
}

} // namespace
