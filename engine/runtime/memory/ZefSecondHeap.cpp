/*
 * Hands out and takes back blocks inside one fixed stretch of memory. It keeps two views that must
 * agree: the row of blocks, walked by sizes and back distances, and a size-ordered tree of the
 * free ones. Alloc takes a block out of the tree, cuts it if the remainder can stand as a block,
 * and files that remainder; Free joins a block with its free neighbours and files the result. Size
 * is the tree's key, so it changes only while a block is out of the tree. The tree methods take no
 * lock and rely on the caller holding m_lock.
 */
#include "engine/runtime/memory/ZefSecondHeap.h"

#include "engine/runtime/memory/ZefHeapGranule.h"

#include <cstring>
#include <vector>

// Block layout: word 0 (32 bits) is the size in bytes, header included, with bit 31 set
// while the block is in use; word 1 is the distance back to the start of the previous
// block. A free block then carries its parent, right child (size >= its own) and left
// child (smaller) in the tree.
namespace {

// Sizes stay at or below 2^30, so bit 31 is free to carry the flag.
constexpr uint32_t kInUse = 0x80000000u;
// Byte offsets from the block's start. The links lie over what is payload while the block is in
// use, so they mean something only in a free block.
constexpr size_t kParent = 8;
constexpr size_t kRight = 16;
constexpr size_t kLeft = 24;

uint32_t Word(const uint8_t* block, size_t at)
{
    uint32_t v;
    std::memcpy(&v, block + at, sizeof v);
    return v;
}
void SetWord(uint8_t* block, size_t at, uint32_t v)
{
    std::memcpy(block + at, &v, sizeof v);
}

size_t SizeOf(const uint8_t* block)
{
    return Word(block, 0) & ~kInUse;
}
bool InUse(const uint8_t* block)
{
    return (Word(block, 0) & kInUse) != 0;
}
size_t BackOf(const uint8_t* block)
{
    return Word(block, 4);
}
void SetSize(uint8_t* block, size_t size, bool inUse)
{
    SetWord(block, 0, uint32_t(size) | (inUse ? kInUse : 0));
}
void SetBack(uint8_t* block, size_t back)
{
    SetWord(block, 4, uint32_t(back));
}

uint8_t* Link(const uint8_t* block, size_t at)
{
    uint8_t* p;
    std::memcpy(&p, block + at, sizeof p);
    return p;
}
void SetLink(uint8_t* block, size_t at, uint8_t* p)
{
    std::memcpy(block + at, &p, sizeof p);
}

} // namespace

ZefResult ZefSecondHeap::Init(void* memory, size_t size)
{
    if (!memory || (reinterpret_cast<uintptr_t>(memory) & (kGranule - 1)) != 0)
        return E_INVALIDARG;
    // Rounds down to whole granules: 100 bytes become 96, which leaves 64 for the first free block
    // once both sentinels are taken off.
    size &= ~(kGranule - 1);
    if (size < kMinHeapBytes || size > kMaxHeapBytes)
        return E_INVALIDARG;

    std::lock_guard<std::mutex> guard(m_lock);
    m_base = static_cast<uint8_t*>(memory);
    m_size = size;
    m_end = m_base + size;

    // Start sentinel: one granule marked in use, so no block ever merges backwards past it.
    m_first = m_base;
    SetSize(m_first, kGranule, true);
    SetBack(m_first, 0);

    // End sentinel: in use with size 0, so nothing merges forwards past it.
    m_endSentinel = m_end - kGranule;
    uint8_t* block = m_first + kGranule;
    size_t freeBytes = size_t(m_endSentinel - block);
    SetSize(block, freeBytes, false);
    SetBack(block, kGranule);
    SetSize(m_endSentinel, 0, true);
    SetBack(m_endSentinel, freeBytes);

    m_root = nullptr;
    // File reads the size from the header and compares it with other nodes, so the header is
    // written and the root cleared first.
    File(block);
    m_bytesInUse = 0;
    return S_OK;
}

