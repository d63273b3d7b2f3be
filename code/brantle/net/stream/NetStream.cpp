/*
 * Turns containers into bytes and back by walking the fields of their class. WriteToBuffer makes
 * the same walk twice, WriteContainer and WriteField calling each other: first into a Counter to
 * learn the size, then into a Writer that fills the buffer. Read makes the mirror walk with
 * ReadContainer and ReadField over the bytes given to SetReadPosition, and its first failure sets
 * m_ReadFailed and ends the whole walk. ShapeOf decides the form of a field for both directions,
 * and a change to one walk must be matched in the other. Classes have to be registered before
 * anything can be written or read.
 */
#include "code/brantle/net/stream/NetStream.h"

#include "code/brantle/data/records/GameRecord.h"
#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/described/XField.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/text/XString.h"

#include <cstring>

namespace {

// How a field travels.
enum class WireKind : uint8_t
{
    Fixed,        // Width-byte components, Components per value
    String,       // zero-terminated text
    Container,    // a whole contained container
    Skipped,      // a compound the stream does not carry: nothing, no report
    Unstreamable, // any other type: nothing, reported
};

// Width and Components count for Fixed only, where their product is the wire size of one value;
// the other kinds leave them at 0.
struct WireShape
{
    WireKind Kind;
    uint32_t Width = 0;
    uint32_t Components = 0;
};

WireShape ShapeOf(const XField* field)
{
    const XValueType* type = field->GetValueType();
    switch (type->GetCode()) {
    case kVT_Boolean:
    case kVT_Int8:
    case kVT_Uint8:
        return {WireKind::Fixed, 1, 1};
    case kVT_Int16:
    case kVT_Uint16:
        return {WireKind::Fixed, 2, 1};
    case kVT_Int32:
    case kVT_Uint32:
    case kVT_Bitfield32:
    case kVT_Float32:
    case kVT_Enum:
        return {WireKind::Fixed, 4, 1};
    case kVT_String:
        return {WireKind::String};
    case kVT_Container:
        return {WireKind::Container};
    case kVT_Compound:
        // Compounds share one type code, so the two that travel are told apart by the address of
        // their type object.
        if (type == &XVT_Vector3f)
            return {WireKind::Fixed, 4, 3};
        if (type == &XVT_Matrix4f)
            return {WireKind::Fixed, 4, 16};
        return {WireKind::Skipped};
    default:
        return {WireKind::Unstreamable};
    }
}

// One value's component from memory (host order) into wire order, and back.
void StoreComponent(uint8_t* wire, const uint8_t* memory, uint32_t width)
{
    switch (width) {
    case 1:
        wire[0] = memory[0];
        break;
    case 2: {
        // Copying through a local of the right type works whatever the alignment of memory.
        uint16_t v;
        std::memcpy(&v, memory, 2);
        ZefStoreLe16(wire, v);
        break;
    }
    // ShapeOf gives widths of 1, 2 and 4 only, so this is the four-byte case.
    default: {
        uint32_t v;
        std::memcpy(&v, memory, 4);
        ZefStoreLe32(wire, v);
        break;
    }
    }
}

// The boolean flag is needed because width 1 also covers Int8 and Uint8, whose bytes must pass
// unchanged: a 5 stays 5 in a Uint8 but becomes 1 in a Boolean.
void LoadComponent(uint8_t* memory, const uint8_t* wire, uint32_t width, bool boolean)
{
    switch (width) {
    case 1:
        // A Boolean holds 0 or 1 whatever byte a peer sent.
        memory[0] = boolean ? uint8_t(wire[0] != 0) : wire[0];
        break;
    case 2: {
        const uint16_t v = ZefLoadLe16(wire);
        std::memcpy(memory, &v, 2);
        break;
    }
    default: {
        const uint32_t v = ZefLoadLe32(wire);
        std::memcpy(memory, &v, 4);
        break;
    }
    }
}

// Takes the name from GetClass, so that an error can name the container even where
// GetContainerClass gave null.
const char* ClassName(const XContainer* container)
{
    return const_cast<XContainer*>(container)->GetClass()->GetName();
}

// The bytes of a text up to its first zero: a text with a zero inside is cut there on the wire.
uint32_t WireTextLength(const XString& text)
{
    return uint32_t(std::strlen(text.GetText()));
}

} // namespace

