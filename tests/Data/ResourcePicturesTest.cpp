// The pictures the game's resource tables and particle table name are in the built data: each
// bitmap row's file lies in one of the folders the game mounts (as the picture or its converted
// twin, names matched without regard to case as the data folder's lookup does), and every sprite
// set or trail texture a particle emitter names is a registered bitmap row.
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/flow/AppDataService.h"
#include "code/brantle/flow/GameResourceTables.h"
#include "code/brantle/frontend/ZNFE_BorderResources.h"
#include "code/brantle/frontend/ZNFE_ListCellPictures.h"
#include "code/brantle/hud/ActiveGribHudInfoEntity.h"
#include "code/brantle/hud/SecondaryWeaponGraphicEntity.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path kData = ZEF_DATA_DIR;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Every file of the built data folder by its lower-case path below it.
const std::set<std::string>& BuiltFiles()
{
    static const std::set<std::string> files = [] {
        std::set<std::string> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kData))
            if (entry.is_regular_file())
                found.insert(Lower(fs::relative(entry.path(), kData).generic_string()));
        return found;
    }();
    return files;
}

// Whether the game finds the picture: in a mounted folder, itself or its converted twin.
bool GameFindsPicture(const std::string& file)
{
    size_t count = 0;
    const char* const* folders = ZNGetDataFolders(&count);
    std::vector<std::string> roots{""};
    for (size_t i = 0; i < count; ++i) {
        const std::string folder = folders[i];
        if (folder.rfind("Data/", 0) == 0)
            roots.push_back(folder.substr(5) + "/");
    }
    for (const std::string& root : roots)
        for (const char* suffix : {"", ".zef"})
            if (BuiltFiles().count(Lower(root + file + suffix)) != 0)
                return true;
    return false;
}

std::vector<ZefBitmapResourceRow> AllBitmapRows()
{
    std::vector<ZefBitmapResourceRow> rows = ZNGetGameBitmapRows();
    uint32_t count = 0;
    const ZefBitmapResourceRow* border = ZNFE_GetBorderBitmapRows(&count);
    rows.insert(rows.end(), border, border + count);
    const ZefBitmapResourceRow* cells = ZNFE_GetListCellBitmapRows(&count);
    rows.insert(rows.end(), cells, cells + count);
    return rows;
}

TEST(ResourcePictures, EveryBitmapRowsPictureIsInTheBuiltData)
{
    const std::vector<ZefBitmapResourceRow> rows = AllBitmapRows();
    ASSERT_GT(rows.size(), 50u);
    for (const ZefBitmapResourceRow& row : rows) {
        ASSERT_NE(row.ImageFile, nullptr) << row.Name;
        EXPECT_TRUE(GameFindsPicture(row.ImageFile)) << row.Name << ": no picture " << row.ImageFile;
    }
}

// The HUD loads a weapon's own picture into its weapon icons when the weapon is chosen or carried:
// every picture it may ask for is there, the picture of no weapon too.
TEST(ResourcePictures, EveryWeaponPictureTheHudLoadsIsInTheBuiltData)
{
    for (int32_t id = -1; id <= int32_t(kInventorySize); ++id) {
        const std::string file = ActiveGribHudInfoEntity::GetWeaponImageFile(id);
        EXPECT_TRUE(GameFindsPicture(file)) << "weapon " << id << ": no picture " << file;
    }
    for (int32_t id : {int32_t(kWeaponDynamite), int32_t(kWeaponLandmine), int32_t(kWeaponSheep)}) {
        const std::string file = SecondaryWeaponGraphicEntity::GetCarriedImageFile(id);
        EXPECT_TRUE(GameFindsPicture(file)) << "carried weapon " << id << ": no picture " << file;
    }
}

TEST(ResourcePictures, APictureThatIsNotThereIsNotFound)
{
    EXPECT_FALSE(GameFindsPicture("NoSuchPicture.tga"));
    EXPECT_TRUE(GameFindsPicture("ropetrail.TGA")) << "names match whatever their case";
}

TEST(ResourcePictures, EverySpriteSetAndTrailTextureOfTheParticleTableIsABitmapRow)
{
    std::set<std::string> names;
    for (const ZefBitmapResourceRow& row : AllBitmapRows())
        names.insert(row.Name);
    std::ifstream bank(kData / "Tweak" / "PartTwk.xml");
    ASSERT_TRUE(bank) << "the particle table is built";
    std::stringstream text;
    text << bank.rdbuf();
    const std::string xml = text.str();
    const std::regex spriteSet("<SpriteSet>([^<]*)</SpriteSet>");
    size_t named = 0;
    for (std::sregex_iterator it(xml.begin(), xml.end(), spriteSet), end; it != end; ++it) {
        // A trail names its texture, then after a comma the sprites drawn on it.
        std::stringstream parts((*it)[1].str());
        for (std::string part; std::getline(parts, part, ',');) {
            if (part.empty())
                continue;
            ++named;
            EXPECT_EQ(names.count(part), 1u) << "no bitmap row for " << part;
        }
    }
    EXPECT_GT(named, 0u);
}

} // namespace
