#pragma once
// CheckedArray: a fixed-size array of bytes, 16-bit words, 32-bit words or floats whose every
// access is range-tested, and CheckedArrayCursor, which walks one under the same tests. The
// heightmap terrain, the land generators and the mesh builder keep their grids in them.
//
// A failed test prints one line on the console, "ERROR - CHECKED_ARRAY_ASSERT failure at
// <this header>(<check>)", with the number of the check (CheckedArrayCheck), and the program goes
// on: nothing is thrown, the caller is not told, and the access touches nothing outside the array
// (a failed read yields a zeroed stand-in element, a failed write lands in it; a failed copy,
// fill or read copies nothing). An array either owns its storage (Allocate) or wraps storage that
// belongs to someone else (Wrap); only owned storage is freed. Arrays of 32-bit words double as
// bit arrays: bit i is bit i mod 32 of word i / 32. Main thread only.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

class XStream;

// The checks, by the numbers their reports carry.
enum CheckedArrayCheck : int
{
    kCheckWrapNullStart = 35,    // a view with a null start but a non-zero count
    kCheckAllocateNegative = 50, // allocating fewer than 0 elements
    kCheckAllocateOccupied = 51, // allocating into an array that has storage or is owned
    kCheckAllocateFailed = 54,   // the allocation returned nothing
    kCheckFreeNotOwned = 72,     // freeing storage the array does not own
    kCheckIndex = 81,            // an element (or bit) index outside the array
    kCheckReadNoStream = 87,     // reading from no stream
    kCheckReadSize = 88,         // reading fewer than 0 bytes or more than the array holds
    kCheckFillNoStorage = 95,    // filling an array without storage
    kCheckCopyCounts = 102,      // copying between arrays of different counts
    kCheckCopyCursorNull = 112,  // copying from a cursor without an array
    kCheckCopyCursorMoved = 113, // copying from a cursor that is not at its array's start
    kCheckTakeNull = 151,        // take-then-step: null cursor or array
    kCheckTakeBefore = 153,      //   before the start
    kCheckTakeEnd = 154,         //   at or past the end
    kCheckStepNull = 161,        // step-then-take: null cursor or array
    kCheckStepBefore = 163,      //   new position before the start
    kCheckStepEnd = 164,         //   new position at or past the end
    kCheckAdvanceNull = 170,     // advance by n: null cursor or array
    kCheckAdvanceBefore = 172,   //   new position before the start
    kCheckAdvanceEnd = 173,      //   new position at or past the end
    kCheckOffsetNull = 179,      // a new cursor n further: null cursor or array
    kCheckOffsetBefore = 182,    //   position before the start
    kCheckOffsetEnd = 183,       //   position at or past the end
    kCheckPeekNull = 201,        // the element n further: null cursor or array
    kCheckPeekBefore = 203,      //   position before the start
    kCheckPeekEnd = 204,         //   position at or past the end
};

// Prints the report line of a failed check.
void ReportCheckedArrayFailure(int check);
// Tests watch the reports: while a hook is set it receives each report line instead of the
// console. Null restores the console.
using CheckedArrayReportHook = void (*)(const char* line, void* user);
void SetCheckedArrayReportHook(CheckedArrayReportHook hook, void* user);

namespace checkedarray {
// Raw storage for the arrays (nullptr when there is none to be had) and a whole-stream read.
void* AllocateBytes(size_t bytes);
void FreeBytes(void* block);
ZefResult ReadBytes(XStream* stream, void* buffer, uint32_t bytes);
} // namespace checkedarray

template <class T> class CheckedArrayCursor;

