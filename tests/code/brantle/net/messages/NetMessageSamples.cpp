/*
 * Builds sample records through their class descriptions and turns records into JSON, so neither
 * job needs code for a particular message class. FillRandom and RecordAsJson walk the same field
 * list and skip the same fields, because both ask Streamed. They hand single values to FillValue
 * and ValueAsJson, which call back into them for contained records. GoldenMessages mixes hand-set
 * records with random ones. One generator with a fixed seed runs through all its random fills, so
 * the order of those fills is part of the result.
 */
#include "tests/code/brantle/net/messages/NetMessageSamples.h"

#include "code/brantle/net/messages/ChatNetMessages.h"
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "code/brantle/net/messages/LobbyNetMessages.h"
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "code/brantle/net/messages/NetStoredMessageArray.h"
#include "code/brantle/net/stream/NetStream.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/text/XString.h"

#include <cstdio>
#include <cstring>

namespace {

// Components of a fixed-size value the stream carries (0 for anything else) and their width.
uint32_t FixedComponents(const XValueType* type, uint32_t* width)
{
    switch (type->GetCode()) {
    case kVT_Boolean:
    case kVT_Int8:
    case kVT_Uint8:
        *width = 1;
        return 1;
    case kVT_Int16:
    case kVT_Uint16:
        *width = 2;
        return 1;
    case kVT_Int32:
    case kVT_Uint32:
    case kVT_Bitfield32:
    case kVT_Float32:
    case kVT_Enum:
        *width = 4;
        return 1;
    default:
        *width = 4;
        // Vectors and matrices are recognised by the address of their type object, not by a code.
        // Their components are 4 bytes wide, which makes 3 * 4 = 12 bytes for a vector and 16 * 4
        // = 64 for a matrix.
        if (type == &XVT_Vector3f)
            return 3;
        if (type == &XVT_Matrix4f)
            return 16;
        return 0;
    }
}

// Strings and containers are let through by code, since FixedComponents answers 0 for them. The
// width is needed only to make the call and is dropped.
bool Streamed(const XField* field)
{
    const uint32_t code = field->GetValueType()->GetCode();
    uint32_t width = 0;
    return !field->IsObsolete() &&
           (code == kVT_String || code == kVT_Container || FixedComponents(field->GetValueType(), &width) > 0);
}

// The result is null when the field carries no class information; FillValue then leaves the slot
// as it is.
const XContainerClass* HeldClass(const XField* field)
{
    const auto* info = static_cast<const XContainerRefInfo*>(field->GetExtra());
    return info != nullptr ? XContainerClass::FindByName(info->ClassName) : nullptr;
}

// Writes one value, or one array element, in place. How many numbers it draws depends on the type
// and on earlier draws, so a change to one branch shifts all later values taken from the same
// generator.
void FillValue(const XField* field, uint8_t* value, std::mt19937& random, uint32_t depth, uint32_t maxDepth)
{
    const XValueType* type = field->GetValueType();
    switch (type->GetCode()) {
    case kVT_Boolean:
        *value = uint8_t(random() & 1);
        return;
    case kVT_Enum: {
        // The value is drawn below the number of names, so 5 names give 0 to 4. Without names it
        // is 0, which also avoids a division by zero.
        const uint32_t count = ZefEnumNameCount(field->GetEnumNames());
        const uint32_t chosen = count > 0 ? uint32_t(random() % count) : 0;
        std::memcpy(value, &chosen, 4);
        return;
    }
    case kVT_String: {
        // The length is 0 to 9, and each character lies between 32 (space) and 32 + 94 = 126
        // (tilde). The two bytes added below can bring the text to 11.
        std::string text(random() % 10, ' ');
        for (char& c : text)
            c = char(' ' + random() % 95);
        if (random() % 8 == 0)
            text += "\xC3\xA9"; // bytes above ASCII travel as they are
        *reinterpret_cast<XString*>(value) = text.c_str();
        return;
    }
    case kVT_Container: {
        const XContainerClass* held = HeldClass(field);
        auto** slot = reinterpret_cast<XContainer**>(value);
        // The depth test stands before the draw, so a slot at the limit uses up no random number.
        // Above the limit one slot in five stays unfilled, which gives the samples empty records
        // too.
        if (held == nullptr || depth >= maxDepth || random() % 5 == 0)
            return;
        ZefPtr<XContainer> inner(static_cast<XContainer*>(const_cast<XContainerClass*>(held)->CreateInstance()));
        // The inner record starts again at depth 0 with a smaller limit. From a maxDepth of 3 the
        // nested calls get 2, 1 and 0, and the one with 0 creates no further records.
        FillRandom(inner.Get(), random, maxDepth - depth - 1);
        ZefReplaceRef(*slot, inner.Get());
        return;
    }
    default: {
        uint32_t width = 0;
        const uint32_t components = FixedComponents(type, &width);
        // Floats get raw random bytes as well, so NaN and infinity can turn up. A type with no
        // fixed components gets nothing written.
        for (uint32_t i = 0; i < components * width; ++i)
            value[i] = uint8_t(random());
        return;
    }
    }
}

void Escape(std::string* json, const char* text)
{
    *json += '"';
    // Reading the bytes as unsigned matters for the hex output: 0xC3 must print as 00c3, while a
    // negative char would widen to ffffffc3 and overrun the six-character form.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p == '"' || *p == '\\' || *p < 0x20 || *p > 0x7E) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", *p);
            *json += escaped;
        } else {
            *json += char(*p);
        }
    }
    *json += '"';
}

