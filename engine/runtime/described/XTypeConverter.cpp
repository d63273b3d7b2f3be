/*
 * Converts arrays of values between two value types by looking up a function for the ordered pair
 * in a map keyed on both types' serial numbers. Convert copies directly when both types are the
 * same object and otherwise calls what Find returns. The first converter constructed publishes
 * itself through g_instance, the class's create function and the core's service table, and its
 * destructor takes back the first two. The templates further down supply the base conversions,
 * which the constructor registers. The start-up functions at the end make the converter and keep
 * one more counted reference in g_held.
 */
#include "engine/runtime/described/XTypeConverter.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/text/XString.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

ZEF_IMPLEMENT_CLASS(XTypeConverter, ZefNoParent, .Kind = kZefKindSingleton)

namespace {
// Not a counted reference. The first constructor sets it and that object's destructor clears it,
// so it does not outlive the object.
XTypeConverter* g_instance = nullptr;
// Serves as the class's create function while a converter is live, so creation through sClass
// gives the existing object instead of a second one. It adds no reference of its own.
ZefObjectBase* ReturnInstance()
{
    return g_instance;
}
} // namespace

XTypeConverter::XTypeConverter()
{
    if (g_instance == nullptr) {
        // Later creations hand out this one until it goes; the core's service table holds it.
        g_instance = this;
        sClass.SetCreateFunction(&ReturnInstance);
        // Cannot fail for an object.
        (void)ZefGetCore()->RegisterService(kClassGuid, this);
    }
    // Runs for a converter that was not published too, because m_functions belongs to each object.
    ZefRegisterBaseTypeConverters(this);
}

XTypeConverter::~XTypeConverter()
{
    // A converter that was not the published one must leave the shared pointer and the create
    // function alone.
    if (g_instance == this) {
        g_instance = nullptr;
        // Puts the ordinary factory back, so that a later Get can build a fresh converter instead
        // of receiving null from ReturnInstance.
        sClass.SetCreateFunction(&XTypeConverter::CreateObject);
    }
}

XTypeConverter* XTypeConverter::GetInstance()
{
    return g_instance;
}

XTypeConverter* XTypeConverter::Get()
{
    // With none live, creation runs the constructor, which sets g_instance for the next call. The
    // result may be null, and both start-up functions test for that.
    if (g_instance != nullptr)
        return g_instance;
    return static_cast<XTypeConverter*>(sClass.CreateInstance());
}

uint32_t XTypeConverter::Key(const XValueType* source, const XValueType* destination)
{
    // The source takes the upper 16 bits and the destination the lower: serials 3 and 5 give
    // 0x00030005, the opposite direction 0x00050003. Serials must fit 16 bits for keys to stay
    // distinct.
    return (uint32_t(source->GetSerial()) << 16) | destination->GetSerial();
}

// Reports registered pairs. For two equal types it answers false unless a function was registered,
// although Convert copies such values without one.
bool XTypeConverter::CanConvert(const XValueType* source, const XValueType* destination)
{
    return Find(source, destination) != nullptr;
}

ZefResult XTypeConverter::ConvertOne(const void* source, const XValueType* sourceType, void* destination,
                                     const XValueType* destinationType)
{
    return Convert(source, sourceType, destination, destinationType, 1);
}

ZefResult XTypeConverter::Convert(const void* source, const XValueType* sourceType, void* destination,
                                  const XValueType* destinationType, uint32_t count)
{
    if (sourceType == nullptr || destinationType == nullptr)
        return E_POINTER;
    // Null arrays are accepted for a count of zero, but the types are required even then.
    if (count != 0 && (source == nullptr || destination == nullptr))
        return E_POINTER;
    // Types are compared by address. Uint32 and Enum are both 32 bits wide, yet they are different
    // objects and need a registered function.
    if (sourceType == destinationType) {
        // Strings and references are copied as values, so their counts stay right.
        switch (sourceType->GetCode()) {
        case kVT_String:
            for (uint32_t i = 0; i < count; ++i)
                static_cast<XString*>(destination)[i] = static_cast<const XString*>(source)[i];
            return S_OK;
        case kVT_Interface:
        case kVT_Container:
            for (uint32_t i = 0; i < count; ++i)
                ZefAssignRef(reinterpret_cast<XUnknown**>(static_cast<ZefObjectBase**>(destination) + i),
                             static_cast<ZefObjectBase* const*>(source)[i]);
            return S_OK;
        default:
            break;
        }
        // The count test keeps null pointers, which are allowed for zero elements, out of memmove.
        // memmove also permits the two arrays to overlap.
        if (count != 0)
            std::memmove(destination, source, size_t(count) * sourceType->GetSize());
        return S_OK;
    }
    XConvertFunction function = Find(sourceType, destinationType);
    if (function == nullptr)
        return E_NOTIMPL;
    return function(source, sourceType, destination, destinationType, count);
}