// Where a write walk puts its bytes: counted only, or stored.
class NetStream::Sink
{
public:
    explicit Sink(const char* operation) : m_Operation(operation) {}
    // False stops the whole walk: the helpers below, WriteField and WriteContainer hand it
    // straight up.
    virtual bool Put(const uint8_t* bytes, uint32_t length) = 0;
    virtual bool IsCounter() const { return false; }
    bool PutByte(uint8_t byte) { return Put(&byte, 1); }
    bool PutCount(uint32_t count)
    {
        uint8_t wire[2];
        // The cast loses nothing, because WriteField refuses counts above 65535 first. A count of
        // 300 (0x012C) goes out as 2C 01.
        ZefStoreLe16(wire, uint16_t(count));
        return Put(wire, 2);
    }
    // The values of a fixed-size field, component by component.
    bool PutValues(const uint8_t* memory, uint32_t values, const WireShape& shape)
    {
        // Cannot overflow: the largest case, 65535 Matrix4f values, makes 1,048,560 components, or
        // 4,194,240 bytes.
        const uint32_t components = values * shape.Components;
        // Memory already holds the wire's byte order.
        if constexpr (kZefHostIsLittleEndian)
            return Put(memory, components * shape.Width);
        for (uint32_t i = 0; i < components; ++i) {
            uint8_t wire[4];
            StoreComponent(wire, memory + size_t(i) * shape.Width, shape.Width);
            if (!Put(wire, shape.Width))
                return false;
        }
        return true;
    }
    const char* GetOperation() const { return m_Operation; }

protected:
    // Protected and not virtual, since sinks are locals of the write methods and are not deleted
    // through this base.
    ~Sink() = default;

private:
    const char* m_Operation;
};

class NetStream::Counter final : public NetStream::Sink
{
public:
    Counter() : Sink("NetStream::GetContainerSize") {}
    bool IsCounter() const override { return true; }
    bool Put(const uint8_t*, uint32_t length) override
    {
        m_Count += length;
        return true;
    }
    uint64_t GetCount() const { return m_Count; }

private:
    // 64 bits wide, so that a container far above the message limit is counted in full instead of
    // wrapping round to a small size that would pass the check.
    uint64_t m_Count = 0;
};

class NetStream::Writer final : public NetStream::Sink
{
public:
    // The writer only borrows the memory, so the buffer must not be resized while a writer is at
    // work on it.
    Writer(uint8_t* start, uint32_t size) : Sink("NetStream::Write"), m_Next(start), m_Left(size) {}
    bool Put(const uint8_t* bytes, uint32_t length) override
    {
        // The buffer was sized by the same walk; running out means the two walks parted.
        if (length > m_Left)
            return false;
        std::memcpy(m_Next, bytes, length);
        m_Next += length;
        m_Left -= length;
        return true;
    }
    uint32_t GetLeft() const { return m_Left; }

private:
    uint8_t* m_Next;
    uint32_t m_Left;
};

