// The front end's short sounds: each plays through the game's sounds, the oldest is let go once
// more are held than the ring keeps, the rest go together at the end, and without sound nothing
// plays at all.
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/access/ZNShortSounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
class ShortSoundsTestSounds : public ZNGameSounds
{
public:
    void StopMusic() override {}
    uint32_t PlaySound(const char* name) override
    {
        Played.push_back(name);
        return std::string(name) == "Missing" ? 0 : uint32_t(Played.size());
    }
    void SetEnvelope(uint32_t, uint32_t, float) override {}
    float GetVolume(uint32_t) override { return 1.0f; }
    void SetVolume(uint32_t, float) override {}
    void ReleaseSound(uint32_t sound) override { Released.push_back(sound); }

    std::vector<std::string> Played;
    std::vector<uint32_t> Released;
};

TEST(ShortSounds, TheOldestGoesWhenTheRingIsFullAndTheRestAtTheEnd)
{
    ShortSoundsTestSounds sounds;
    ZNSetGameSounds(&sounds);
    ZNPlayShortSound("");      // no name: nothing
    ZNPlayShortSound(nullptr); // the same
    for (uint32_t i = 0; i < kZNShortSoundsHeld; ++i)
        ZNPlayShortSound("Click");
    EXPECT_EQ(sounds.Played.size(), size_t(kZNShortSoundsHeld));
    EXPECT_TRUE(sounds.Released.empty());
    EXPECT_EQ(ZNShortSoundsHeldCount(), kZNShortSoundsHeld);
    ZNPlayShortSound("Highlight");
    EXPECT_EQ(sounds.Released, std::vector<uint32_t>{1});
    ZNPlayShortSound("Missing"); // a sound not in the banks holds nothing
    EXPECT_EQ(sounds.Released, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(ZNShortSoundsHeldCount(), kZNShortSoundsHeld - 1);
    ZNReleaseShortSounds();
    EXPECT_EQ(sounds.Released.size(), size_t(kZNShortSoundsHeld + 1));
    EXPECT_EQ(ZNShortSoundsHeldCount(), 0u);

    // Without sound nothing plays and nothing is held.
    ZNSetGameSounds(nullptr);
    ZNPlayShortSound("Click");
    EXPECT_EQ(ZNShortSoundsHeldCount(), 0u);
    EXPECT_EQ(sounds.Played.size(), size_t(kZNShortSoundsHeld + 2));
}
} // namespace