XConvertFunction XTypeConverter::Register(const XValueType* source, const XValueType* destination,
                                          XConvertFunction function)
{
    if (source == nullptr || destination == nullptr)
        return nullptr;
    // For a new pair operator[] inserts a null entry, so old is null on a first registration.
    XConvertFunction& slot = m_functions[Key(source, destination)];
    XConvertFunction old = slot;
    slot = function;
    // Registering null removes the pair, including an entry operator[] has just inserted. The slot
    // reference is invalid after the erase, which is why old was copied first.
    if (function == nullptr)
        m_functions.erase(Key(source, destination));
    return old;
}

XConvertFunction XTypeConverter::Find(const XValueType* source, const XValueType* destination)
{
    if (source == nullptr || destination == nullptr)
        return nullptr;
    auto it = m_functions.find(Key(source, destination));
    return it != m_functions.end() ? it->second : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Base conversions.

namespace {

// Converts by plain cast, first element to last, so a wider destination must not overlap its
// source. Large integers round in Float32: 16777217 becomes 16777216.
template <class S, class D> ZefResult Widen(const void* s, const XValueType*, void* d, const XValueType*, uint32_t n)
{
    const S* src = static_cast<const S*>(s);
    D* dst = static_cast<D*>(d);
    for (uint32_t i = 0; i < n; ++i)
        dst[i] = D(src[i]);
    return S_OK;
}

ZefResult ByteToBoolean(const void* s, const XValueType*, void* d, const XValueType*, uint32_t n)
{
    const uint8_t* src = static_cast<const uint8_t*>(s);
    uint8_t* dst = static_cast<uint8_t*>(d);
    // Any non-zero byte becomes 1, so 7 is stored as 1.
    for (uint32_t i = 0; i < n; ++i)
        dst[i] = src[i] != 0 ? 1 : 0;
    return S_OK;
}

// Toward zero into 64 bits, then the low bits. Values that no 64-bit integer holds (NaN,
// infinities, huge numbers) give the integer "indefinite" value, whose low bits are 0.
int64_t TruncateToInt64(float f)
{
    // Casting a float outside the int64 range is undefined in C++. 2^63 itself does not fit, hence
    // >=, while -2^63 does, hence the strict comparison.
    if (!std::isfinite(f) || f >= 9223372036854775808.0f || f < -9223372036854775808.0f)
        return INT64_MIN;
    return int64_t(f);
}

// Eight floats at in truncated toward zero to eight 32-bit values at out (which may be in), with
// the low 32 bits of the 64-bit path (TruncateToInt64).
void TruncateBlock(const uint8_t* in, uint8_t* out)
{
#if defined(__SSE2__)
    // The packed truncation answers INT32_MIN for every value an int32 does not hold (and NaN):
    // only lanes holding it are taken again through the 64-bit path.
    __m128i low = _mm_cvttps_epi32(_mm_loadu_ps(reinterpret_cast<const float*>(in)));
    __m128i high = _mm_cvttps_epi32(_mm_loadu_ps(reinterpret_cast<const float*>(in + 16)));
    const __m128i marker = _mm_set1_epi32(INT32_MIN);
    // One bit per lane: bits 0 to 3 for low, 4 to 7 for high. 3000000000.0 in lane 5 sets bit 5
    // and is redone as 0xB2D05E00. A genuine -2147483648.0 is flagged too and comes out unchanged.
    const int suspects = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(low, marker))) |
                         _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(high, marker))) << 4;
    if (suspects != 0) {
        float values[8];
        int32_t lanes[8];
        std::memcpy(values, in, sizeof values);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 4), high);
        for (uint32_t k = 0; k < 8; ++k)
            if (suspects & (1 << k))
                lanes[k] = int32_t(uint32_t(uint64_t(TruncateToInt64(values[k]))));
        low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
        high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 4));
    }
    // Nothing is stored before all eight inputs have been read, which is what allows out to be in.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), high);