ZefResult NetStream::RegisterClass(const ZefGuid& classGuid)
{
    ZefCore* core = ZefGetCore();
    ZefClass* found = core != nullptr ? core->FindClass(classGuid) : nullptr;
    XContainerClass* cls = found != nullptr ? XContainerClass::From(found) : nullptr;
    if (m_Classes.size() >= kMaxClasses) {
        ZefReportErrorF("NetStream::RegisterClass - the class table is full (%u classes)\r\n", kMaxClasses);
        return E_FAIL;
    }
    // The class is initialised before it enters the table, because the walks ask it for its
    // fields. A failure adds nothing, so the next class registered takes the position this one
    // would have had; a caller that ignores the result shifts the numbering against the other end.
    if (cls == nullptr || ZefFailed(cls->Initialise())) {
        ZefReportErrorF("Unable to determine class from class ID: "
                        "{%.8X-%.4X-%.4X-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X}\r\n",
                        unsigned(classGuid.Data1), unsigned(classGuid.Data2), unsigned(classGuid.Data3),
                        classGuid.Data4[0], classGuid.Data4[1], classGuid.Data4[2], classGuid.Data4[3],
                        classGuid.Data4[4], classGuid.Data4[5], classGuid.Data4[6], classGuid.Data4[7]);
        return E_FAIL;
    }
    m_Classes.push_back(cls);
    return S_OK;
}

XContainerClass* NetStream::GetClassAt(uint32_t index) const
{
    // Reading passes the index byte just as it came, so a position past the table must give null
    // here.
    return index < m_Classes.size() ? m_Classes[index] : nullptr;
}

int NetStream::FindClass(const XContainerClass* cls) const
{
    // The match is exact: a container whose parent class alone is registered is not found.
    for (size_t i = 0; i < m_Classes.size(); ++i)
        if (m_Classes[i] == cls)
            return int(i);
    return -1;
}

bool NetStream::FieldHolds(const XField* field, const XContainerClass* cls)
{
    // The lookup by name is made once per field, and its result, null included, is kept for the
    // life of the stream.
    auto found = m_HeldClasses.find(field);
    if (found == m_HeldClasses.end()) {
        const auto* info = static_cast<const XContainerRefInfo*>(field->GetExtra());
        const XContainerClass* held =
            info != nullptr && info->ClassName != nullptr ? XContainerClass::FindByName(info->ClassName) : nullptr;
        found = m_HeldClasses.emplace(field, held).first;
    }
    return found->second == nullptr || cls->IsDerivedFrom(found->second);
}

void NetStream::ReportUnstreamable(const char* operation, const XContainer* container, const XField* field,
                                   const char* what)
{
    // insert tells whether the field is new to the set, so reading and writing share a single
    // report per field.
    if (!m_Reported.insert(field).second)
        return;
    ZefReportErrorF("%s - container %s contains %s (%s)\r\n", operation, ClassName(container), what, field->GetName());
}

uint32_t NetStream::GetContainerSize(const XContainer* container)
{
    if (container == nullptr)
        return 0;
    // Measuring with the write walk itself keeps this size in step with the bytes really written,
    // and the stream's buffer is not touched.
    Counter counter;
    if (!WriteContainer(container, counter, 0) || counter.GetCount() > kMaxMessageBytes)
        return 0;
    // The walk also counts the leading class index byte, which is taken off here: 7 bytes counted
    // give 6.
    return uint32_t(counter.GetCount() - 1);
}

ZefResult NetStream::WriteToBuffer(const XContainer* container)
{
    // Cleared first, so that each early return below leaves GetWrittenData with a length of 0,
    // although bytes of an older message may still lie in the buffer.
    m_Written = 0;
    if (container == nullptr)
        return E_FAIL;
    const XContainerClass* cls = container->GetContainerClass();
    // The outermost class is checked ahead of the walk to give S_FALSE. The same lack in a
    // contained container shows up only inside the walk and gives E_FAIL.
    if (cls == nullptr || FindClass(cls) < 0) {
        ZefReportErrorF("The container %s has not been registered!\r\n", ClassName(container));
        return S_FALSE;
    }
    Counter counter;
    if (!WriteContainer(container, counter, 0))
        return E_FAIL;
    // Has to come before the count is narrowed to 32 bits and the buffer is grown to it; the limit
    // works out at 65531 bytes.
    if (counter.GetCount() > kMaxMessageBytes) {
        ZefReportErrorF("NetStream::WriteToBuffer - container %s needs %llu bytes, more than the %u a link frame "
                        "carries; not sent\r\n",
                        cls->GetName(), static_cast<unsigned long long>(counter.GetCount()), kMaxMessageBytes);
        return E_FAIL;
    }
    const uint32_t size = uint32_t(counter.GetCount());
    if (m_Buffer.size() < size)
        m_Buffer.resize(size);
    Writer writer(m_Buffer.data(), size);
    // Catches a difference either way: a container that grew since the count makes Put fail, and
    // one that shrank leaves bytes over.
    if (!WriteContainer(container, writer, 0) || writer.GetLeft() != 0) {
        ZefReportErrorF("NetStream::WriteToBuffer - container %s changed while it was written\r\n", cls->GetName());
        return E_FAIL;
    }
    m_Written = size;
    return S_OK;
}

