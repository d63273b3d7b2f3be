#include "engine/kernel/script/XLuaCtrLibrary.h"

#include "engine/kernel/script/LuaExtras.h"
#include "engine/kernel/script/XLuaContext.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XField.h"
#include "engine/runtime/described/XTypeConverter.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <lua5.1/lua.hpp>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XLuaCtrLibrary, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XLuaCtrLibrary)
ZEF_INTERFACE_ENTRY(XLuaCtrLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaCtrLibrary, XLuaLibrary)
ZEF_END_INTERFACE_MAP()

namespace {

// The userdata of a container value: one counted reference and a second word, which holds the
// engine bytes charged to the scripts for a container the value made (0 for any other).
struct LuaContainerValue
{
    XContainer* Container;
    uintptr_t Charged;
};

// What a container made by a script counts against its outside budget: the object and what
// the engine keeps beside it, and never less than a share that bounds how many a script may
// hold (a chain of containers holding each other is destroyed recursively: its length must
// stay far below what the native stack takes).
constexpr size_t kInstanceOverhead = 64;
constexpr size_t kMinInstanceCharge = XLuaContext::kDefaultOutsideBudget / 4096;

// Every closure of the library carries the two metatables as its first upvalues.
constexpr int kWritableUpvalue = 1;
constexpr int kConstUpvalue = 2;
constexpr int kThirdUpvalue = 3; // the method table (__index) or the array field (array methods)

// Error text of a failed call; the Lua error is raised only after the C++ work has unwound.
struct LuaFailure
{
    char Text[320];
    int Fail(const char* format, const char* argument)
    {
        std::snprintf(Text, sizeof Text, format, argument ? argument : "");
        return -1;
    }
};

// Wraps an implementation so that lua_error never jumps over C++ destructors.
// An implementation's result that asks for Lua's type error naming "ctr" on argument 1.
constexpr int kNotAContainer = -2;

// Wraps an implementation so that lua_error never jumps over C++ destructors: the work runs as
// engine work (its allocations are not refused) and every error is raised after it.
template <int (*Impl)(lua_State*, LuaFailure&)> int LuaEntry(lua_State* L)
{
    int results;
    LuaFailure failure;
    failure.Text[0] = '\0';
    {
        XLuaContext::EngineWork work(L);
        results = Impl(L, failure);
    }
    if (results == kNotAContainer)
        return luaL_typerror(L, 1, "ctr");
    if (results < 0) {
        lua_pushstring(L, failure.Text);
        return lua_error(L);
    }
    return results;
}

XContainer* ToContainerValue(lua_State* L, int index, bool* writable)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    bool isWritable = lua_rawequal(L, -1, lua_upvalueindex(kWritableUpvalue)) != 0;
    bool isConst = !isWritable && lua_rawequal(L, -1, lua_upvalueindex(kConstUpvalue)) != 0;
    lua_pop(L, 1);
    if (!isWritable && !isConst)
        return nullptr;
    auto* value = static_cast<LuaContainerValue*>(lua_touserdata(L, index));
    if (value == nullptr || lua_objlen(L, index) < sizeof(LuaContainerValue))
        return nullptr;
    if (writable != nullptr)
        *writable = isWritable;
    return value->Container;
}

void PushContainerValue(lua_State* L, XContainer* container, bool writable)
{
    if (container == nullptr) {
        lua_pushnil(L);
        return;
    }
    auto* value = static_cast<LuaContainerValue*>(lua_newuserdata(L, sizeof(LuaContainerValue)));
    value->Container = container;
    value->Charged = 0;
    container->AddRef();
    lua_pushvalue(L, lua_upvalueindex(writable ? kWritableUpvalue : kConstUpvalue));
    lua_setmetatable(L, -2);
}

// Makes a container for the script and pushes it as a writable value; make runs only once the
// value exists and the object's size is charged, so neither a Lua memory error nor the budget
// can leave an object behind. False (nothing pushed) when the budget is used up.
template <class Make> bool PushMadeContainer(lua_State* L, const ZefClass* cls, Make make)
{
    auto* value = static_cast<LuaContainerValue*>(lua_newuserdata(L, sizeof(LuaContainerValue)));
    value->Container = nullptr;
    value->Charged = 0;
    lua_pushvalue(L, lua_upvalueindex(kWritableUpvalue));
    lua_setmetatable(L, -2);
    size_t bytes = kInstanceOverhead + (cls->GetClassInfo() != nullptr ? cls->GetClassInfo()->InstanceSize : 0);
    bytes = bytes < kMinInstanceCharge ? kMinInstanceCharge : bytes;
    XLuaContext* context = XLuaContext::FromState(L);
    if (context != nullptr && !context->ChargeOutside(bytes)) {
        lua_pop(L, 1);
        return false;
    }
    XContainer* made = make();
    if (made == nullptr) {
        if (context != nullptr)
            context->RefundOutside(bytes);
        lua_pop(L, 1);
        lua_pushnil(L);
        return true;
    }
    made->AddRef();
    value->Container = made;
    value->Charged = context != nullptr ? bytes : 0;
    return true;
}

