// The generators lay out with the light "STRIP" versions of their piece sets and take the land
// from the full sets when finalised: each piece's land frame holds the full template of its
// number. A full set that does not match its STRIP set (another number of templates) is an
// error that leaves the land empty, as is a STRIP set that is missing.
#include "tests/code/brantle/land/generators/GeneratorTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include "code/brantle/land/generators/PieceSetFile.h"
#include "code/brantle/land/generators/RandomLandGenerators.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class StripPieceSets : public GeneratorFixture
{
protected:
    ~StripPieceSets() override
    {
        std::error_code ignored;
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder, ignored);
    }

    // A folder of the built sets, with the files named in `replace` given the contents of others.
    void CopySets(std::initializer_list<std::pair<const char*, const char*>> replace)
    {
        m_Folder = std::filesystem::temp_directory_path() / ("strip-sets-" + std::to_string(::getpid()) + "/");
        std::filesystem::create_directories(m_Folder);
        const std::filesystem::path built = ZEF_DATA_DIR "/Maps/Sets/";
        for (const auto& entry : std::filesystem::directory_iterator(built))
            std::filesystem::copy_file(entry.path(), m_Folder / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        for (const auto& [name, from] : replace)
            std::filesystem::copy_file(built / from, m_Folder / name,
                                       std::filesystem::copy_options::overwrite_existing);
        m_FolderText = m_Folder.string();
        SetPieceSetFolder(m_FolderText.c_str());
    }

    std::filesystem::path m_Folder;
    std::string m_FolderText;
};

// Every theme: the pieces laid out are STRIP templates (no land of their own, a preview model
// each where their set names one), and every finalised piece holds the land of the full template.
TEST_F(StripPieceSets, TheLayoutIsMadeFromStripSetsAndTheLandFromTheFullOnes)
{
    for (const char* theme : {"CAMELOT", "PREHISTORIC", "ARABIAN", "WILDWEST", "BUILDING"}) {
        SCOPED_TRACE(theme);
        ZefPtr<RandomLandGeneratorService> generator = CreateThemeLandGenerator(theme);
        ASSERT_TRUE(generator);
        generator->Seed(5);
        ASSERT_TRUE(generator->LoadPieceSets());
        GenerateCurrentLandscape();
        ASSERT_FALSE(generator->HasFailed());
        // The layout's boxes belong to pieces whose Outline is the bare named frame.
        ASSERT_FALSE(generator->GetBoxLists().Owners.empty());
        uint32_t previews = 0;
        for (const TemplatePlacement* owner : generator->GetBoxLists().Owners) {
            const ZNTemplate* tmpl = owner->GetTemplate();
            ASSERT_NE(tmpl, nullptr);
            ASSERT_NE(tmpl->GetOutline(), nullptr);
            EXPECT_EQ(tmpl->GetOutline()->GetChildCount(), 0u);
            previews += tmpl->m_PreviewName.GetText()[0] != '\0' ? 1 : 0;
        }
        EXPECT_GT(previews, 0u);
        generator->ReleasePieceSets();
        FinaliseCurrentLandscape();
        ASSERT_FALSE(generator->HasFailed());
        const LandFrameStore* root = generator->GetGeneratorRoot();
        ASSERT_NE(root, nullptr);
        ASSERT_GT(root->GetChildCount(), 0u);
        for (uint32_t i = 0; i < root->GetChildCount(); ++i) {
            const auto* store = static_cast<const LandFrameStore*>(root->GetChild(i));
            ASSERT_EQ(store->GetChildCount(), 1u);
            // The full template's outline: its land frames.
            EXPECT_GT(static_cast<const LandFrameStore*>(store->GetChild(0))->GetChildCount(), 0u) << i;
        }
    }
}

TEST_F(StripPieceSets, FullSetsThatDoNotMatchTheirStripSetsLeaveTheLandEmpty)
{
    struct Case
    {
        const char* What;
        const char* Theme;
        const char* File;
        const char* From;
        const char* Says;
    };
    const Case cases[] = {
        {"a full set of fewer pieces", "CAMELOT", "CamelotWalls.xts", "ArabianPalaces.xts", "STRIP sets hold"},
        {"a full set of more pieces", "ARABIAN", "ArabianPalaces.xts", "CamelotWalls.xts", "STRIP sets hold"},
        {"a missing STRIP set", "WILDWEST", "WildWestRocksSTRIP.xts", "NoSuchSet.xts", "did not load"},
        {"a STRIP set that is no piece set", "BUILDING", "BuildingTypeBSTRIP.xts", "../CarpetCapers.xan",
         "did not load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::filesystem::path from = std::filesystem::path(ZEF_DATA_DIR "/Maps/Sets/") / c.From;
        if (std::filesystem::exists(from)) {
            CopySets({{c.File, c.From}});
        } else {
            CopySets({});
            std::filesystem::remove(m_Folder / c.File);
        }
        ErrorReportCapture errors;
        ZefPtr<LandFrameStore> root;
        root.Attach(GenerateThemeLand(c.Theme, 9));
        EXPECT_EQ(root, nullptr);
        EXPECT_NE(errors.Text().find(c.Says), std::string::npos) << errors.Text();
        FinishRandomLand();
    }
}

} // namespace