const uint8_t* NetStream::GetWrittenData(uint32_t* length) const
{
    if (length != nullptr)
        *length = m_Written;
    return m_Buffer.data();
}

bool NetStream::WriteContainer(const XContainer* container, Sink& sink, uint32_t depth)
{
    // Null is settled before the depth check, so an empty field at the deepest level still
    // travels; ReadContainer keeps the same order.
    if (container == nullptr)
        return sink.PutByte(kNoContainer);
    // The outermost container has depth 0, so 16 levels may lie below it. The limit also ends the
    // walk of a container that contains itself, which would otherwise never return.
    if (depth > kMaxDepth) {
        ZefReportErrorF("%s - containers nest deeper than %u\r\n", sink.GetOperation(), kMaxDepth);
        return false;
    }
    const XContainerClass* cls = container->GetContainerClass();
    const int index = cls != nullptr ? FindClass(cls) : -1;
    if (index < 0) {
        ZefReportErrorF("The container %s has not been registered!\r\n", ClassName(container));
        return false;
    }
    // FindClass gives at most 254 here, so the index fits the byte and cannot be mistaken for
    // kNoContainer.
    if (!sink.PutByte(uint8_t(index)))
        return false;
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i)
        if (!WriteField(container, cls->GetField(i), sink, depth))
            return false;
    return true;
}

bool NetStream::WriteField(const XContainer* container, const XField* field, Sink& sink, uint32_t depth)
{
    if (field->IsObsolete())
        return true; // no storage: nothing on either end
    const WireShape shape = ShapeOf(field);
    if (shape.Kind == WireKind::Skipped) {
        // In WriteToBuffer the counting walk comes first, so a report from that walk alone is
        // enough.
        if (sink.IsCounter())
            ReportUnstreamable(sink.GetOperation(), container, field, "an unstreamable non-primitive");
        return true;
    }
    if (shape.Kind == WireKind::Unstreamable) {
        ReportUnstreamable(sink.GetOperation(), container, field, "unstreamable data");
        return true;
    }
    uint32_t count = 1;
    const uint8_t* value = static_cast<const uint8_t*>(field->GetConstPointer(container, &count));
    // Only an array is preceded by its count. A single value goes bare, as the reader knows from
    // the field which of the two to expect.
    if (field->IsArray()) {
        if (count > kMaxArrayCount) {
            ZefReportErrorF("%s - array %s of %s holds %u elements, more than a message carries\r\n",
                            sink.GetOperation(), field->GetName(), ClassName(container), count);
            return false;
        }
        if (!sink.PutCount(count))
            return false;
    }
    switch (shape.Kind) {
    case WireKind::Fixed:
        return sink.PutValues(value, count, shape);
    case WireKind::String:
        for (uint32_t i = 0; i < count; ++i) {
            // The end is written as a separate zero byte, so "ab" takes 3 bytes and an empty text
            // takes 1.
            const XString& text = reinterpret_cast<const XString*>(value)[i];
            if (!sink.Put(reinterpret_cast<const uint8_t*>(text.GetText()), WireTextLength(text)) || !sink.PutByte(0))
                return false;
        }
        return true;
    case WireKind::Container:
        // The elements are pointers, and a null one still puts out its 0xFF byte, so the number of
        // elements agrees with the count sent before them.
        for (uint32_t i = 0; i < count; ++i)
            if (!WriteContainer(reinterpret_cast<const XContainer* const*>(value)[i], sink, depth + 1))
                return false;
        return true;
    default:
        return true;
    }
}