// A key as text for messages.
const char* KeyText(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER)
        return lua_tostring(L, index);
    return luaL_typename(L, index);
}

bool IsIntegerCode(uint32_t code)
{
    switch (code) {
    case kVT_Int8:
    case kVT_Uint8:
    case kVT_Int16:
    case kVT_Uint16:
    case kVT_Int32:
    case kVT_Uint32:
    case 13:
    case 14:
        return true;
    default:
        return false;
    }
}

// An integer of any width as a Lua number.
double ReadInteger(const void* data, uint32_t code)
{
    switch (code) {
    case kVT_Int8:
        return *static_cast<const int8_t*>(data);
    case kVT_Uint8:
        return *static_cast<const uint8_t*>(data);
    case kVT_Int16:
        return *static_cast<const int16_t*>(data);
    case kVT_Uint16:
        return *static_cast<const uint16_t*>(data);
    case kVT_Int32:
    case 13:
        return *static_cast<const int32_t*>(data);
    default:
        return *static_cast<const uint32_t*>(data);
    }
}

// Stores a script number into one value of the type. Script numbers are converted from Float32,
// the number type of the data, by the type converter, so small values keep their precision.
//
// A number the field cannot hold is refused rather than stored as something else: NaN and the
// infinities, a number past the largest float for a float field (it would become an infinity),
// and for an integer field one that no 64-bit integer holds (its low bits would be 0).
ZefResult StoreNumber(double number, const XValueType* type, void* data)
{
    uint32_t code = type->GetCode();
    if (!std::isfinite(number) || (code == kVT_Float32 && std::fabs(number) > double(FLT_MAX)) ||
        (IsIntegerCode(code) && (number >= 9223372036854775808.0 || number < -9223372036854775808.0)))
        return E_INVALIDARG;
    float single = float(number);
    if (code == kVT_Float32) {
        std::memcpy(data, &single, sizeof single);
        return S_OK;
    }
    if (code == kVT_Float64) {
        std::memcpy(data, &number, sizeof number);
        return S_OK;
    }
    XTypeConverter* converter = XTypeConverter::Get();
    if (converter != nullptr && converter->CanConvert(&XVT_Float32, type))
        return converter->ConvertOne(&single, &XVT_Float32, data, type);
    if (code == kVT_Boolean) {
        *static_cast<uint8_t*>(data) = single >= 0.5f ? 1 : 0;
        return S_OK;
    }
    return E_NOTIMPL;
}

// Pushes one value of a primitive or compound type: numbers, booleans, strings, compounds as a
// table of their members; other types as their text form. Returns false when nothing fits.
bool PushPlainValue(lua_State* L, const XValueType* type, const void* data)
{
    uint32_t code = type->GetCode();
    if (code == kVT_Boolean) {
        lua_pushboolean(L, *static_cast<const uint8_t*>(data) != 0);
        return true;
    }
    if (IsIntegerCode(code)) {
        lua_pushnumber(L, ReadInteger(data, code));
        return true;
    }
    if (code == kVT_Float32) {
        lua_pushnumber(L, *static_cast<const float*>(data));
        return true;
    }
    if (code == kVT_Float64) {
        lua_pushnumber(L, *static_cast<const double*>(data));
        return true;
    }
    if (code == kVT_String) {
        lua_pushstring(L, static_cast<const XString*>(data)->GetText());
        return true;
    }
    if (!type->IsPrimitive()) {
        uint32_t count = 0;
        XComponentAccessor* const* members = type->GetComponents(&count);
        lua_createtable(L, 0, int(count));
        for (uint32_t i = 0; members != nullptr && i < count; ++i) {
            const uint8_t* at = static_cast<const uint8_t*>(data) + members[i]->GetOffset();
            if (PushPlainValue(L, members[i]->GetType(), at))
                lua_setfield(L, -2, members[i]->GetName());
        }
        return true;
    }
    return false;
}

bool IsNumberEntry(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TNUMBER;
}

// Pushes the member names of a compound type, so that reading members later allocates nothing;
// the count pushed, or -1 (nothing pushed) when the stack has no room.
int PushMemberNames(lua_State* L, const XValueType* type)
{
    uint32_t count = 0;
    XComponentAccessor* const* members = type->GetComponents(&count);
    if (members == nullptr)
        return 0;
    if (!lua_checkstack(L, int(count) + 4))
        return -1;
    for (uint32_t i = 0; i < count; ++i)
        lua_pushstring(L, members[i]->GetName());
    return int(count);
}