#else
    float values[8];
    int32_t lanes[8];
    std::memcpy(values, in, sizeof values);
    for (uint32_t k = 0; k < 8; ++k)
        lanes[k] = int32_t(uint32_t(uint64_t(TruncateToInt64(values[k]))));
    std::memcpy(out, lanes, sizeof lanes);
#endif
}

// Sixteen floats truncated as by TruncateBlock, when every one of them fits an int32 (one test
// for the block); false, with nothing written, when any may not. Inlined: a call per block
// would cost as much as the block.
[[gnu::always_inline]] inline bool TruncateFittingBlock16(const uint8_t* in, uint8_t* out)
{
#if defined(__SSE2__)
    const auto* f = reinterpret_cast<const float*>(in);
    const __m128i a = _mm_cvttps_epi32(_mm_loadu_ps(f));
    const __m128i b = _mm_cvttps_epi32(_mm_loadu_ps(f + 4));
    const __m128i c = _mm_cvttps_epi32(_mm_loadu_ps(f + 8));
    const __m128i d = _mm_cvttps_epi32(_mm_loadu_ps(f + 12));
    const __m128i marker = _mm_set1_epi32(INT32_MIN);
    const __m128i suspects = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(a, marker), _mm_cmpeq_epi32(b, marker)),
                                          _mm_or_si128(_mm_cmpeq_epi32(c, marker), _mm_cmpeq_epi32(d, marker)));
    // A genuine -2147483648.0 also makes the block refuse; the caller then takes TruncateBlock,
    // which gives the right value.
    if (_mm_movemask_epi8(suspects) != 0)
        return false;
    // Stores come after the test, so a refused block still has its input intact when converting in
    // place.
    auto* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o, a);
    _mm_storeu_si128(o + 1, b);
    _mm_storeu_si128(o + 2, c);
    _mm_storeu_si128(o + 3, d);
    return true;
#else
    (void)in;
    (void)out;
    // Without SSE2 every block is refused and the caller uses TruncateBlock instead.
    return false;
#endif
}

// Results wrap to the low bits and do not saturate: 300.7 into Uint8 gives 44, and -1.5 gives 255.
// For a four-byte D and n = 29, elements 0 to 15 go as one block of sixteen, 16 to 23 as a block
// of eight, and 24 to 28 singly. Unaligned loads and memcpy mean neither array needs alignment.
template <class D> ZefResult FromFloat(const void* s, const XValueType*, void* d, const XValueType*, uint32_t n)
{
    const auto* src = static_cast<const uint8_t*>(s);
    auto* dst = static_cast<uint8_t*>(d);
    // Blocks of eight go through the packed truncation; narrower results keep its low bits.
    constexpr uint32_t kBlock = 8;
    uint32_t i = 0;
    if constexpr (sizeof(D) == 4)
        for (; i + 2 * kBlock <= n; i += 2 * kBlock)
            if (!TruncateFittingBlock16(src + size_t(i) * sizeof(float), dst + size_t(i) * sizeof(D))) {
                TruncateBlock(src + size_t(i) * sizeof(float), dst + size_t(i) * sizeof(D));
                TruncateBlock(src + size_t(i + kBlock) * sizeof(float), dst + size_t(i + kBlock) * sizeof(D));
            }
    for (; i + kBlock <= n; i += kBlock) {
        if constexpr (sizeof(D) == 4) {
            TruncateBlock(src + size_t(i) * sizeof(float), dst + size_t(i) * sizeof(D));
        } else {
            // TruncateBlock writes 32 bytes, more than eight narrow results occupy, so the lanes
            // land in a local buffer and are cut down from there.
            uint8_t lanes[kBlock * 4];
            TruncateBlock(src + size_t(i) * sizeof(float), lanes);
            D out[kBlock];
            for (uint32_t k = 0; k < kBlock; ++k) {
                uint32_t lane;
                std::memcpy(&lane, lanes + 4 * k, 4);
                out[k] = D(lane);
            }
            std::memcpy(dst + size_t(i) * sizeof(D), out, sizeof out);
        }
    }
    // At most seven elements remain. They use the same 64-bit truncation as the blocks, so a
    // result does not depend on its position in the array.
    for (; i < n; ++i) {
        float in;
        std::memcpy(&in, src + size_t(i) * sizeof(float), sizeof in);
        const D out = D(uint64_t(TruncateToInt64(in)));
        std::memcpy(dst + size_t(i) * sizeof(D), &out, sizeof out);
    }
    return S_OK;
}

} // namespace