void NetStream::SetReadPosition(const uint8_t* data, uint32_t length)
{
    // The bytes are borrowed, not copied. Null data forces the length to 0, so GetBytesLeft does
    // not promise bytes that are not there.
    m_Read = data;
    m_ReadLength = data != nullptr ? length : 0;
    m_ReadOffset = 0;
}

// Returns false in every case, so a reader can report and fail in one statement. Only the first
// refusal of a Read is logged, and m_ReadOffset is still where the trouble was met at that moment.
bool NetStream::Refuse(const char* reason, const char* name)
{
    if (!m_ReadFailed)
        ZefReportErrorF("NetStream::Read - packet dropped: %s%s%.*s at byte %u of %u\r\n", reason,
                        name != nullptr ? " " : "", kZefReportEchoMax, name != nullptr ? name : "", m_ReadOffset,
                        m_ReadLength);
    m_ReadFailed = true;
    return false;
}

bool NetStream::ReadBytes(void* out, uint32_t length)
{
    // Comparing with the bytes left, instead of adding length to the offset, cannot wrap, and it
    // keeps m_ReadOffset from passing m_ReadLength.
    if (length > GetBytesLeft())
        return Refuse("it ends early");
    std::memcpy(out, m_Read + m_ReadOffset, length);
    m_ReadOffset += length;
    return true;
}

bool NetStream::ReadText(XString* text)
{
    const uint8_t* start = m_Read + m_ReadOffset;
    // The search is bounded by the bytes left, so a text without a zero byte is refused instead of
    // running on past the packet.
    const void* end = std::memchr(start, 0, GetBytesLeft());
    if (end == nullptr)
        return Refuse("a text has no end");
    const size_t length = size_t(static_cast<const uint8_t*>(end) - start);
    // Must come before Assign, which takes the length as an int.
    if (length > size_t(XString::kMaxLength))
        return Refuse("a text is too long");
    if (text != nullptr && ZefFailed(text->Assign(reinterpret_cast<const char*>(start), int(length))))
        return Refuse("a text could not be stored");
    // The zero byte is stepped over too: "ab" moves the offset by 3.
    m_ReadOffset += uint32_t(length) + 1;
    return true;
}

ZefPtr<XContainer> NetStream::Read()
{
    // Cleared for each Read, so a bad packet does not spoil the next one and its own first refusal
    // is logged again.
    m_ReadFailed = false;
    if (m_Read == nullptr || GetBytesLeft() == 0) {
        Refuse("it is empty");
        return nullptr;
    }
    // The null holder marks the outermost container. There 0xFF does not mean an empty field: it
    // goes on to the class table, where no position 255 exists, and is refused.
    ZefPtr<XContainer> container = ReadContainer(nullptr, 0);
    if (container.Get() == nullptr) {
        m_ReadOffset = m_ReadLength; // the rest of a bad packet is dropped with it
        return nullptr;
    }
    return container;
}