// Fills one compound value from a table: members named by the table's keys, else the table's
// entries 1, 2, ... into the members in order. The table is at the given absolute index, the
// member names (PushMemberNames) start at names. Members are read raw: no script code runs.
ZefResult FillCompound(lua_State* L, int table, const XValueType* type, void* data, int names)
{
    uint32_t count = 0;
    XComponentAccessor* const* members = type->GetComponents(&count);
    if (members == nullptr || count == 0)
        return E_NOTIMPL;
    bool named = false;
    for (uint32_t i = 0; i < count; ++i) {
        lua_pushvalue(L, names + int(i));
        lua_rawget(L, table);
        if (IsNumberEntry(L, -1)) {
            named = true;
            ZefResult r = StoreNumber(lua_tonumber(L, -1), members[i]->GetType(),
                                      static_cast<uint8_t*>(data) + members[i]->GetOffset());
            if (ZefFailed(r)) {
                lua_pop(L, 1);
                return r;
            }
        }
        lua_pop(L, 1);
    }
    if (named)
        return S_OK;
    for (uint32_t i = 0; i < count; ++i) {
        lua_rawgeti(L, table, int(i + 1));
        bool isNumber = IsNumberEntry(L, -1);
        double number = lua_tonumber(L, -1);
        lua_pop(L, 1);
        if (!isNumber)
            break;
        ZefResult r = StoreNumber(number, members[i]->GetType(), static_cast<uint8_t*>(data) + members[i]->GetOffset());
        if (ZefFailed(r))
            return r;
    }
    return S_OK;
}

// A Lua number as a 0-based element index (truncated); false for negatives, NaN and huge values.
bool ToIndex(lua_State* L, int index, uint32_t* out)
{
    if (lua_type(L, index) != LUA_TNUMBER)
        return false;
    double number = lua_tonumber(L, index);
    if (!(number >= 0.0) || number >= 4294967296.0)
        return false;
    *out = uint32_t(number);
    return true;
}

void MarkModified(XContainer* container)
{
    container->SetFlags(container->GetFlags() | kZefObjectModified);
}

// Whether a container may be stored into a reference field of the given field's class restriction.
bool FitsReference(const XField* field, XContainer* value)
{
    const XContainerRefInfo* info = static_cast<const XContainerRefInfo*>(field->GetExtra());
    if (value == nullptr || info == nullptr || info->ClassName == nullptr)
        return true;
    ZefClass* wanted = ZefFindClassByName(info->ClassName);
    return wanted != nullptr && value->GetClass()->IsDerivedFrom(wanted);
}

// ---------------------------------------------------------------------------------------------
// Reading fields.