// Prints one value or element; contained records go back through RecordAsJson, so the nesting of
// the JSON follows that of the records.
void ValueAsJson(std::string* json, const XField* field, const uint8_t* value)
{
    const XValueType* type = field->GetValueType();
    if (type->GetCode() == kVT_String) {
        Escape(json, reinterpret_cast<const XString*>(value)->GetText());
        return;
    }
    if (type->GetCode() == kVT_Container) {
        const XContainer* inner = *reinterpret_cast<const XContainer* const*>(value);
        *json += inner != nullptr ? RecordAsJson(inner) : "null";
        return;
    }
    uint32_t width = 0;
    const uint32_t components = FixedComponents(type, &width);
    if (components > 1)
        *json += '[';
    for (uint32_t c = 0; c < components; ++c) {
        // 64 bits hold both the signed and the unsigned 32-bit range. Four bytes of 0xFF print as
        // -1 for kVT_Int32 and as 4294967295 for the other 4-byte types.
        int64_t number = 0;
        const uint8_t* at = value + c * width;
        const uint32_t code = type->GetCode();
        if (width == 1)
            number = code == kVT_Int8 ? int64_t(int8_t(*at)) : int64_t(*at);
        else if (width == 2) {
            uint16_t v;
            // Copied rather than read through a cast pointer, so the value needs no alignment.
            std::memcpy(&v, at, 2);
            number = code == kVT_Int16 ? int64_t(int16_t(v)) : int64_t(v);
        } else {
            uint32_t v;
            std::memcpy(&v, at, 4);
            // A float falls into the unsigned case and shows its bits: -1.5f is 0xBFC00000 and
            // prints as 3217031168. This keeps NaN and -0.0 exact, which decimal text would not.
            number = code == kVT_Int32 ? int64_t(int32_t(v)) : int64_t(v);
        }
        *json += (c > 0 ? "," : "") + std::to_string(number);
    }
    if (components > 1)
        *json += ']';
}

// T must be the class that T::sClass creates, as the cast is not checked.
template <class T> ZefPtr<T> New()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

} // namespace

void FillRandom(XContainer* record, std::mt19937& random, uint32_t maxDepth)
{
    const XContainerClass* cls = record->GetContainerClass();
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        const XField* field = cls->GetField(i);
        if (!Streamed(field))
            continue;
        if (!field->IsArray()) {
            FillValue(field, static_cast<uint8_t*>(field->GetPointer(record)), random, 0, maxDepth);
            continue;
        }
        // Arrays get 0 to 3 elements, so empty ones occur as well.
        const uint32_t count = uint32_t(random() % 4);
        auto* elements = static_cast<uint8_t*>(field->GetPointer(record, count, kMFieldDiscard));
        // A container element is a pointer to its record, so the step is the size of a pointer and
        // not that of the value type.
        const size_t size =
            field->GetValueType()->GetCode() == kVT_Container ? sizeof(void*) : field->GetValueType()->GetSize();
        for (uint32_t e = 0; e < count; ++e)
            FillValue(field, elements + e * size, random, 0, maxDepth);
    }
}

std::string RecordAsJson(const XContainer* record)
{
    const XContainerClass* cls = record->GetContainerClass();
    std::string json = "{\"class\": \"" + std::string(cls->GetName()) + "\", \"fields\": {";
    bool first = true;
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        const XField* field = cls->GetField(i);
        if (!Streamed(field))
            continue;
        // The comma hangs on a flag and not on the index, because the first fields of a class may
        // be skipped.
        json += first ? "" : ", ";
        first = false;
        // Two fields of one name (GSPlayer's ProfileId) keep apart by their index.
        json += "\"" + std::string(field->GetName()) + "#" + std::to_string(i) + "\": ";
        uint32_t count = 0;
        const auto* value = static_cast<const uint8_t*>(field->GetConstPointer(record, &count));
        if (!field->IsArray()) {
            ValueAsJson(&json, field, value);
            continue;
        }
        const size_t size =
            field->GetValueType()->GetCode() == kVT_Container ? sizeof(void*) : field->GetValueType()->GetSize();
        json += '[';
        for (uint32_t e = 0; e < count; ++e) {
            json += e > 0 ? ", " : "";
            ValueAsJson(&json, field, value + e * size);
        }
        json += ']';
    }
    return json + "}}";
}

