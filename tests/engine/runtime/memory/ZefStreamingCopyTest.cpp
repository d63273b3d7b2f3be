// Copies past the caches land every byte where memcpy would, whatever the sizes and the
// alignment of both ends, and touch nothing outside the destination range.
#include "engine/runtime/memory/ZefStreamingCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(ZefStreamingCopy, EverySizeAndAlignmentCopiesExactly)
{
    std::vector<uint8_t> from(4096 + 256);
    for (size_t i = 0; i < from.size(); ++i)
        from[i] = uint8_t(i * 131 + 7);
    const size_t sizes[] = {0, 1, 15, 63, 64, 65, 127, 128, 129, 1000, 1024, 3600, 4096};
    for (size_t size : sizes)
        for (size_t toOffset : {0, 1, 16, 33, 63})
            for (size_t fromOffset : {0, 5, 48}) {
                SCOPED_TRACE(testing::Message() << size << " bytes, to +" << toOffset << ", from +" << fromOffset);
                alignas(64) static uint8_t to[4096 + 256];
                std::fill(std::begin(to), std::end(to), uint8_t(0xEE));
                ZefStreamingCopy(to + toOffset, from.data() + fromOffset, size);
                ZefStreamingCopyFence();
                for (size_t i = 0; i < toOffset; ++i)
                    ASSERT_EQ(to[i], 0xEE) << "before, at " << i;
                for (size_t i = 0; i < size; ++i)
                    ASSERT_EQ(to[toOffset + i], from[fromOffset + i]) << "at " << i;
                for (size_t i = toOffset + size; i < sizeof to; ++i)
                    ASSERT_EQ(to[i], 0xEE) << "after, at " << i;
            }
}