int PushFieldValue(lua_State* L, XContainer* container, const XField* field, bool writable, LuaFailure& failure)
{
    const void* data = field->GetConstPointer(container);
    if (data == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    const XValueType* type = field->GetValueType();
    uint32_t code = type->GetCode();
    if (code == kVT_Container) {
        PushContainerValue(L, *static_cast<XContainer* const*>(data), writable);
        return 1;
    }
    if (code == kVT_Boolean || IsIntegerCode(code) || code == kVT_Float32 || code == kVT_String) {
        PushPlainValue(L, type, data);
        return 1;
    }
    // Everything else reads as its text form (enumerations by name, compounds as numbers).
    ZefPtr<XStringStream> stream(XStringStream::Create());
    if (!stream)
        return failure.Fail("%s cannot be read", field->GetName());
    {
        XTextStream text(stream.Get());
        if (ZefFailed(field->ToText(&text, container)))
            return failure.Fail("%s cannot be read", field->GetName());
    }
    lua_pushstring(L, stream->GetString().GetText());
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Filling an array field from a table.

// Engine memory an array change made or gave back, on top of the context's charge: a container
// the script made (its value at index 1 carries a charge) carries the growth too, so that its
// collection gives it back; what shrank is given back now.
void ChargeToValue(lua_State* L, XLuaContext* context, size_t growth, size_t shrink)
{
    auto* value = lua_type(L, 1) == LUA_TUSERDATA ? static_cast<LuaContainerValue*>(lua_touserdata(L, 1)) : nullptr;
    bool made = value != nullptr && value->Charged != 0;
    if (made)
        value->Charged += growth;
    if (shrink == 0 || context == nullptr)
        return;
    context->RefundOutside(shrink);
    if (made)
        value->Charged -= shrink < value->Charged ? shrink : value->Charged - 1;
}

// A number as Lua writes it ("%.14g"), without making a Lua string.
void FormatLuaNumber(lua_Number number, char (&text)[64])
{
    std::snprintf(text, sizeof text, "%.14g", double(number));
}

int FillArray(lua_State* L, XContainer* container, const MField* field, int table, LuaFailure& failure)
{
    uint32_t n = 0;
    if (ZefFailed(LuaTableLength(L, table, &n)))
        return failure.Fail("%s cannot be filled from this table", field->GetName());
    const XValueType* type = field->GetValueType();
    MFieldElementKind kind = field->GetElementKind();
    bool compound = !type->IsPrimitive();
    uint32_t code = type->GetCode();

    // The size comes from the script: what the array grows by must fit what the script may still
    // hold outside Lua before anything is allocated, and it costs like the instructions that
    // would copy it.
    uint64_t elementBytes = kind == MFieldElementKind::Plain ? type->GetSize() : sizeof(void*);
    uint64_t bytes = uint64_t(n) * elementBytes;
    uint64_t held = uint64_t((*field->SlotOf(container))->GetCount()) * elementBytes;
    size_t growth = bytes > held ? size_t(bytes - held) : 0;
    XLuaContext* context = XLuaContext::FromState(L);
    if (context != nullptr && (bytes > MFieldBlock::kMaxBytes || !context->FitsOutside(growth)))
        return failure.Fail("%s: too many elements", field->GetName());
    if (context != nullptr && !context->ChargeInstructions(int64_t(bytes / XLuaContext::kBytesPerInstruction) + n))
        return failure.Fail("%s", XLuaContext::kTooLongText);

    // Check every entry first, so a refused table leaves the array as it was.
    for (uint32_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, table, int(i));
        int entryType = lua_type(L, -1);
        bool fits = entryType == LUA_TNIL;
        if (!fits) {
            switch (kind) {
            case MFieldElementKind::ContainerRef: {
                bool writable = false;
                XContainer* value = ToContainerValue(L, -1, &writable);
                fits = value != nullptr && writable && FitsReference(field, value);
                break;
            }
            case MFieldElementKind::String:
                fits = entryType == LUA_TSTRING || entryType == LUA_TNUMBER;
                break;
            case MFieldElementKind::Plain:
                fits = compound ? entryType == LUA_TTABLE
                                : entryType == LUA_TNUMBER &&
                                      (code == kVT_Boolean || IsIntegerCode(code) || code == kVT_Float32 ||
                                       code == kVT_Float64 || XTypeConverter::Get()->CanConvert(&XVT_Float32, type));
                break;
            default:
                fits = false;
                break;
            }
        }
        lua_pop(L, 1);
        if (!fits) {
            char entry[32];
            std::snprintf(entry, sizeof entry, "%u", i);
            char text[200];
            std::snprintf(text, sizeof text, "%s: entry %s", field->GetName(), entry);
            return failure.Fail("Invalid table value for %s", text);
        }
    }

    // Everything that can raise a Lua error happens before the new block exists: the names are
    // pushed now and the loop below only reads raw and writes engine memory, so it runs no
    // script code (which could free or replace this very array) and cannot be cut short.
    int names = lua_gettop(L) + 1;
    if ((compound && PushMemberNames(L, type) < 0) || !lua_checkstack(L, 4)) {
        lua_settop(L, names - 1);
        return failure.Fail("%s: too many elements", field->GetName());
    }

    // The elements go into a block of their own that replaces the array only when complete.
    MFieldBlock* fresh = MFieldBlock::GetEmpty(kind);
    void* elements = n == 0 ? nullptr : MField::Detach(&fresh, n, type->GetSize(), 0);
    if ((elements == nullptr && n != 0) || (context != nullptr && !context->ChargeOutside(growth))) {
        if (elements != nullptr)
            fresh->Release();
        lua_settop(L, names - 1);
        return failure.Fail("%s: too many elements", field->GetName());
    }
    // Entries the table leaves nil (and members it does not name) keep what the array held.
    MFieldBlock** slot = field->SlotOf(container);
    const MFieldBlock* current = *slot;
    uint32_t kept = current->GetCount() < n ? current->GetCount() : n;
    ZefResult r = S_OK;
    for (uint32_t i = 0; i < kept && ZefSucceeded(r); ++i) {
        switch (kind) {
        case MFieldElementKind::ContainerRef:
            r = MField::SetRef(&fresh, i, reinterpret_cast<XContainer* const*>(current->Elements())[i]);
            break;
        case MFieldElementKind::String:
            static_cast<XString*>(elements)[i] = reinterpret_cast<const XString*>(current->Elements())[i];
            break;
        default:
            std::memcpy(static_cast<uint8_t*>(elements) + size_t(i) * type->GetSize(),
                        current->Elements() + size_t(i) * type->GetSize(), type->GetSize());
            break;
        }
    }
    for (uint32_t i = 0; i < n && ZefSucceeded(r); ++i) {
        lua_rawgeti(L, table, int(i + 1));
        int entry = lua_gettop(L);
        if (lua_type(L, entry) != LUA_TNIL) {
            switch (kind) {
            case MFieldElementKind::ContainerRef:
                r = MField::SetRef(&fresh, i, ToContainerValue(L, entry, nullptr));
                break;
            case MFieldElementKind::String:
                if (lua_type(L, entry) == LUA_TNUMBER) {
                    char text[64];
                    FormatLuaNumber(lua_tonumber(L, entry), text);
                    static_cast<XString*>(elements)[i] = text;
                } else {
                    static_cast<XString*>(elements)[i] = lua_tostring(L, entry);
                }
                break;
            default: {
                uint8_t* at = static_cast<uint8_t*>(elements) + size_t(i) * type->GetSize();
                r = compound ? FillCompound(L, entry, type, at, names) : StoreNumber(lua_tonumber(L, entry), type, at);
                break;
            }
            }
        }
        lua_pop(L, 1);
    }
    lua_settop(L, names - 1);
    if (ZefFailed(r)) {
        fresh->Release();
        if (context != nullptr)
            context->RefundOutside(growth);
        return failure.Fail("Invalid table value for %s", field->GetName());
    }
    ChargeToValue(L, context, growth, bytes < held ? size_t(held - bytes) : 0);
    MFieldBlock* old = *slot;
    *slot = fresh;
    old->Release();
    MarkModified(container);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Writing fields.

int SetScalarField(lua_State* L, XContainer* container, const XField* field, int value, LuaFailure& failure)
{
    const XValueType* type = field->GetValueType();
    uint32_t code = type->GetCode();
    void* data = field->GetPointer(container);
    if (data == nullptr)
        return failure.Fail("%s cannot be written", field->GetName());
    int valueType = lua_type(L, value);

    if (code == kVT_Container) {
        bool writable = false;
        XContainer* object = nullptr;
        if (valueType != LUA_TNIL) {
            object = ToContainerValue(L, value, &writable);
            if (object == nullptr || !writable)
                return failure.Fail("Invalid value for field %s", field->GetName());
            if (!FitsReference(field, object))
                return failure.Fail("Invalid container class for field %s", field->GetName());
        }
        XContainer** held = static_cast<XContainer**>(data);
        if (object != nullptr)
            object->AddRef();
        XContainer* old = *held;
        *held = object;
        if (old != nullptr)
            old->Release();
        MarkModified(container);
        return 0;
    }

    ZefResult r = E_FAIL;
    switch (valueType) {
    case LUA_TBOOLEAN:
        r = field->SetFromText(container, lua_toboolean(L, value) ? "true" : "false");
        break;
    case LUA_TSTRING:
        r = field->SetFromText(container, lua_tostring(L, value));
        break;
    case LUA_TNUMBER: {
        double number = lua_tonumber(L, value);
        if (type->IsPrimitive() && code != kVT_String && code != kVT_Enum) {
            // Through the type converter into a scratch value, so a refusal changes nothing.
            alignas(16) uint8_t scratch[16] = {};
            if (type->GetSize() <= sizeof scratch) {
                std::memcpy(scratch, data, type->GetSize());
                r = StoreNumber(number, type, scratch);
                if (ZefSucceeded(r))
                    std::memcpy(data, scratch, type->GetSize());
            }
        } else if (code == kVT_String) {
            // A string field takes the number as Lua writes it ("0.1", not "0.10000000000000001"),
            // the same text that filling a string array gives.
            lua_pushvalue(L, value);
            r = field->SetFromText(container, lua_tostring(L, -1));
            lua_pop(L, 1);
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "%.17g", number);
            r = field->SetFromText(container, text);
        }
        break;
    }
    case LUA_TTABLE:
        if (!type->IsPrimitive()) {
            alignas(16) uint8_t scratch[128] = {};
            if (type->GetSize() <= sizeof scratch) {
                std::memcpy(scratch, data, type->GetSize());
                int names = lua_gettop(L) + 1;
                if (PushMemberNames(L, type) >= 0)
                    r = FillCompound(L, value, type, scratch, names);
                lua_settop(L, names - 1);
                if (ZefSucceeded(r))
                    std::memcpy(data, scratch, type->GetSize());
            }
        }
        break;
    default:
        break;
    }
    if (ZefFailed(r))
        return failure.Fail("Invalid value for field %s", field->GetName());
    MarkModified(container);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Array methods. Each closure carries its field, so a method looked up earlier still acts on
// its own array; the container it is called on must be of a class that has that very field.

enum class ArrayMethod
{
    Append,
    Set,
    Remove,
    Insert,
    Get,
};

const MField* MethodField(lua_State* L, XContainer** container, bool* writable, LuaFailure& failure, int* fail)
{
    auto* field = static_cast<const MField*>(lua_touserdata(L, lua_upvalueindex(kThirdUpvalue)));
    *container = ToContainerValue(L, 1, writable);
    if (*container == nullptr || field == nullptr) {
        *fail = failure.Fail("%s: call it as a method of a container (c:Method(...))",
                             field ? field->GetName() : "array method");
        return nullptr;
    }
    if ((*container)->GetContainerClass()->FindField(field->GetName()) != field) {
        *fail = failure.Fail("%s: not a member of this container", field->GetName());
        return nullptr;
    }
    return field;
}

template <ArrayMethod Method> int ArrayMethodImpl(lua_State* L, LuaFailure& failure)
{
    XContainer* container = nullptr;
    bool writable = false;
    int fail = -1;
    const MField* field = MethodField(L, &container, &writable, failure, &fail);
    if (field == nullptr)
        return fail;
    const char* name = field->GetName();
    MFieldBlock** slot = field->SlotOf(container);
    uint32_t count = (*slot)->GetCount();
    bool references = field->GetElementKind() == MFieldElementKind::ContainerRef;

    if constexpr (Method == ArrayMethod::Get) {
        uint32_t index = 0;
        if (!ToIndex(L, 2, &index))
            return failure.Fail("Invalid index for %s", name);
        if (index >= count)
            return 0;
        const uint8_t* elements = (*slot)->Elements();
        if (references) {
            PushContainerValue(L, reinterpret_cast<XContainer* const*>(elements)[index], writable);
            return 1;
        }
        if (field->GetElementKind() == MFieldElementKind::Plain ||
            field->GetElementKind() == MFieldElementKind::String) {
            const XValueType* type = field->GetValueType();
            uint32_t size =
                field->GetElementKind() == MFieldElementKind::String ? uint32_t(sizeof(XString)) : type->GetSize();
            if (PushPlainValue(L, type, elements + size_t(index) * size))
                return 1;
        }
        return 0;
    } else {
        if (!writable)
            return failure.Fail("%s member modification attempted on const container", name);
        // A change may copy the whole array (reference arrays grow one element at a time): it
        // costs like the instructions that would copy it.
        XLuaContext* counted = XLuaContext::FromState(L);
        int64_t copied = int64_t(count) * int64_t(sizeof(void*)) / int64_t(XLuaContext::kBytesPerInstruction);
        if (counted != nullptr && !counted->ChargeInstructions(1 + copied))
            return failure.Fail("%s", XLuaContext::kTooLongText);
        if constexpr (Method == ArrayMethod::Remove) {
            uint32_t index = 0, n = 1;
            if (!ToIndex(L, 2, &index) || (lua_gettop(L) >= 3 && !ToIndex(L, 3, &n)))
                return failure.Fail("Invalid argument to Remove%s", name);
            if (index > count || n > count - index)
                return failure.Fail("Index out of range in Remove%s", name);
            if (ZefFailed(MField::RemoveRange(slot, index, n)))
                return failure.Fail("Remove%s failed", name);
            ChargeToValue(L, XLuaContext::FromState(L), 0, size_t(n) * sizeof(void*));
            MarkModified(container);
            return 0;
        } else if constexpr (Method == ArrayMethod::Set) {
            if (lua_type(L, 2) == LUA_TTABLE)
                return FillArray(L, container, field, 2, failure);
            uint32_t index = 0;
            bool valueWritable = false;
            XContainer* value = lua_type(L, 3) == LUA_TUSERDATA ? ToContainerValue(L, 3, &valueWritable) : nullptr;
            if (!references || !ToIndex(L, 2, &index) || value == nullptr || !valueWritable)
                return failure.Fail("Invalid argument to Set%s", name);
            if (!FitsReference(field, value))
                return failure.Fail("Invalid container class for %s", name);
            if (index >= count)
                return failure.Fail("Index out of range in Set%s", name);
            if (ZefFailed(MField::SetRef(slot, index, value)))
                return failure.Fail("Set%s failed", name);
            MarkModified(container);
            return 0;
        } else {
            constexpr int valueArgument = Method == ArrayMethod::Append ? 2 : 3;
            uint32_t index = count;
            bool valueWritable = false;
            XContainer* value = ToContainerValue(L, valueArgument, &valueWritable);
            bool indexOk = Method == ArrayMethod::Append || ToIndex(L, 2, &index);
            if (!references || value == nullptr || !valueWritable || !indexOk)
                return failure.Fail(Method == ArrayMethod::Append ? "Invalid argument to Append%s"
                                                                  : "Invalid argument to Insert%s",
                                    name);
            // Code reading a typed array trusts its elements' class: a script may not break it.
            if (!FitsReference(field, value))
                return failure.Fail("Invalid container class for %s", name);
            if (index > count)
                return failure.Fail("Index out of range in Insert%s", name);
            // One more element held outside Lua.
            XLuaContext* context = XLuaContext::FromState(L);
            if (context != nullptr && !context->ChargeOutside(sizeof(void*)))
                return failure.Fail("%s: too many elements", name);
            ZefObjectBase* object = value;
            ZefResult r = Method == ArrayMethod::Append ? MField::AppendRef(slot, object)
                                                        : MField::InsertRefs(slot, &object, index, 1);
            if (ZefFailed(r)) {
                if (context != nullptr)
                    context->RefundOutside(sizeof(void*));
                return failure.Fail("%s: the array could not grow", name);
            }
            ChargeToValue(L, nullptr, sizeof(void*), 0);
            MarkModified(container);
            return 0;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Metamethods and functions.

int IndexImpl(lua_State* L, LuaFailure& failure)
{
    bool writable = false;
    XContainer* container = ToContainerValue(L, 1, &writable);
    if (container == nullptr)
        return failure.Fail("%s", "container expected");
    if (lua_type(L, 2) == LUA_TSTRING) {
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(kThirdUpvalue));
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 1);
    }
    if (lua_type(L, 2) != LUA_TSTRING)
        return failure.Fail("Unknown field: %s", KeyText(L, 2));
    const char* key = lua_tostring(L, 2);
    XContainerClass* cls = container->GetContainerClass();
    const XField* field = cls->FindField(key);
    if (field != nullptr) {
        if (field->IsArray())
            return failure.Fail("%s isn't a getable member", key);
        return PushFieldValue(L, container, field, writable, failure);
    }

    struct Prefix
    {
        const char* Text;
        size_t Compare; // letters compared
        size_t Skip;    // letters before the field name
        lua_CFunction Method;
    };
    static const Prefix kPrefixes[] = {
        {"Append", 6, 6, &LuaEntry<&ArrayMethodImpl<ArrayMethod::Append>>},
        {"Set", 3, 3, &LuaEntry<&ArrayMethodImpl<ArrayMethod::Set>>},
        {"Remove", 5, 6, &LuaEntry<&ArrayMethodImpl<ArrayMethod::Remove>>},
        {"Insert", 5, 6, &LuaEntry<&ArrayMethodImpl<ArrayMethod::Insert>>},
        {"Get", 3, 3, &LuaEntry<&ArrayMethodImpl<ArrayMethod::Get>>},
    };
    size_t length = std::strlen(key);
    for (const Prefix& prefix : kPrefixes) {
        if (length <= prefix.Skip || std::strncmp(key, prefix.Text, prefix.Compare) != 0)
            continue;
        const XField* named = cls->FindField(key + prefix.Skip);
        if (named == nullptr)
            continue;
        if (!named->IsArray())
            return PushFieldValue(L, container, named, writable, failure);
        lua_pushvalue(L, lua_upvalueindex(kWritableUpvalue));
        lua_pushvalue(L, lua_upvalueindex(kConstUpvalue));
        lua_pushlightuserdata(L, const_cast<XField*>(named));
        lua_pushcclosure(L, prefix.Method, 3);
        return 1;
    }
    return failure.Fail("Unknown field: %s", key);
}

int NewIndexImpl(lua_State* L, LuaFailure& failure)
{
    bool writable = false;
    XContainer* container = ToContainerValue(L, 1, &writable);
    if (container == nullptr)
        return failure.Fail("%s", "container expected");
    if (lua_type(L, 2) != LUA_TSTRING)
        return failure.Fail("Unknown field: %s", KeyText(L, 2));
    const char* key = lua_tostring(L, 2);
    if (!writable)
        return failure.Fail("%s member modification attempted on const container", key);
    const XField* field = container->GetContainerClass()->FindField(key);
    if (field == nullptr)
        return failure.Fail("Unknown field: %s", key);
    if (field->IsArray()) {
        if (lua_type(L, 3) != LUA_TTABLE)
            return failure.Fail("%s isn't a setable member", key);
        return FillArray(L, container, static_cast<const MField*>(field), 3, failure);
    }
    return SetScalarField(L, container, field, 3, failure);
}

int ConstNewIndexImpl(lua_State* L, LuaFailure& failure)
{
    return failure.Fail("%s member modification attempted on const container", KeyText(L, 2));
}

int CollectImpl(lua_State* L, LuaFailure&)
{
    auto* value = static_cast<LuaContainerValue*>(lua_touserdata(L, 1));
    // The finalised value is freed only by the next collection.
    if (XLuaContext* context = XLuaContext::FromState(L))
        context->NoteHeapChange();
    // What a made container took is given back only when it goes with this value: one that the
    // script left in a data container lives on, and stays charged.
    if (value != nullptr && value->Charged != 0) {
        XLuaContext* context = XLuaContext::FromState(L);
        if (context != nullptr && value->Container != nullptr && value->Container->GetRefCount() == 1)
            context->RefundOutside(value->Charged);
        value->Charged = 0;
    }
    if (value != nullptr && value->Container != nullptr) {
        XContainer* container = value->Container;
        value->Container = nullptr;
        container->Release();
    }
    return 0;
}

int PrintImpl(lua_State* L, LuaFailure&)
{
    if (ToContainerValue(L, 1, nullptr) == nullptr)
        return kNotAContainer;
    // The printout goes to a discarding stream: nothing to do.
    return 0;
}

int CloneImpl(lua_State* L, LuaFailure& failure)
{
    XContainer* container = ToContainerValue(L, 1, nullptr);
    if (container == nullptr)
        return kNotAContainer;
    if (!PushMadeContainer(L, container->GetClass(), [container] { return XContainer::Clone(container); }))
        return failure.Fail("%s", "Too many containers made by the script in function 'clone'");
    return lua_isnil(L, -1) ? 0 : 1;
}

int CreateInstanceImpl(lua_State* L, LuaFailure& failure)
{
    if (lua_type(L, 1) != LUA_TSTRING)
        return failure.Fail("%s", "ZefCreateInstance expects a class name");
    const char* name = lua_tostring(L, 1);
    ZefClass* cls = nullptr;
    ZefPtr<ZefClassRegistry> registry = ZefQuery<ZefClassRegistry>(static_cast<ZefObjectBase*>(ZefGetCore()));
    if (registry)
        cls = registry->FindClassByName(name);
    if (cls == nullptr)
        cls = ZefFindClassByName(name);
    if (cls == nullptr || !cls->IsDerivedFrom(&XContainer::sClass))
        return 0;
    if (!PushMadeContainer(L, cls, [cls] { return static_cast<XContainer*>(cls->CreateInstance()); }))
        return failure.Fail("%s", "Too many containers made by the script in function 'ZefCreateInstance'");
    return lua_isnil(L, -1) ? 0 : 1;
}

// CollectImpl and PrintImpl never fail through the wrapper (a type error raises on its own).
template <int (*Impl)(lua_State*, LuaFailure&)> void PushClosure(lua_State* L, int writableTable, int constTable)
{
    lua_pushvalue(L, writableTable);
    lua_pushvalue(L, constTable);
    lua_pushcclosure(L, &LuaEntry<Impl>, 2);
}

} // namespace

XLuaCtrLibrary::XLuaCtrLibrary() = default;

XLuaCtrLibrary::~XLuaCtrLibrary() = default;

ZefResult XLuaCtrLibrary::Register(XLuaContext* context)
{
    if (context == nullptr)
        return E_POINTER;
    lua_State* L = context->GetState();
    if (L == nullptr)
        return E_FAIL;
    m_pContext = context;
    context->SetContainerLibrary(this);

    int top = lua_gettop(L);
    lua_newtable(L); // writable metatable
    int writable = lua_gettop(L);
    lua_newtable(L); // read-only metatable
    int readOnly = lua_gettop(L);

    for (int table : {writable, readOnly}) {
        PushClosure<&CollectImpl>(L, writable, readOnly);
        lua_setfield(L, table, "__gc");
        // Scripts see a name, not the metatable, so they cannot swap the handlers.
        lua_pushstring(L, "container");
        lua_setfield(L, table, "__metatable");

        lua_newtable(L); // methods
        PushClosure<&PrintImpl>(L, writable, readOnly);
        lua_setfield(L, -2, "print");
        PushClosure<&CloneImpl>(L, writable, readOnly);
        lua_setfield(L, -2, "clone");
        int methods = lua_gettop(L);
        lua_pushvalue(L, writable);
        lua_pushvalue(L, readOnly);
        lua_pushvalue(L, methods);
        lua_pushcclosure(L, &LuaEntry<&IndexImpl>, 3);
        lua_setfield(L, table, "__index");
        lua_pop(L, 1);

        if (table == writable)
            PushClosure<&NewIndexImpl>(L, writable, readOnly);
        else
            PushClosure<&ConstNewIndexImpl>(L, writable, readOnly);
        lua_setfield(L, table, "__newindex");
    }

    PushClosure<&CreateInstanceImpl>(L, writable, readOnly);
    lua_setglobal(L, "ZefCreateInstance");

    lua_pushvalue(L, writable);
    m_WritableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, readOnly);
    m_ConstRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, top);
    return S_OK;
}