void* ZefSecondHeap::Alloc(size_t n)
{
    // Checked before the header is added, so the sum below cannot wrap and the rounded size still
    // fits a 32-bit word.
    if (n > kMaxHeapBytes)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_base)
        return nullptr;
    // A request for 100 bytes needs 108 with the header and becomes 112; one for 8 needs 16 and is
    // raised to 32, so that the block can hold its tree links once freed.
    size_t need = ZefRoundUp16(n + kHeaderBytes);
    if (need < kMinBlockBytes)
        need = kMinBlockBytes;

    uint8_t* node = m_root;
    if (!node)
        return nullptr;
    if (n > kSmallRequestLimit) {
        // Large: the end of the largest block, keeping the front of the heap for small ones.
        while (Link(node, kRight))
            node = Link(node, kRight);
        size_t size = SizeOf(node);
        if (size < need)
            return nullptr;
        // Taken out before its size changes: a node whose key shrank in place would break the
        // order of the tree.
        Remove(node);
        // With 1024 bytes free and 320 needed, the front 704 stay free and the caller gets the
        // last 320. A remainder of only 16 could not hold the links, so the block is then handed
        // out whole and counted at its full size.
        if (size - need >= kMinBlockBytes) {
            uint8_t* front = node;
            size_t frontSize = size - need;
            node = front + frontSize;
            SetSize(front, frontSize, false);
            SetSize(node, need, false);
            SetBack(node, frontSize);
            // The block behind the cut must now step back by the new, shorter distance, or a later
            // merge would start from the wrong header.
            SetBack(node + need, need);
            File(front);
            size = need;
        }
        SetSize(node, size, true);
        m_bytesInUse += size;
        return node + kHeaderBytes;
    }

    // Small: the first node large enough on the right spine, then down the left side as
    // long as a smaller block still fits.
    while (node && SizeOf(node) < need)
        node = Link(node, kRight);
    if (!node)
        return nullptr;
    // Stops at the first left child that is too small, without looking into that child's right
    // side, so the pick fits but need not be the tightest one.
    while (Link(node, kLeft) && SizeOf(Link(node, kLeft)) >= need)
        node = Link(node, kLeft);
    size_t size = SizeOf(node);
    Remove(node);
    // The caller keeps the front here and the remainder behind it is filed, the reverse of the
    // large case.
    if (size - need >= kMinBlockBytes) {
        uint8_t* rest = node + need;
        size_t restSize = size - need;
        SetSize(rest, restSize, false);
        SetBack(rest, need);
        SetBack(rest + restSize, restSize);
        File(rest);
        size = need;
    }
    SetSize(node, size, true);
    m_bytesInUse += size;
    return node + kHeaderBytes;
}

ZefResult ZefSecondHeap::Free(void* memory)
{
    std::lock_guard<std::mutex> guard(m_lock);
    uint8_t* p = static_cast<uint8_t*>(memory);
    // The lowest address Alloc can return lies past the start sentinel and one header, 24 bytes
    // from the base.
    if (!m_base || !p || p < m_first + kGranule + kHeaderBytes || p >= m_endSentinel)
        return E_INVALIDARG;
    uint8_t* block = p - kHeaderBytes;
    if (size_t(block - m_base) % kGranule != 0 || !InUse(block))
        return E_INVALIDARG;
    size_t size = SizeOf(block);
    // The size must be one Alloc could have set, stay before the end sentinel, and be repeated as
    // the back distance of the block that follows.
    if (size < kMinBlockBytes || size % kGranule != 0 || size > size_t(m_endSentinel - block) ||
        BackOf(block + size) != size)
        return E_INVALIDARG;

    m_bytesInUse -= size;
    uint8_t* prev = block - BackOf(block);
    // One look to each side is enough, since two free blocks are never left side by side. Freeing
    // 64 bytes between free blocks of 32 and 128 files a single block of 224.
    if (!InUse(prev)) {
        Remove(prev);
        size += SizeOf(prev);
        block = prev;
    }
    // Correct with or without the backward merge: block moved back by exactly the bytes that size
    // gained.
    uint8_t* next = block + size;
    if (!InUse(next)) {
        Remove(next);
        size += SizeOf(next);
        next = block + size;
    }
    SetSize(block, size, false);
    SetBack(next, size);
    File(block);
    return S_OK;
}

// Takes no lock, because Verify calls it while holding m_lock and std::mutex cannot be locked
// twice by one thread. Both sentinels count as inside.
bool ZefSecondHeap::Contains(const void* p) const
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return m_base && b >= m_base && b < m_end;
}

size_t ZefSecondHeap::BytesInUse() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bytesInUse;
}

size_t ZefSecondHeap::LargestFreeBlock() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const uint8_t* node = m_root;
    if (!node)
        return 0;
    // Larger and equal sizes go right, so the node with no right child at the end of this path is
    // the largest.
    while (Link(node, kRight))
        node = Link(node, kRight);
    return SizeOf(node);
}

size_t ZefSecondHeap::FreeBlockCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    size_t count = 0;
    for (const uint8_t* b = m_first; b < m_endSentinel; b += SizeOf(b))
        count += InUse(b) ? 0 : 1;
    return count;
}