ZefPtr<XContainer> NetStream::ReadContainer(const XField* holder, uint32_t depth)
{
    uint8_t index = 0;
    if (!ReadBytes(&index, 1))
        return nullptr;
    // Returns null without setting m_ReadFailed, which is how the caller tells an empty field from
    // a failure.
    if (index == kNoContainer && holder != nullptr)
        return nullptr; // an empty field
    if (depth > kMaxDepth) {
        Refuse("its containers nest too deep");
        return nullptr;
    }
    XContainerClass* cls = GetClassAt(index);
    if (cls == nullptr) {
        Refuse("a class index is beyond the class table");
        return nullptr;
    }
    // Checked before the instance is made, so a container of an unfitting class is neither created
    // nor filled.
    if (holder != nullptr && !FieldHolds(holder, cls)) {
        Refuse("a field holds a container of another class:", cls->GetName());
        return nullptr;
    }
    ZefPtr<XContainer> container(static_cast<XContainer*>(cls->CreateInstance()));
    if (container.Get() == nullptr) {
        Refuse("no container of the class could be made:", cls->GetName());
        return nullptr;
    }
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i)
        if (!ReadField(container.Get(), cls->GetField(i), depth))
            return nullptr;
    // Runs once all fields are in. Contained containers have by then been through the same check
    // in their own ReadContainer call.
    if (const char* wrong = ZnCheckEnumFields(container.Get())) {
        Refuse("an enumeration is out of range:", wrong);
        return nullptr;
    }
    return container;
}

bool NetStream::ReadField(XContainer* container, const XField* field, uint32_t depth)
{
    if (field->IsObsolete())
        return true;
    const WireShape shape = ShapeOf(field);
    // The fields passed over here must be exactly those WriteField leaves out, or every later byte
    // would land in the wrong field.
    if (shape.Kind == WireKind::Skipped)
        return true;
    if (shape.Kind == WireKind::Unstreamable) {
        ReportUnstreamable("NetStream::Read", container, field, "unstreamable data");
        return true;
    }
    uint32_t count = 1;
    uint8_t* value = nullptr;
    if (field->IsArray()) {
        uint8_t wire[2];
        if (!ReadBytes(wire, 2))
            return false;
        count = ZefLoadLe16(wire);
        // Every element takes at least a byte (a fixed one its whole size): a count the packet
        // cannot hold is refused before anything is made for it.
        const uint64_t least = shape.Kind == WireKind::Fixed ? uint64_t(count) * shape.Width * shape.Components : count;
        // For example, 500 Vector3f values need 6000 bytes, so with 1000 bytes left the count is
        // refused.
        if (least > GetBytesLeft())
            return Refuse("an array count is larger than the packet:", field->GetName());
        value = static_cast<uint8_t*>(field->GetPointer(container, count, kMFieldDiscard));
        if (value == nullptr && count > 0)
            return Refuse("an array could not be made:", field->GetName());
    } else {
        value = static_cast<uint8_t*>(field->GetPointer(container));
    }
    switch (shape.Kind) {
    case WireKind::Fixed: {
        const bool boolean = field->GetValueType()->GetCode() == kVT_Boolean;
        // Booleans take the loop below even on a little-endian host, because a block copy would
        // put a byte such as 2 straight into a bool.
        if (kZefHostIsLittleEndian && !boolean)
            return ReadBytes(value, count * shape.Components * shape.Width);
        for (uint32_t i = 0; i < count * shape.Components; ++i) {
            uint8_t wire[4];
            if (!ReadBytes(wire, shape.Width))
                return false;
            LoadComponent(value + size_t(i) * shape.Width, wire, shape.Width, boolean);
        }
        return true;
    }
    case WireKind::String:
        for (uint32_t i = 0; i < count; ++i)
            if (!ReadText(reinterpret_cast<XString*>(value) + i))
                return false;
        return true;
    case WireKind::Container:
        for (uint32_t i = 0; i < count; ++i) {
            ZefPtr<XContainer> contained = ReadContainer(field, depth + 1);
            // The pointer alone cannot tell, as it is null both for an empty element and for a
            // failed read; only the failure stops the walk, while an empty element is stored as
            // null.
            if (m_ReadFailed)
                return false;
            ZefReplaceRef(reinterpret_cast<XContainer**>(value)[i], contained.Get());
        }
        return true;
    default:
        return true;
    }
}