ZefResult XLuaCtrLibrary::PushContainerOn(lua_State* L, XContainer* container, bool writable)
{
    if (L == nullptr || m_WritableRef < 0)
        return E_FAIL;
    if (container == nullptr) {
        lua_pushnil(L);
        return S_OK;
    }
    auto* value = static_cast<LuaContainerValue*>(lua_newuserdata(L, sizeof(LuaContainerValue)));
    value->Container = container;
    value->Charged = 0;
    container->AddRef();
    lua_rawgeti(L, LUA_REGISTRYINDEX, writable ? m_WritableRef : m_ConstRef);
    lua_setmetatable(L, -2);
    return S_OK;
}

ZefResult XLuaCtrLibrary::PushContainer(XContainer* container)
{
    return PushContainerOn(m_pContext != nullptr ? m_pContext->GetState() : nullptr, container, true);
}

ZefResult XLuaCtrLibrary::PushConstContainer(XContainer* container)
{
    return PushContainerOn(m_pContext != nullptr ? m_pContext->GetState() : nullptr, container, false);
}

XContainer* XLuaCtrLibrary::ToContainer(int index, bool* writable)
{
    lua_State* L = m_pContext != nullptr ? m_pContext->GetState() : nullptr;
    if (L == nullptr || m_WritableRef < 0 || lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_WritableRef);
    bool isWritable = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ConstRef);
    bool isConst = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    if (!isWritable && !isConst)
        return nullptr;
    if (lua_objlen(L, index) < sizeof(LuaContainerValue))
        return nullptr;
    if (writable != nullptr)
        *writable = isWritable;
    return static_cast<LuaContainerValue*>(lua_touserdata(L, index))->Container;
}