// Leaf insertion: smaller sizes to the left, equal and larger to the right.
void ZefSecondHeap::File(uint8_t* block)
{
    SetLink(block, kLeft, nullptr);
    SetLink(block, kRight, nullptr);
    if (!m_root) {
        SetLink(block, kParent, nullptr);
        m_root = block;
        return;
    }
    size_t size = SizeOf(block);
    uint8_t* node = m_root;
    for (;;) {
        size_t side = size < SizeOf(node) ? kLeft : kRight;
        uint8_t* child = Link(node, side);
        if (!child) {
            SetLink(node, side, block);
            SetLink(block, kParent, node);
            return;
        }
        node = child;
    }
}

// Puts `with` (may be null) where `block` hangs in the tree.
void ZefSecondHeap::Replace(uint8_t* block, uint8_t* with)
{
    uint8_t* parent = Link(block, kParent);
    if (with)
        SetLink(with, kParent, parent);
    if (!parent)
        m_root = with;
    else if (Link(parent, kLeft) == block)
        SetLink(parent, kLeft, with);
    else
        SetLink(parent, kRight, with);
}

void ZefSecondHeap::Remove(uint8_t* block)
{
    uint8_t* left = Link(block, kLeft);
    uint8_t* right = Link(block, kRight);
    if (!left) {
        Replace(block, right);
        return;
    }
    if (!right) {
        Replace(block, left);
        return;
    }
    // Two children: the smallest node of the right subtree takes the block's place.
    uint8_t* successor = right;
    while (Link(successor, kLeft))
        successor = Link(successor, kLeft);
    // The successor has no left child, so its right child, or null, can simply move up.
    Replace(successor, Link(successor, kRight));
    // Read again because the line above may have changed them. If the successor is the block's own
    // right child, the block's right link now names the successor's child; the old value would
    // make the successor its own child.
    left = Link(block, kLeft);
    right = Link(block, kRight);
    SetLink(successor, kLeft, left);
    SetLink(successor, kRight, right);
    if (left)
        SetLink(left, kParent, successor);
    if (right)
        SetLink(right, kParent, successor);
    Replace(block, successor);
}

ZefResult ZefSecondHeap::Verify() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_base)
        return S_OK;
    size_t freeBlocks = 0;
    size_t inUse = 0;
    size_t prevSize = 0;
    bool prevFree = false;
    const uint8_t* b = m_first;
    if (SizeOf(b) != kGranule || !InUse(b))
        return E_FAIL;
    for (; b < m_endSentinel;) {
        size_t size = SizeOf(b);
        if (size == 0 || size % kGranule != 0 || size > size_t(m_endSentinel - b))
            return E_FAIL;
        if (b != m_first && BackOf(b) != prevSize)
            return E_FAIL;
        bool isFree = !InUse(b);
        // Free merges both ways, so two free blocks in a row mean that a merge was missed.
        if (isFree && prevFree)
            return E_FAIL;
        if (isFree)
            ++freeBlocks;
        else if (b != m_first)
            inUse += size;
        prevFree = isFree;
        prevSize = size;
        b += size;
    }
    if (b != m_endSentinel || BackOf(b) != prevSize || !InUse(b) || SizeOf(b) != 0)
        return E_FAIL;
    if (inUse != m_bytesInUse)
        return E_FAIL;

    // The tree: parent links, ordering bounds, and every node a free block of the heap.
    struct Item
    {
        const uint8_t* node;
        const uint8_t* parent;
        // The sizes allowed at this node, both ends included, narrowed on the way down from the
        // root.
        size_t low, high;
    };
    std::vector<Item> stack;
    size_t nodes = 0;
    if (m_root)
        stack.push_back({m_root, nullptr, 0, SIZE_MAX});
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        // The range test comes first, so a stray link is caught before its header is read.
        if (!Contains(it.node) || InUse(it.node) || Link(it.node, kParent) != it.parent)
            return E_FAIL;
        size_t size = SizeOf(it.node);
        // Counting nodes against the free blocks found above also ends the walk if the links form
        // a loop.
        if (size < it.low || size > it.high || ++nodes > freeBlocks)
            return E_FAIL;
        // Left is strictly smaller and right may be equal: below a node of 64, the left side
        // allows up to 63 and the right side starts at 64.
        if (const uint8_t* l = Link(it.node, kLeft))
            stack.push_back({l, it.node, it.low, size - 1});
        if (const uint8_t* r = Link(it.node, kRight))
            stack.push_back({r, it.node, size, it.high});
    }
    // Fewer nodes than free blocks means that some free block is missing from the tree, where
    // Alloc would not find it.
    return nodes == freeBlocks ? S_OK : E_FAIL;
}