void ZefRegisterBaseTypeConverters(XTypeConverter* c)
{
    // Pairs not listed here, such as Uint8 to Uint16 or Boolean to Float32, make Convert answer
    // E_NOTIMPL unless other code registers them.
    if (c == nullptr)
        return;
    // Boolean bytes are carried over as stored, so a 2 arrives as 2; the opposite direction,
    // ByteToBoolean, normalises to 0 or 1.
    c->Register(&XVT_Boolean, &XVT_Uint8, &Widen<uint8_t, uint8_t>);
    c->Register(&XVT_Boolean, &XVT_Int8, &Widen<uint8_t, uint8_t>);
    c->Register(&XVT_Uint8, &XVT_Boolean, &ByteToBoolean);
    c->Register(&XVT_Boolean, &XVT_Uint16, &Widen<uint8_t, uint16_t>);
    c->Register(&XVT_Boolean, &XVT_Int16, &Widen<uint8_t, int16_t>);
    c->Register(&XVT_Boolean, &XVT_Uint32, &Widen<uint8_t, uint32_t>);
    c->Register(&XVT_Boolean, &XVT_Int32, &Widen<uint8_t, int32_t>);
    c->Register(&XVT_Float32, &XVT_Uint8, &FromFloat<uint8_t>);
    c->Register(&XVT_Float32, &XVT_Int8, &FromFloat<int8_t>);
    c->Register(&XVT_Float32, &XVT_Uint16, &FromFloat<uint16_t>);
    c->Register(&XVT_Float32, &XVT_Int16, &FromFloat<int16_t>);
    c->Register(&XVT_Float32, &XVT_Uint32, &FromFloat<uint32_t>);
    c->Register(&XVT_Float32, &XVT_Int32, &FromFloat<int32_t>);
    c->Register(&XVT_Uint8, &XVT_Float32, &Widen<uint8_t, float>);
    c->Register(&XVT_Uint16, &XVT_Float32, &Widen<uint16_t, float>);
    c->Register(&XVT_Uint32, &XVT_Float32, &Widen<uint32_t, float>);
    c->Register(&XVT_Int8, &XVT_Float32, &Widen<int8_t, float>);
    c->Register(&XVT_Int16, &XVT_Float32, &Widen<int16_t, float>);
    c->Register(&XVT_Int32, &XVT_Float32, &Widen<int32_t, float>);
}

// ---------------------------------------------------------------------------------------------
// Start-up: the converter service with its base conversions, and the reference the compound
// types' text forms hold.

namespace {
// A counted reference, unlike g_instance; ValueTypeInit takes it and ValueTypeCleanup gives it
// back.
XTypeConverter* g_held = nullptr;
} // namespace

ZefResult BaseTypeConvertersInit()
{
    return XTypeConverter::Get() != nullptr ? S_OK : E_FAIL;
}

ZefResult BaseTypeConvertersCleanup()
{
    // Still held elsewhere: it stays registered (S_FALSE); shut-down goes on either way.
    if (ZefCore* core = ZefPeekCore())
        (void)core->ReleaseService(XTypeConverter::kClassGuid);
    return S_OK;
}

ZefResult ValueTypeInit()
{
    // Makes the converter if no earlier step did. On failure g_held stays null, so the cleanup has
    // nothing to release. Pair each successful call with one ValueTypeCleanup.
    g_held = XTypeConverter::Get();
    if (g_held == nullptr)
        return E_FAIL;
    g_held->AddRef();
    return S_OK;
}

ZefResult ValueTypeCleanup()
{
    XTypeConverter* held = g_held;
    // Cleared before the release, which may destroy the converter; a second cleanup then finds
    // null and does nothing.
    g_held = nullptr;
    if (held != nullptr)
        held->Release();
    return S_OK;
}
