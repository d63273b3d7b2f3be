/*
 * Prepares the land that random landscape tests run on, builds small templates and sets in code,
 * and reduces a generated land to one number for comparison. The constructor puts the castle
 * values, the piece-set folder and the heightmap in place before a test body runs, and the
 * destructor clears the folder again. Templates and sets are handed back as owning pointers, while
 * the digest only reads what it is given.
 */
#include "tests/code/brantle/land/generators/GeneratorTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/generators/PieceSetFile.h"
#include "code/brantle/land/generators/RandomLandGenerators.h"
#include "engine/kernel/tasks/LogicEntity.h"

#include <cstring>

namespace {

constexpr uint32_t kGeneratorTestSection = 14;

// Mixes in one byte at a time, XOR before a multiply that wraps modulo 2^64, so byte order counts.
// Passing the last result back as h chains several blocks; a size of 0 returns h unchanged.
uint64_t GeneratorDigestBytes(uint64_t h, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

} // namespace

GeneratorFixture::GeneratorFixture()
{
    SetUint("Camelot.NumCastles", 3);
    SetUint("Camelot.CastleSize.Min", 2);
    SetUint("Camelot.CastleSize.Max", 5);
    SetPieceSetFolder(ZEF_DATA_DIR "/Maps/Sets/");
    ZefPtr<HeightmapLogicEntity> heightmap(
        static_cast<HeightmapLogicEntity*>(HeightmapLogicEntity::sClass.CreateInstance()));
    EXPECT_NE(ZNAddChildEntity(m_Land.Get(), heightmap.Get()), kNoTask);
    // A plain pointer that holds no reference: the local one ends with the constructor, so tests
    // rely on the heightmap's place under m_Land.
    m_Heightmap = GetHeightmapLogicEntity();
}

GeneratorFixture::~GeneratorFixture()
{
    FinishRandomLand();
    SetPieceSetFolder(nullptr);
}

void GeneratorFixture::SetUint(const char* name, uint32_t value)
{
    (void)m_Data->DeleteResource(XString(name)); // a new name has none to delete
    EXPECT_EQ(m_Data->AddResource(XString(name), value, kGeneratorTestSection, 0), S_OK) << name;
}

ZefPtr<ZNTemplate> GeneratorFixture::MakeTemplate(const char* name, float h, bool root,
                                                  std::initializer_list<ConnectorSpec> connectors)
{
    ZefPtr<ZNTemplate> t(static_cast<ZNTemplate*>(ZNTemplate::sClass.CreateInstance()));
    if (h > 0.0f) {
        ZefPtr<ZNLumpBoundBox> box(static_cast<ZNLumpBoundBox*>(ZNLumpBoundBox::sClass.CreateInstance()));
        // The half extent is stored divided by 2.3809526, so an h of 2 becomes about 0.84.
        box->m_Size = {h / 2.3809526f, h / 2.3809526f, h / 2.3809526f};
        (void)t->m_Bounds.Append(box.Get());
    }
    for (const ConnectorSpec& spec : connectors) {
        ZefPtr<ZNLumpConnector> c(static_cast<ZNLumpConnector*>(ZNLumpConnector::sClass.CreateInstance()));
        c->m_Flags = spec.Flags;
        c->m_Position = spec.Position;
        c->m_Orientation = {0.0f, spec.Yaw, 0.0f};
        (void)t->m_Connectors.Append(c.Get());
    }
    ZefPtr<LandFrameStore> outline = MakeStore(name, 1, 1, 1, 1);
    t->SetOutline(outline.Get());
    t->m_RandomRoot = root;
    return t;
}

ZefPtr<ZNTemplateSet> GeneratorFixture::MakeSet(std::initializer_list<ZNTemplate*> templates)
{
    ZefPtr<ZNTemplateSet> set(static_cast<ZNTemplateSet*>(ZNTemplateSet::sClass.CreateInstance()));
    for (ZNTemplate* t : templates)
        (void)set->m_Templates.Append(t);
    return set;
}

uint64_t DigestGeneratedLand(const LandFrameStore* root, const float* heights)
{
    uint64_t h = 1469598103934665603ull;
    if (root != nullptr)
        for (uint32_t i = 0; i < root->GetChildCount(); ++i) {
            const auto* frame = static_cast<const LandFrameStore*>(root->GetChild(i));
            // The added 1 takes in the closing zero byte, which keeps a name from running into the
            // bytes after it. A frame without an outline still adds one such byte below.
            h = GeneratorDigestBytes(h, frame->m_Name.c_str(), std::strlen(frame->m_Name.c_str()) + 1);
            h = GeneratorDigestBytes(h, &frame->m_Position, sizeof(XVector3));
            h = GeneratorDigestBytes(h, &frame->m_Orientation, sizeof(XVector3));
            const auto* outline =
                frame->GetChildCount() > 0 ? static_cast<const LandFrameStore*>(frame->GetChild(0)) : nullptr;
            const char* name = outline != nullptr ? outline->m_Name.c_str() : "";
            h = GeneratorDigestBytes(h, name, std::strlen(name) + 1);
        }
    if (heights != nullptr)
        h = GeneratorDigestBytes(h, heights, sizeof(float) * kHeightmapSamples);
    return h;
}
