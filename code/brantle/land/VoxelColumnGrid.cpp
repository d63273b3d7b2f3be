/*
 * Lays a column grid over a plain word array. The constructor and EditColumns accept an array only
 * after the same header check; a view that fails it keeps zero sizes, so its reads give 0 without
 * touching the array.
 */
#include "code/brantle/land/VoxelColumnGrid.h"

#include <cstring>

namespace {

bool HeaderFits(const uint32_t* words, uint32_t count)
{
    if (count < VoxelColumnGrid::kHeaderWords)
        return false;
    // Multiplied in 64 bits because 65536 x 65536 would wrap to 0 in 32. A 32 x 32 grid needs 1027
    // in word 2 and at least 1027 words.
    const uint64_t columns = uint64_t(words[0]) * words[1];
    return words[0] <= 64 && words[1] <= 64 && words[2] == columns + VoxelColumnGrid::kHeaderWords &&
           count >= columns + VoxelColumnGrid::kHeaderWords;
}

} // namespace

VoxelColumnGrid::VoxelColumnGrid(const MFieldArray<uint32_t>& array)
{
    const uint32_t* words = array.GetData();
    if (!HeaderFits(words, array.GetCount()))
        return;
    m_Width = words[0];
    m_Depth = words[1];
    // Points into the array's own storage, so the view must not be used after that storage is
    // replaced or freed.
    m_Columns = words + kHeaderWords;
}

uint32_t* VoxelColumnGrid::Make(MFieldArray<uint32_t>& array, uint32_t width, uint32_t depth)
{
    const uint32_t count = width * depth + kHeaderWords;
    // The old contents can be discarded because every word is written below.
    uint32_t* words = array.Edit(count, kMFieldDiscard);
    if (words == nullptr)
        return nullptr;
    words[0] = width;
    words[1] = depth;
    words[2] = count;
    std::memset(words + kHeaderWords, 0, size_t(width) * depth * sizeof(uint32_t));
    return words + kHeaderWords;
}

uint32_t* VoxelColumnGrid::EditColumns(MFieldArray<uint32_t>& array)
{
    const uint32_t count = array.GetCount();
    if (!HeaderFits(array.GetData(), count))
        return nullptr;
    // Making the array private may move it to another block, so the columns are taken from this
    // result.
    uint32_t* words = array.Edit(count);
    return words == nullptr ? nullptr : words + kHeaderWords;
}