template <class T> class CheckedArray
{
    static_assert(std::is_trivially_copyable_v<T>, "checked arrays hold plain values");

public:
    CheckedArray() = default;
    ~CheckedArray()
    {
        if (m_Owned)
            Release();
    }
    CheckedArray(const CheckedArray&) = delete;
    CheckedArray& operator=(const CheckedArray&) = delete;

    // Views count elements from data, which stays its owner's (an owned block is freed first).
    void Wrap(T* data, int32_t count)
    {
        if (m_Owned)
            Release();
        if (data == nullptr && count != 0) {
            ReportCheckedArrayFailure(kCheckWrapNullStart);
            count = 0;
        }
        m_Data = data;
        m_Count = count < 0 ? 0 : count;
    }

    // Storage of count zeroed elements, owned. The label names the owner while debugging.
    void Allocate(int32_t count, const char* /*label*/)
    {
        if (count < 0) {
            ReportCheckedArrayFailure(kCheckAllocateNegative);
            return;
        }
        if (m_Data != nullptr || m_Owned) {
            ReportCheckedArrayFailure(kCheckAllocateOccupied);
            return;
        }
        // Even an empty array has storage (so that a fill on it is no failure).
        void* block = checkedarray::AllocateBytes(sizeof(T) * size_t(count > 0 ? count : 1));
        if (block == nullptr) {
            ReportCheckedArrayFailure(kCheckAllocateFailed);
            return;
        }
        std::memset(block, 0, sizeof(T) * size_t(count > 0 ? count : 1));
        m_Data = static_cast<T*>(block);
        m_Count = count;
        m_Owned = true;
    }

    // Releases owned storage; a view is only forgotten, with a report.
    void Free()
    {
        if (m_Data != nullptr && !m_Owned) {
            ReportCheckedArrayFailure(kCheckFreeNotOwned);
            return;
        }
        Release();
    }

    void Fill(const T& value)
    {
        if (m_Data == nullptr) {
            ReportCheckedArrayFailure(kCheckFillNoStorage);
            return;
        }
        for (int32_t i = 0; i < m_Count; ++i)
            m_Data[i] = value;
    }

    void Copy(const CheckedArray& from)
    {
        if (from.m_Count != m_Count) {
            ReportCheckedArrayFailure(kCheckCopyCounts);
            return;
        }
        if (m_Count > 0 && (m_Data == nullptr || from.m_Data == nullptr)) {
            ReportCheckedArrayFailure(kCheckIndex);
            return;
        }
        if (m_Count > 0 && m_Data != from.m_Data)
            std::memmove(m_Data, from.m_Data, sizeof(T) * size_t(m_Count));
    }

    // The cursor's whole array, when the cursor stands at its start.
    void Copy(const CheckedArrayCursor<T>& from);

    // One read of bytes bytes from the stream into the storage. E_FAIL after a report or when
    // the stream gave fewer bytes.
    ZefResult Read(XStream* stream, int32_t bytes)
    {
        if (stream == nullptr) {
            ReportCheckedArrayFailure(kCheckReadNoStream);
            return E_FAIL;
        }
        if (bytes < 0 || uint64_t(bytes) > sizeof(T) * uint64_t(m_Count) || (bytes > 0 && m_Data == nullptr)) {
            ReportCheckedArrayFailure(kCheckReadSize);
            return E_FAIL;
        }
        return checkedarray::ReadBytes(stream, m_Data, uint32_t(bytes));
    }

    T& operator[](int32_t index)
    {
        if (index < 0 || index >= m_Count || m_Data == nullptr) {
            ReportCheckedArrayFailure(kCheckIndex);
            return StandIn();
        }
        return m_Data[index];
    }
    const T& operator[](int32_t index) const { return const_cast<CheckedArray&>(*this)[index]; }

    // Bit i of a bit array (32-bit words).
    bool TestBit(int32_t bit) const requires std::is_same_v<T, uint32_t>
    {
        return ((*this)[BitWord(bit)] >> (uint32_t(bit) & 31u)) & 1u;
    }
    void SetBit(int32_t bit) requires std::is_same_v<T, uint32_t>
    {
        (*this)[BitWord(bit)] |= 1u << (uint32_t(bit) & 31u);
    }
    void ClearBit(int32_t bit) requires std::is_same_v<T, uint32_t>
    {
        (*this)[BitWord(bit)] &= ~(1u << (uint32_t(bit) & 31u));
    }

    T* GetData() { return m_Data; }
    const T* GetData() const { return m_Data; }
    int32_t GetCount() const { return m_Count; }
    bool HasStorage() const { return m_Data != nullptr; }
    bool IsOwned() const { return m_Owned; }
    // A cursor at the first element.
    CheckedArrayCursor<T> Begin() { return CheckedArrayCursor<T>(m_Data, m_Count); }

    // The element a failed access yields: zeroed before each use.
    static T& StandIn()
    {
        static T standIn;
        standIn = T();
        return standIn;
    }

private:
    // Negative bits land on a negative word, which the index test refuses.
    static int32_t BitWord(int32_t bit) { return bit < 0 ? -1 : bit / 32; }
    void Release()
    {
        if (m_Owned)
            checkedarray::FreeBytes(m_Data);
        m_Data = nullptr;
        m_Count = 0;
        m_Owned = false;
    }

    T* m_Data = nullptr;
    int32_t m_Count = 0;
    bool m_Owned = false;
};