std::vector<GoldenMessage> GoldenMessages()
{
    std::vector<GoldenMessage> golden;
    ZefPtr<GameStateValidationMsg> empty = New<GameStateValidationMsg>();
    // Set by hand so that the result does not depend on the time a new message starts with.
    empty->m_DispatchTime = 0;
    golden.push_back({"EmptyValidation", empty.Get()});

    ZefPtr<PlayerChat> chat = New<PlayerChat>();
    // The four bytes all differ, so a reader that takes them in another order gets another number.
    chat->m_DispatchTime = 0x01020304;
    chat->m_SourceClient = "a";
    chat->m_DestClient = "b";
    chat->m_Content = "hi";
    golden.push_back({"PlayerChat", chat.Get()});

    ZefPtr<GameStateValidationMsg> filled = New<GameStateValidationMsg>();
    filled->m_DispatchTime = 123460;
    filled->m_GribIndex = 255;
    filled->m_SourceOfValidation = SOV_DISABLE_NET_INPUT_MESSAGE;
    filled->m_Random = 0x89ABCDEF;
    filled->m_TaskVerificationString = "Category = 1\n\t120\tTimerService\nCategory = 2\n";
    filled->m_CurrentCamera = "Camera.Chase";
    filled->m_ViewMatrixChecksum = 0x43454545;
    filled->m_fYaw = -1.5f;
    // Each pass makes a new record, so the two entries do not share one object.
    for (uint8_t slot : {uint8_t(2), uint8_t(9)}) {
        ZefPtr<GribDataChecksums> check = New<GribDataChecksums>();
        check->m_Team = slot;
        check->m_Energy = 100;
        check->m_DamagePending = -20;
        check->m_Pos = 0x720DCDCD;
        check->m_SlopeAngle = 0.25f;
        (void)filled->m_GribCheck.Append(check.Get()); // a few entries: they fit
    }
    golden.push_back({"FilledValidation", filled.Get()});

    // The seed is fixed and mt19937 is defined exactly by the standard, so each run draws the same
    // numbers. The raw output is used with % because the standard distributions may differ between
    // libraries.
    std::mt19937 random(2024);
    ZefPtr<GameDataSetupMsg> setup = New<GameDataSetupMsg>();
    FillRandom(setup.Get(), random, 3);
    ZefPtr<SchemeData> scheme = New<SchemeData>();
    FillRandom(scheme.Get(), random, 2);
    // The name replaces the random one and is set before the scheme is handed over, so it counts
    // whether the set-up keeps the record or copies it.
    scheme->m_Name = "Standard";
    setup->SetSchemeData(scheme.Get());
    golden.push_back({"GameDataSetup", setup.Get()});

    ZefPtr<NetStoredTwoFloatMessageArray> floats = New<NetStoredTwoFloatMessageArray>();
    uint32_t* ids = floats->m_Msg.Edit(2);
    // The second id needs more than 16 bits: cut short, 0x18002 would read as 0x8002.
    ids[0] = 0x8001, ids[1] = 0x18002;
    uint32_t* times = floats->m_Time.Edit(2);
    times[0] = 15, times[1] = 20;
    float* first = floats->m_Value1.Edit(2);
    // Negative zero equals zero when compared as a number; only its bit pattern, 0x80000000, tells
    // them apart.
    first[0] = 1.0f, first[1] = -0.0f;
    float* second = floats->m_Value2.Edit(2);
    second[0] = 3.25f, second[1] = 1e-30f;
    golden.push_back({"TwoFloatBatch", floats.Get()});

    NetStream table;
    (void)ZNRegisterNetGameClasses(&table); // its own test checks the table; here it only lists classes
    for (uint32_t i = 0; i < table.GetClassCount(); ++i) {
        XContainerClass* cls = table.GetClassAt(i);
        ZefPtr<XContainer> message(static_cast<XContainer*>(cls->CreateInstance()));
        // These fills go on with the generator the set-up has used, so a new field in an earlier
        // class changes the messages after it.
        FillRandom(message.Get(), random, 3);
        golden.push_back({"Random" + std::to_string(i) + cls->GetName(), message});
    }
    return golden;
}
