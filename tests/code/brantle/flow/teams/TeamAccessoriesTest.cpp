// Accessories and speech banks: the accessory pop-up's list by kind without locked accessories,
// and sample lines of a speech bank that load the bank once.
#include "tests/code/brantle/flow/teams/TeamControlTestSupport.h"

#include "code/brantle/data/access/ZNAudioBanks.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Checks the rows built for the accessory list and the handling of speech banks when sample lines
// are played. The list is made from accessory records in the data manager, and each row carries
// the messages it sends when highlighted or selected. For speech, this class stands in for both
// the sound and the bank interface and makes no sound, noting calls in the order they arrive. It
// is installed through two global setters, so it must be taken out again after each test.
class AccessoryTestAudio : public ZNGameSounds, public ZNAudioBanks
{
public:
    void StopMusic() override {}
    // The count after adding serves as the sound's id: the first sound is 1, the second 2, and 0
    // is never handed out.
    uint32_t PlaySound(const char* name) override
    {
        Played.push_back(name);
        return uint32_t(Played.size());
    }
    void SetEnvelope(uint32_t, uint32_t, float) override {}
    float GetVolume(uint32_t) override { return 1.0f; }
    void SetVolume(uint32_t, float) override {}
    void ReleaseSound(uint32_t sound) override { Released.push_back(sound); }
    void LoadBank(const char* name) override { Loaded.push_back(name); }
    void UnloadBank(const char* name) override { Unloaded.push_back(name); }
    // Always false, so a bank loaded only once is owed to the service remembering it, not to an
    // answer from here.
    bool IsBankLoaded(const char*) override { return false; }
    bool LoadLevelMusic(const char*) override { return false; }
    void UnloadLevelBanks() override {}
    uint8_t LoadSpeechBank(uint32_t, const char*) override { return kZNNoLipSyncTable; }
    void UnloadSpeechBanks() override {}
    void PauseSounds() override {}
    void ResumeSounds() override {}

    std::vector<std::string> Played;
    std::vector<uint32_t> Released;
    std::vector<std::string> Loaded;
    std::vector<std::string> Unloaded;
};

class TeamAccessoriesTest : public TeamControlTest
{
protected:
    // The audio object is a local of the test body and no longer exists at this point, so both
    // globals are cleared before the base class tears down the rest.
    void TearDown() override
    {
        ZNSetGameSounds(nullptr);
        ZNSetAudioBanks(nullptr);
        TeamControlTest::TearDown();
    }
    // The mesh id is derived from the record's name: "Hat.Band" gets "Hat.Band.Mesh". An empty
    // textId is allowed and makes the list fall back on that mesh.
    void AddAccessory(const char* name, AttachmentTypeEnum type, const char* textId)
    {
        auto* accessory = AddRecord<ZNFE_GribAttachments>(name);
        accessory->SetType(type);
        accessory->m_MeshTextNameID = textId;
        accessory->m_MeshID = (std::string(name) + ".Mesh").c_str();
    }
};

TEST_F(TeamAccessoriesTest, TheHatListOffersHatsAndPartialHatsAfterTheNothingRow)
{
    auto* list = AddRecord<ZNFE_ListBoxContents>("ZNFEP.OutfitList");
    AddValue("FETXT.Nothing", "Nothing");
    AddAccessory("Hat.Top", kAttachmentHat, "FETXT.TopHat");
    AddAccessory("Hat.Band", kAttachmentPartialHat, "");
    AddAccessory("Gloves.Red", kAttachmentGloves, "FETXT.RedGloves");
    SendText("ZNMsg.CreateAttachmentsList", "Hats");
    // One row for nothing, one hat and one partial hat; the gloves are left out.
    ASSERT_EQ(list->m_Rows.GetCount(), 3u);
    const ZNFE_ListBoxRows* nothing = list->m_Rows[0];
    ASSERT_EQ(nothing->m_Messages_Selected.GetCount(), 5u);
    // The accessory's name follows the dollar sign; on this row it is empty, so no hat is named.
    EXPECT_EQ(nothing->m_Messages_Selected[0], "ZNMsg.AttachHat$");
    EXPECT_EQ(nothing->m_Messages_Highlighted[3], "ZNMsg.SetDataResource^ZND.CurrentAttachment^ZN.Mesh.Nothing");
    // The data store's order decides the order of the rows; the front end sorts them.
    const ZNFE_ListBoxRows* top = list->m_Rows[1];
    const ZNFE_ListBoxRows* band = list->m_Rows[2];
    // Swaps only the two local pointers, not the rows, so the checks below hold for either order.
    if (top->m_Index != "FETXT.TopHat")
        std::swap(top, band);
    EXPECT_EQ(top->m_Messages_Selected[0], "ZNMsg.AttachHat$Hat.Top");
    // The accessory was given no position, so all three numbers are zero, written with six
    // decimals.
    EXPECT_EQ(top->m_Messages_Highlighted[0], "ZNMsg.SetDataResource^ZND.Vector.Position^0.000000,0.000000,0.000000");
    // Without a text id the mesh stands in.
    EXPECT_EQ(band->m_Messages_Selected[0], "ZNMsg.AttachHat$Hat.Band");
    EXPECT_EQ(band->m_Messages_Highlighted[3], "ZNMsg.SetDataResource^ZND.CurrentAttachment^Hat.Band.Mesh");
    SendText("ZNMsg.CreateAttachmentsList", "Gloves");
    // Two rows, not five: the list is emptied before it is filled for another kind.
    EXPECT_EQ(list->m_Rows.GetCount(), 2u);
    InfoLogCapture log;
    SendText("ZNMsg.CreateAttachmentsList", "Boots");
    EXPECT_NE(log.Text().find("Invalid attachment type : Boots\n"), std::string::npos);
}

TEST_F(TeamAccessoriesTest, SamplesOfOneBankLoadItOnceAndAnotherBankReplacesIt)
{
    AccessoryTestAudio audio;
    ZNSetGameSounds(&audio);
    ZNSetAudioBanks(&audio);
    SetText("User.Speech", "voclassi");
    Broadcast("FE.PlayRandomSpeech");
    Broadcast("FE.PlayRandomSpeech");
    ASSERT_EQ(audio.Played.size(), 2u);
    // Sample names start with the bank's name without its leading "vo", here "classi.". A search
    // backwards from position 0 can match only at the start.
    EXPECT_EQ(audio.Played[0].rfind("classi.", 0), 0u);
    EXPECT_EQ(audio.Loaded, std::vector<std::string>{"voclassi"});
    EXPECT_EQ(audio.Released, std::vector<uint32_t>{1}); // the first sample stopped for the second
    SetText("User.Speech", "vofrench");
    Broadcast("FE.PlayRandomSpeech");
    // The old bank is unloaded when the chosen one changes, so the service holds one speech bank
    // at a time.
    EXPECT_EQ(audio.Unloaded, std::vector<std::string>{"voclassi"});
    EXPECT_EQ(audio.Loaded.back(), "vofrench");
    EXPECT_EQ(m_Service->GetLoadedSpeechBank(), "vofrench");
    // With sound gone nothing more plays.
    ZNSetGameSounds(nullptr);
    Broadcast("FE.PlayRandomSpeech");
    // Three samples were played before the sound was taken away, and the request without it adds
    // none.
    EXPECT_EQ(audio.Played.size(), 3u);
    // Sound is back but no bank is chosen; the count must stay at three for this reason alone.
    SetText("User.Speech", "");
    ZNSetGameSounds(&audio);
    Broadcast("FE.PlayRandomSpeech");
    EXPECT_EQ(audio.Played.size(), 3u);
}

} // namespace