// A position in a CheckedArray: its array's start and count and the current element number.
// Positions move only by tested steps, so they stay between the start and the end (one past the
// last element) of the array.
template <class T> class CheckedArrayCursor
{
public:
    CheckedArrayCursor() = default;
    CheckedArrayCursor(T* start, int32_t count, int32_t position = 0)
        : m_Start(start), m_Count(count), m_Position(position)
    {
    }

    // The current element, then one further (the cursor may come to stand at the end).
    T& TakeThenStep()
    {
        T* element = Element(m_Position, kCheckTakeNull, kCheckTakeBefore, kCheckTakeEnd);
        if (element == nullptr)
            return CheckedArray<T>::StandIn();
        ++m_Position;
        return *element;
    }
    // One further, then the element there.
    T& StepThenTake()
    {
        T* element = Element(int64_t(m_Position) + 1, kCheckStepNull, kCheckStepBefore, kCheckStepEnd);
        if (element == nullptr)
            return CheckedArray<T>::StandIn();
        ++m_Position;
        return *element;
    }
    // n elements further (back for a negative n); the cursor stays where it is after a report.
    void Advance(int32_t n)
    {
        if (Element(int64_t(m_Position) + n, kCheckAdvanceNull, kCheckAdvanceBefore, kCheckAdvanceEnd) != nullptr)
            m_Position += n;
    }
    // A new cursor n elements further; a cursor without an array after a report.
    CheckedArrayCursor Offset(int32_t n) const
    {
        if (Element(int64_t(m_Position) + n, kCheckOffsetNull, kCheckOffsetBefore, kCheckOffsetEnd) == nullptr)
            return CheckedArrayCursor();
        return CheckedArrayCursor(m_Start, m_Count, m_Position + n);
    }
    // The element n further, without moving.
    T& Peek(int32_t n) const
    {
        T* element = Element(int64_t(m_Position) + n, kCheckPeekNull, kCheckPeekBefore, kCheckPeekEnd);
        return element != nullptr ? *element : CheckedArray<T>::StandIn();
    }

    T* GetStart() const { return m_Start; }
    int32_t GetCount() const { return m_Count; }
    int32_t GetPosition() const { return m_Position; }
    bool IsAtStart() const { return m_Position == 0; }

private:
    T* Element(int64_t position, int nullCheck, int beforeCheck, int endCheck) const
    {
        if (m_Start == nullptr) {
            ReportCheckedArrayFailure(nullCheck);
            return nullptr;
        }
        if (position < 0) {
            ReportCheckedArrayFailure(beforeCheck);
            return nullptr;
        }
        if (position >= m_Count) {
            ReportCheckedArrayFailure(endCheck);
            return nullptr;
        }
        return m_Start + position;
    }

    T* m_Start = nullptr;
    int32_t m_Count = 0;
    int32_t m_Position = 0;
};

template <class T> void CheckedArray<T>::Copy(const CheckedArrayCursor<T>& from)
{
    if (from.GetStart() == nullptr) {
        ReportCheckedArrayFailure(kCheckCopyCursorNull);
        return;
    }
    if (!from.IsAtStart()) {
        ReportCheckedArrayFailure(kCheckCopyCursorMoved);
        return;
    }
    if (from.GetCount() > m_Count || m_Data == nullptr) {
        ReportCheckedArrayFailure(kCheckIndex);
        return;
    }
    if (from.GetCount() > 0 && m_Data != from.GetStart())
        std::memmove(m_Data, from.GetStart(), sizeof(T) * size_t(from.GetCount()));
}
