/*
 * Runs level scripts in one Lua context and connects them to engine messages, data resources,
 * timers and containers. Start sets up permissions and message interests, builds the context,
 * loads library scripts and then level scripts, and calls the start function. After that
 * HandleMessage turns registered messages into calls of Lua globals, and scripts call back through
 * ScriptFunctions. Misuse and Lua errors meet in Fatal, which sets m_RunState to kStopped; from
 * then on messages reach no script code. m_CallDepth guards the teardown, so ReleaseAll keeps the
 * Lua state while a script is still on the stack.
 */
#include "engine/kernel/script/XScriptService.h"

#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/script/LuaLogicRandom.h"
#include "engine/kernel/script/ScriptDebugConsole.h"
#include "engine/kernel/script/XLuaBaseLibrary.h"
#include "engine/kernel/script/XLuaMathLibrary.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/memory/ZefHeap.h"

#include <lua5.1/lua.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

ZEF_IMPLEMENT_CLASS(XScriptService, Service)

namespace {

// 16 MiB, or 16777216 bytes. LoadScript tests it after each block it appends, so the text in
// memory passes the limit by at most one kReadStep.
constexpr uint32_t kMaxScriptBytes = 16u << 20;
constexpr uint32_t kReadStep = 16384;
// What GetSourceLine answers in place of a line it does not hold, so callers can print the result
// without a test.
constexpr const char* kSourceUnavailable = "<source unavailable>";

// A Lua number truncated toward zero into 32 bits (the low bits of the 64-bit value, as the type
// converter does); false for NaN, infinities and numbers no 64-bit integer holds.
bool TruncateNumber(double number, uint32_t* bits)
{
    // The upper bound is 2^63 and excluded, the lower is -2^63 and included: exactly the range of
    // int64_t. A conversion from outside it would be undefined behaviour. Within it -1.5 becomes
    // -1 and gives the bits 0xFFFFFFFF, while 4294967297 keeps only its low 32 bits and gives 1.
    if (!std::isfinite(number) || number >= 9223372036854775808.0 || number < -9223372036854775808.0)
        return false;
    *bits = uint32_t(uint64_t(int64_t(number)));
    return true;
}

// Lua's own text of the number at the index (the stack value itself is left a number).
std::string NumberText(lua_State* L, int index)
{
    // lua_tostring turns a number into a string in place, so it works on a copy. Send and SetData
    // still read the original as a number after this call.
    lua_pushvalue(L, index);
    const char* text = lua_tostring(L, -1);
    std::string copy = text ? text : "";
    lua_pop(L, 1);
    return copy;
}

// Fills one or two %s of a message. The format must match the arguments given: a null second
// argument selects the form with one. Text beyond 599 characters is cut off by snprintf.
std::string Format(const char* format, const char* first, const char* second = nullptr)
{
    char buffer[600];
    if (second != nullptr)
        std::snprintf(buffer, sizeof buffer, format, first, second);
    else
        std::snprintf(buffer, sizeof buffer, format, first);
    return buffer;
}

} // namespace

// The script functions. Each runs as Impl (plain C++, may hold objects) and returns its result
// count, or kFatal after the fatal path has run; Entry then ends the running script code with a
// Lua error once every C++ object is gone.
struct ScriptFunctions
{
    // Negative, so it cannot be taken for a result count, which is 0 or more.
    static constexpr int kFatal = -1;

    // Lua wants a plain function pointer, so the implementation is a template argument and each
    // script function gets an Entry of its own. The service comes from the closure's upvalue that
    // RegisterGlobals stored.
    template <int (*Impl)(XScriptService*, lua_State*)> static int Entry(lua_State* L)
    {
        auto* service = static_cast<XScriptService*>(lua_touserdata(L, lua_upvalueindex(1)));
        // Starts as kFatal, so a call that is not let through, because the script is stopped or
        // the service is null, takes the same unwinding path as a failed one.
        int results = kFatal;
        // Each call does engine work (a message's whole delivery, say) that no instruction
        // counts: it costs a fixed share of the count.
        if (service != nullptr && service->m_Context &&
            !service->m_Context->ChargeInstructions(XScriptService::kScriptFunctionCost))
            return luaL_error(L, XLuaContext::kTooLongText);
        // At a breakpoint the script stands still, but typed Lua may call the script functions.
        if (service != nullptr && (service->m_RunState != XScriptService::kStopped || service->m_AtBreak)) {
            // Lives only inside this block: it must be destroyed before the lua_error below, which
            // can leave by a long jump that runs no destructors.
            XLuaContext::EngineWork work(L);
            results = Impl(service, L);
        }
        if (results >= 0)
            return results;
        // Stopped (now or earlier): unwind to the protected call, which reports nothing more.
        if (service != nullptr)
            service->m_Terminating = true;
        // The arguments are dropped and the terminated text becomes the error value. OnLuaError
        // sees m_Terminating and stays silent, since the cause was reported when the script was
        // stopped.
        lua_settop(L, 0);
        lua_pushstring(L, XScriptService::kTerminatedText);
        return lua_error(L);
    }

    // Reports a misuse at the script line that made the call and hands back kFatal, so that an
    // implementation can leave with "return Fail(...)". It raises no Lua error itself: the
    // caller's strings and pointers are still alive here, and Entry raises it later.
    static int Fail(XScriptService* service, lua_State* L, const std::string& text)
    {
        service->FatalAt(L, text.c_str());
        return kFatal;
    }

    // Can be null, which each caller tests before use and reports as an unknown DataID.
    static XDataResourceManager* Manager() { return ZefGetDataResourceManager(); }

    // ---- Messages ------------------------------------------------------------------------

    enum class SendForm
    {
        Plain,
        Float,
        Int,
        String,
    };

    // Sends one registered message in the form chosen at compile time. The order is argument
    // count, types, name lookup, permission and only then the message, so a refused call sends
    // nothing.
    template <SendForm Form> static int Send(XScriptService* service, lua_State* L)
    {
        const char* function = Form == SendForm::Plain   ? "SendMessage"
                               : Form == SendForm::Float ? "SendFloatMessage"
                               : Form == SendForm::Int   ? "SendIntMessage"
                                                         : "SendStringMessage";
        // The plain form takes just the name, the others the name and one value. Extra arguments
        // are refused, not ignored.
        int expected = Form == SendForm::Plain ? 1 : 2;
        if (lua_gettop(L) != expected)
            return Fail(service, L, Format("Incorrect number of arguments to function '%s'", function));
        // The exact type is tested because lua_tostring would also accept a number and convert it
        // on the stack.
        bool typesOk = lua_type(L, 1) == LUA_TSTRING;
        if (Form == SendForm::Float || Form == SendForm::Int)
            typesOk = typesOk && lua_type(L, 2) == LUA_TNUMBER;
        if (Form == SendForm::String)
            typesOk = typesOk && lua_type(L, 2) == LUA_TSTRING;
        // Filled by TruncateNumber for the integer form only: 3.9 is sent as 3, and NaN or an
        // infinity is refused as an invalid argument.
        uint32_t intBits = 0;
        if (typesOk && Form == SendForm::Int)
            typesOk = TruncateNumber(lua_tonumber(L, 2), &intBits);
        if (!typesOk)
            return Fail(service, L, Format("Invalid argument to function '%s'", function));

        std::string name = lua_tostring(L, 1);
        MessageRegistrationService* registry = MessageRegistrationService::Get();
        int16_t id = -1;
        if (registry == nullptr || ZefFailed(registry->FindMessage(name.c_str(), &id)) || id == -1)
            return Fail(service, L, Format("%s : Message name not registered", name.c_str()));

        // The value as text, in Lua's own spelling for numbers, because the permission list
        // compares text: the number 5 is tested as "5".
        std::string value;
        if (Form == SendForm::Float || Form == SendForm::Int)
            value = NumberText(L, 2);
        else if (Form == SendForm::String)
            value = lua_tostring(L, 2);
        // A plain message has no value and passes null to Denies; the other forms pass name and
        // value together, so a denial can depend on the value.
        if (!service->m_NoPermissionChecks &&
            service->m_DeniedMessages.Denies(name.c_str(), Form == SendForm::Plain ? nullptr : value.c_str())) {
            if (Form == SendForm::Plain)
                return Fail(service, L, Format("%s : Message permission denied", name.c_str()));
            return Fail(service, L, Format("%s, %s : Message permission denied", name.c_str(), value.c_str()));
        }

        TaskMessage* record = nullptr;
        uint16_t messageId = uint16_t(id);
        switch (Form) {
        case SendForm::Plain:
            record = ZefNewMessage<TaskMessage>(messageId);
            break;
        case SendForm::Float:
            record = ZefNewMessage<FloatMessage>(messageId, float(lua_tonumber(L, 2)));
            break;
        case SendForm::Int:
            record = ZefNewMessage<IntMessage>(messageId, int32_t(intBits));
            break;
        case SendForm::String:
            // The text stays on the Lua stack, so its address is good while the message is delivered.
            record = ZefNewMessage<PointerMessage>(messageId, reinterpret_cast<uintptr_t>(lua_tostring(L, 2)));
            break;
        }
        // Tested before sending, so that a message that could not be made ends the script with a
        // reason.
        if (record == nullptr)
            return Fail(service, L, Format("%s : Message could not be sent", name.c_str()));
        // Delivered to whoever listens; a listener's failure is its own to report.
        (void)MessageRegistrationService::SendMessage(record);
        lua_settop(L, 0);
        return 0;
    }

    // ---- Data resources -------------------------------------------------------------------

    static int GetData(XScriptService* service, lua_State* L)
    {
        if (lua_gettop(L) != 1)
            return Fail(service, L, "Incorrect number of arguments to function 'GetData'");
        if (lua_type(L, 1) != LUA_TSTRING)
            return Fail(service, L, "Incorrect argument to function 'GetData'");
        // The name is copied out of Lua first: the stack is cleared before the result is pushed,
        // and the messages below still need the text.
        XString name(lua_tostring(L, 1));
        ZefPtr<XDataResource> resource;
        XDataResourceManager* manager = Manager();
        if (manager == nullptr || ZefFailed(manager->GetResource(name, &resource)) || !resource)
            return Fail(service, L, "Incorrect DataID in function 'GetData'");
        // Reading passes null for the value, where SetData passes the new one. The test follows
        // the lookup, so an unknown name is reported as a wrong DataID and not as a denial.
        if (!service->m_NoPermissionChecks && service->m_DeniedData.Denies(name.GetText(), nullptr))
            return Fail(service, L, Format("%s : Data Access Denied", name.GetText()));
        switch (resource->GetKind()) {
        case kDRK_Int32:
            lua_settop(L, 0);
            lua_pushnumber(L, resource->GetInt());
            return 1;
        case kDRK_Uint32:
            lua_settop(L, 0);
            // GetInt hands out the stored bits as signed. Without the cast a stored 4294967295
            // would reach the script as -1.
            lua_pushnumber(L, uint32_t(resource->GetInt()));
            return 1;
        case kDRK_Float32:
            lua_settop(L, 0);
            lua_pushnumber(L, resource->GetFloat());
            return 1;
        case kDRK_String: {
            // A string resource without a value reads as the empty string, so the script gets a
            // string in either case.
            const XString* text = static_cast<const XString*>(resource->GetValuePtr());
            lua_settop(L, 0);
            lua_pushstring(L, text != nullptr ? text->GetText() : "");
            return 1;
        }
        default:
            return Fail(service, L, Format("Data ID %s not a number or string", name.GetText()));
        }
    }

    static int SetData(XScriptService* service, lua_State* L)
    {
        if (lua_gettop(L) != 2)
            return Fail(service, L, "Incorrect number of arguments to function 'SetData'");
        if (lua_type(L, 1) != LUA_TSTRING)
            return Fail(service, L, "Incorrect argument to function 'SetData'");
        XString name(lua_tostring(L, 1));
        ZefPtr<XDataResource> resource;
        XDataResourceManager* manager = Manager();
        if (manager == nullptr || ZefFailed(manager->GetResource(name, &resource)) || !resource)
            return Fail(service, L, "Incorrect DataID in function 'SetData'");
        DataResourceKind kind = resource->GetKind();
        // Int32, Uint32 and Float32 take a Lua number and String takes a Lua string; other kinds
        // are refused before the value is looked at.
        bool numeric = kind == kDRK_Int32 || kind == kDRK_Uint32 || kind == kDRK_Float32;
        if (!numeric && kind != kDRK_String)
            return Fail(service, L, Format("Data ID %s not a number or string", name.GetText()));
        // Both integer kinds go through the same 32 bits. Writing 4294967295 to a Uint32 gives
        // 0xFFFFFFFF, which is stored as the int32_t -1 and which GetData turns back into
        // 4294967295. A Float32 skips the truncation and keeps its fraction.
        uint32_t bits = 0;
        if (numeric &&
            (lua_type(L, 2) != LUA_TNUMBER || (kind != kDRK_Float32 && !TruncateNumber(lua_tonumber(L, 2), &bits))))
            return Fail(service, L, "Data is not a number in function 'SetData'");
        if (!numeric && lua_type(L, 2) != LUA_TSTRING)
            return Fail(service, L, "Data is not a string in function 'SetData'");
        // Type checks come first, so lua_tostring is reached only for a real string here and
        // cannot return null.
        std::string value = numeric ? NumberText(L, 2) : std::string(lua_tostring(L, 2));
        if (!service->m_NoPermissionChecks && service->m_DeniedData.Denies(name.GetText(), value.c_str()))
            return Fail(service, L, Format("%s : Data Access Denied", name.GetText()));
        // An unchanged value (S_FALSE) is no error; a refused one (a text too long) is.
        ZefResult set;
        if (kind == kDRK_Float32) {
            float number = float(lua_tonumber(L, 2));
            set = resource->SetFloat(&number);
        } else if (numeric) {
            int32_t number = int32_t(bits);
            set = resource->SetInt(&number);
        } else {
            set = resource->SetString(value.c_str());
        }
        if (ZefFailed(set))
            return Fail(service, L, Format("%s : Data could not be set in function 'SetData'", name.GetText()));
        lua_settop(L, 0);
        return 0;
    }

    // ---- Timers --------------------------------------------------------------------------

    static int StartTimer(XScriptService* service, lua_State* L)
    {
        if (lua_gettop(L) != 2)
            return Fail(service, L, "Incorrect number of arguments to function 'StartTimer'");
        // Anything but a number becomes -1 and is refused with the negative delays. The test is
        // written as !(delay >= 0.0) so that NaN fails it too. The upper limit keeps the
        // conversion to uint32_t in range, and the fraction is dropped: 250.9 waits 250.
        double delay = lua_type(L, 2) == LUA_TNUMBER ? lua_tonumber(L, 2) : -1.0;
        if (lua_type(L, 1) != LUA_TSTRING || !(delay >= 0.0) || delay > 2147483647.0)
            return Fail(service, L, "Invalid argument to function 'StartTimer'");
        // Takes the first free slot. Start made one slot per timer message name, so with two names
        // a third timer running at the same time is refused.
        XScriptService::ScriptTimer* timer = nullptr;
        for (XScriptService::ScriptTimer& t : service->m_Timers)
            if (t.Free) {
                timer = &t;
                break;
            }
        if (timer == nullptr)
            return Fail(service, L, "Too many timers requested in function 'StartTimer'");
        XMessageRelayService* relay = XMessageRelayService::Get();
        TaskManager* manager = ZefGetTaskManager();
        // The message is made only when both services exist, so none is created that nobody would
        // take.
        TaskMessage* record =
            relay != nullptr && manager != nullptr ? ZefNewMessage<TaskMessage>(timer->MessageId) : nullptr;
        // The due time is absolute: the current task time plus the delay. A negative handle stands
        // for failure, also when no message could be made.
        int32_t handle = record != nullptr ? relay->RelayMessage(record, manager->GetCurrentTime() + uint32_t(delay))
                                           : int32_t(E_FAIL);
        if (handle < 0)
            return Fail(service, L, "Timer could not be started in function 'StartTimer'");
        // The slot is marked as used only after the relay accepted the message; a failure above
        // leaves it free for the next call. Function is the global that HandleMessage calls when
        // the message arrives.
        timer->Function = lua_tostring(L, 1);
        timer->Handle = handle;
        timer->Free = false;
        lua_settop(L, 0);
        lua_pushnumber(L, handle);
        return 1;
    }

    static int CancelTimer(XScriptService* service, lua_State* L)
    {
        if (lua_gettop(L) != 1)
            return Fail(service, L, "Incorrect number of arguments to function 'CancelTimer'");
        uint32_t bits = 0;
        if (lua_type(L, 1) != LUA_TNUMBER || !TruncateNumber(lua_tonumber(L, 1), &bits))
            return Fail(service, L, "Invalid argument to function 'CancelTimer'");
        // Goes back to the signed handle that StartTimer returned. A handle that matches no
        // running timer is accepted and changes nothing, so cancelling a timer that has fired is
        // no error.
        int32_t handle = int32_t(bits);
        XMessageRelayService* relay = XMessageRelayService::Get();
        for (XScriptService::ScriptTimer& timer : service->m_Timers) {
            // A free slot keeps the handle of its last timer, so Free must be tested as well, or
            // an old handle would match it.
            if (timer.Free || timer.Handle != handle)
                continue;
            if (relay != nullptr)
                (void)relay->CancelMessage(handle); // one already delivered cannot be cancelled: no harm
            timer.Free = true;
        }
        lua_settop(L, 0);
        return 0;
    }

    // ---- Containers ----------------------------------------------------------------------

    // The container resource of the name at the index; null after the fatal path ran.
    static bool FindContainerResource(XScriptService* service, lua_State* L, int index, const char* function,
                                      ZefPtr<XDataResource>* resource)
    {
        XDataResourceManager* manager = Manager();
        if (manager == nullptr || ZefFailed(manager->GetResource(XString(lua_tostring(L, index)), resource)) ||
            !*resource) {
            Fail(service, L, Format("Incorrect DataID in function '%s'", function));
            return false;
        }
        // The resource exists but is of another kind; the caller gets false after the script was
        // stopped and must return kFatal without a second report.
        if ((*resource)->GetKind() != kDRK_Container) {
            Fail(service, L, Format("Data is not a container in function '%s'", function));
            return false;
        }
        return true;
    }

    // Opens a container for editing and returns two values: the edit's handle, for CloseContainer,
    // and the container itself. The edit must be closed before the outermost script call ends, or
    // CallGlobal closes it and stops the script.
    static int EditContainer(XScriptService* service, lua_State* L)
    {
        // The function was once called OpenContainer; its messages keep that name.
        if (lua_gettop(L) != 1)
            return Fail(service, L, "Incorrect number of arguments to function 'OpenContainer'");
        if (lua_type(L, 1) != LUA_TSTRING)
            return Fail(service, L, "Incorrect argument to function 'OpenContainer'");
        // Bounds the edits a script can hold open at once; each one owns a heap block until it is
        // closed.
        if (service->m_OpenEdits.size() >= XScriptService::kMaxOpenEdits)
            return Fail(service, L, "Too many open containers in function 'OpenContainer'");
        ZefPtr<XDataResource> resource;
        if (!FindContainerResource(service, L, 1, "OpenContainer", &resource))
            return kFatal;
        // Placed on the heap because the edit outlives this call. The memory comes from ZefAlloc,
        // so whoever ends the edit must call the destructor and then ZefFree, as CloseContainer,
        // CloseOpenEdits and ReleaseAll do.
        auto* guard = new (ZefAlloc(sizeof(DataResourceEdit))) DataResourceEdit();
        XContainer* container = resource->BeginEdit(guard);
        // The script's handle is the edit's serial number, the same on every machine, so a script
        // that keys a table with it or prints it stays in step with its peers.
        const uintptr_t handle = ++service->m_LastEditHandle;
        // Listed before the container is pushed: if the push fails, the edit still has an owner in
        // m_OpenEdits that will release it.
        service->m_OpenEdits.push_back({guard, resource, handle});
        lua_settop(L, 0);
        // The serial number travels as a light userdata and is not an address; it must not be
        // dereferenced. CloseContainer only compares it with the handles in the list.
        lua_pushlightuserdata(L, reinterpret_cast<void*>(handle));
        if (ZefFailed(service->m_ContainerLibrary->PushContainerOn(L, container, true)))
            return Fail(service, L, "The container could not be handed over in function 'OpenContainer'");
        return 2;
    }

    static int CloseContainer(XScriptService* service, lua_State* L)
    {
        if (lua_gettop(L) != 1)
            return Fail(service, L, "Incorrect number of arguments to function 'CloseContainer'");
        if (lua_type(L, 1) != LUA_TLIGHTUSERDATA)
            return Fail(service, L, "Incorrect argument to function 'CloseContainer'");
        // Only a handle of an edit this service has open is taken: any other value is refused.
        const uintptr_t handle = reinterpret_cast<uintptr_t>(lua_touserdata(L, 1));
        auto& edits = service->m_OpenEdits;
        for (size_t i = 0; i < edits.size(); ++i) {
            DataResourceEdit* guard = edits[i].Guard;
            if (edits[i].Handle != handle || guard->Tag != DataResourceEdit::kEditTag)
                continue;
            // Taken off the list before EndEdit, so the list no longer names an edit that is
            // ending, and a second close with the same handle finds nothing and fails.
            edits.erase(edits.begin() + std::ptrdiff_t(i));
            guard->EndEdit();
            guard->~DataResourceEdit();
            ZefFree(guard);
            lua_settop(L, 0);
            return 0;
        }
        return Fail(service, L, "Invalid lock in function 'CloseContainer'");
    }

    // Hands out the container without beginning an edit, so there is one result, no handle, and
    // nothing for the script to close.
    static int QueryContainer(XScriptService* service, lua_State* L)
    {
        if (lua_gettop(L) != 1)
            return Fail(service, L, "Incorrect number of arguments to function 'QueryContainer'");
        if (lua_type(L, 1) != LUA_TSTRING)
            return Fail(service, L, "Incorrect argument to function 'QueryContainer'");
        ZefPtr<XDataResource> resource;
        if (!FindContainerResource(service, L, 1, "QueryContainer", &resource))
            return kFatal;
        lua_settop(L, 0);
        if (ZefFailed(service->m_ContainerLibrary->PushContainerOn(L, resource->GetContainer(), false)))
            return Fail(service, L, "The container could not be handed over in function 'QueryContainer'");
        return 1;
    }

    static int CopyContainer(XScriptService* service, lua_State* L)
    {
        if (lua_gettop(L) != 2)
            return Fail(service, L, "Incorrect number of arguments to function 'CopyContainer'");
        if (lua_type(L, 1) != LUA_TSTRING || lua_type(L, 2) != LUA_TSTRING)
            return Fail(service, L, "Incorrect argument to function 'CopyContainer'");
        ZefPtr<XDataResource> source, destination;
        if (!FindContainerResource(service, L, 1, "CopyContainer", &source) ||
            !FindContainerResource(service, L, 2, "CopyContainer", &destination))
            return kFatal;
        // This edit begins and ends within the call, so the guard can live on the C++ stack and
        // never enters m_OpenEdits.
        DataResourceEdit guard;
        guard.Tag = DataResourceEdit::kEditTag;
        XContainer* to = destination->BeginEdit(&guard);
        XContainer* from = source->GetContainer();
        // Fields are copied only between containers of the same class; a null container on either
        // side counts as a mismatch.
        bool sameClass = to != nullptr && from != nullptr && to->GetClass() == from->GetClass();
        // Source and destination may name the same resource: then there is nothing to copy and the
        // result counts as success.
        const ZefResult copied = sameClass && to != from ? XContainer::CopyFields(to, from) : S_OK;
        // The edit is ended before either failure is reported, so each way out from here leaves
        // the destination closed.
        guard.EndEdit();
        if (!sameClass)
            return Fail(service, L, "Containers are not same type in function 'CopyContainer'");
        if (ZefFailed(copied))
            return Fail(service, L, "Container could not be copied in function 'CopyContainer'");
        lua_settop(L, 0);
        return 0;
    }

    // ---- Text ----------------------------------------------------------------------------

    static int Echo(XScriptService* service, lua_State* L)
    {
        std::string text;
        int count = lua_gettop(L);
        for (int i = 1; i <= count; ++i) {
            switch (lua_type(L, i)) {
            case LUA_TNUMBER: {
                // snprintf cuts the text to this buffer, so a very large number shows its first 63
                // characters only.
                char number[64];
                std::snprintf(number, sizeof number, "%f", lua_tonumber(L, i));
                text += number;
                break;
            }
            case LUA_TSTRING:
                text += lua_tostring(L, i);
                break;
            case LUA_TBOOLEAN:
                text += lua_toboolean(L, i) ? "true" : "false";
                break;
            default:
                text += "????";
                break;
            }
        }
        lua_settop(L, 0);
        // Kept besides being shown, so the last echoed line can be read from the service later.
        service->m_EchoText = text;
        service->Screen(0, text.c_str());
        return 0;
    }

    // Accepts any arguments and drops them, so scripts that call log run on without output.
    static int Log(XScriptService*, lua_State* L)
    {
        lua_settop(L, 0);
        return 0;
    }
};

// ---------------------------------------------------------------------------------------------

XScriptService::XScriptService() = default;

XScriptService::~XScriptService()
{
    // With the depth at zero ReleaseAll cannot take its early way out and also frees the Lua
    // context.
    m_CallDepth = 0;
    ReleaseAll();
}

// Gives back what Start and the scripts acquired. It runs on the clean-up message and from the
// destructor, and it may run twice: what was released the first time is empty or null by then.
void XScriptService::ReleaseAll()
{
    // Set first, so that a message arriving during the rest of the teardown finds the script
    // stopped and calls no Lua.
    m_RunState = kStopped;
    XMessageRelayService* relay = XMessageRelayService::Get();
    for (ScriptTimer& timer : m_Timers)
        if (!timer.Free && relay != nullptr)
            (void)relay->CancelMessage(timer.Handle); // one already delivered cannot be cancelled
    m_Timers.clear();
    m_EventInterests.clear();
    // Edits still open belong to the service, not to Lua, so they go even while a script call
    // keeps the Lua state alive.
    for (OpenEdit& edit : m_OpenEdits) {
        edit.Guard->~DataResourceEdit();
        ZefFree(edit.Guard);
    }
    m_OpenEdits.clear();
    m_LastEditHandle = 0;
    // Inside a script call (the script removed its own task) the Lua state stays until the
    // service itself goes.
    if (m_CallDepth > 0)
        return;
    m_Snapshot.clear();
    // The pointer belongs to the context and is cleared before the context goes; CallGlobal tests
    // it for null before it calls into Lua.
    m_pState = nullptr;
    if (m_Context)
        m_Context->SetErrorHandler(nullptr, nullptr);
    // The container library and the kept handler names belong to the context, so they are let go
    // while it still exists; DropHandlerNames needs m_Context to drop its references.
    m_ContainerLibrary.Reset();
    DropHandlerNames();
    m_Context.Reset();
    m_Sources.clear();
    m_CurrentSource = -1;
}

// The service passes the user pointer back with each line and does not own it; a null writer
// switches this output off.
void XScriptService::SetScreenWriter(ScriptScreenWriter writer, void* user)
{
    m_ScreenWriter = writer;
    m_ScreenUser = user;
}

// Sends a line to the screen writer and, when there is one, to the debug console. Colour 0 is
// ordinary text and 1 a failure; the console gets them as 9 and 1.
void XScriptService::Screen(int colour, const char* line)
{
    if (m_ScreenWriter != nullptr)
        m_ScreenWriter(m_ScreenUser, colour, line);
    if (ZefGetScriptDebugConsole() != nullptr)
        DebugLine(line ? line : "", colour ? 1 : 9);
}

const char* XScriptService::GetSourceName(size_t index) const
{
    return index < m_Sources.size() ? m_Sources[index].Name.c_str() : nullptr;
}

std::string XScriptService::GetSourceLine(const char* name, int line) const
{
    if (name == nullptr)
        return kSourceUnavailable;
    for (const ScriptSource& source : m_Sources) {
        if (source.Name != name)
            continue;
        if (line < 1 || size_t(line) > source.Lines.size())
            return kSourceUnavailable;
        const SourceLine& l = source.Lines[size_t(line) - 1];
        // Cuts long lines so that error texts stay readable in length; the stored source remains
        // whole.
        uint32_t length = l.Length < uint32_t(kMaxLineTextLength) ? l.Length : uint32_t(kMaxLineTextLength);
        return source.Bytes.substr(l.Start, length);
    }
    return kSourceUnavailable;
}

// The regular tick: collects Lua garbage between script calls, serves the debugger and returns the
// delay kUpdateDelay. The debugger is polled even without a Lua context.
int32_t XScriptService::Update(uint32_t)
{
    if (m_Context)
        m_Context->CollectGarbage();
    DebugPoll();
    return kUpdateDelay;
}

// ---------------------------------------------------------------------------------------------
// The fatal path.

void XScriptService::OnLuaError(void* user, const char* text)
{
    auto* self = static_cast<XScriptService*>(user);
    // The order of these tests matters. An error raised by Entry to unwind comes first, because
    // its cause was reported before; then typed Lua, which must not stop the level; then errors of
    // a program that has already stopped. Only what remains is a new failure and goes to Fatal.
    if (self->m_Terminating) {
        // A fatal error already reported ends the script code: nothing more to say.
        self->m_Terminating = false;
        return;
    }
    if (self->m_Evaluating) {
        // Typed Lua of the debugger: the developer sees the message, the script runs on.
        self->DebugLine(text ? text : "", 1);
        return;
    }
    if (self->m_RunState == kStopped && self->m_Context) {
        // An error while the program is already stopped (its code still unwinding) only logs.
        ZefReportErrorF("SCRIPT ERROR: %s\r\n", text);
        return;
    }
    self->Fatal(text, self->m_Context ? self->m_Context->GetLastErrorSource().GetText() : "",
                self->m_Context ? self->m_Context->GetLastErrorLine() : -1);
}

// Finds the script line behind a misuse by walking up the Lua call stack. C functions report a
// current line of -1 and are passed over, so the innermost Lua function is named. Without one the
// line stays -1 and Fatal prints no position.
void XScriptService::FatalAt(lua_State* L, const char* text)
{
    std::string source;
    int line = -1;
    lua_Debug ar;
    for (int level = 0; L != nullptr && lua_getstack(L, level, &ar) != 0; ++level) {
        if (lua_getinfo(L, "Sl", &ar) == 0 || ar.currentline < 0)
            continue;
        const char* name = ar.source != nullptr ? ar.source : "";
        // LoadScript names its chunks "=" plus the script name. The mark is removed so that
        // "=intro" becomes "intro" and matches the name GetSourceLine searches for.
        if (name[0] == '=' || name[0] == '@')
            ++name;
        source = name;
        line = ar.currentline;
        break;
    }
    Fatal(text, source.c_str(), line);
}

// Reports the failure and stops the program, but does not unwind Lua: code still running goes on
// until it returns or calls a script function, where Entry raises the error. A negative line means
// that no position is known.
void XScriptService::Fatal(const char* text, const char* source, int line)
{
    if (m_Evaluating) {
        // A misuse in typed Lua ends only the typed chunk.
        DebugLine(std::string("FAIL: ") + (text ? text : ""), 1);
        return;
    }
    std::string failure = std::string("FAIL: ") + (text ? text : "");
    Screen(1, failure.c_str());
    m_Ended = true;
    if (line >= 0) {
        std::string lineText = GetSourceLine(source, line);
        char where[512];
        std::snprintf(where, sizeof where, "FAIL: error in FILE %s at LINE %d: ", source ? source : "", line);
        Screen(1, (where + lineText).c_str());
    }
    // Set before the error message is sent. This service may listen to that message itself, and
    // HandleMessage must then not call into the failed script.
    m_RunState = kStopped;
    if (m_HasErrorMessage) {
        // An id of -1 means the message name is not registered; the failure is then only shown and
        // logged.
        int16_t id = m_ErrorMessage.GetId(false);
        if (id != -1) {
            if (TaskMessage* record =
                    ZefNewMessage<PointerMessage>(uint16_t(id), reinterpret_cast<uintptr_t>(kTerminatedText)))
                (void)MessageRegistrationService::SendMessage(record); // whoever listens hears it
        }
    }
    Screen(1, kTerminatedText);
    ZefReportErrorF("SCRIPT ERROR: %s\r\n", text ? text : "");
}

// ---------------------------------------------------------------------------------------------
// Start.

void XScriptService::RegisterGlobals()
{
    struct Global
    {
        const char* Name;
        lua_CFunction Function;
    };
    using F = ScriptFunctions;
    static const Global kGlobals[] = {
        {"SendMessage", &F::Entry<&F::Send<F::SendForm::Plain>>},
        {"SendFloatMessage", &F::Entry<&F::Send<F::SendForm::Float>>},
        {"SendIntMessage", &F::Entry<&F::Send<F::SendForm::Int>>},
        {"SendStringMessage", &F::Entry<&F::Send<F::SendForm::String>>},
        {"GetData", &F::Entry<&F::GetData>},
        {"SetData", &F::Entry<&F::SetData>},
        {"StartTimer", &F::Entry<&F::StartTimer>},
        {"CancelTimer", &F::Entry<&F::CancelTimer>},
        {"EditContainer", &F::Entry<&F::EditContainer>},
        {"CloseContainer", &F::Entry<&F::CloseContainer>},
        {"QueryContainer", &F::Entry<&F::QueryContainer>},
        {"CopyContainer", &F::Entry<&F::CopyContainer>},
        {"echo", &F::Entry<&F::Echo>},
        {"log", &F::Entry<&F::Log>},
    };
    // All closures carry this service as upvalue 1, the place Entry reads it from, so the service
    // must outlive the Lua state.
    lua_State* L = m_pState;
    // Each function finds its service through its upvalue, which scripts cannot change.
    for (const Global& global : kGlobals) {
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, global.Function, 1);
        lua_setglobal(L, global.Name);
    }
    // The same pointer is also visible as a global. Entry does not read it, so a script that
    // overwrites it does not redirect the script functions.
    lua_pushlightuserdata(L, this);
    lua_setglobal(L, "_XScriptService");
}

// Keeps a script's text with a table of its lines for error messages. Lines are offsets into
// Bytes, without the line break: "a\r\nb" gives start 0, length 1 and start 3, length 1. An empty
// line keeps an entry of length 0, so the numbers agree with Lua's.
void XScriptService::AddSource(const std::string& name, const std::string& bytes)
{
    ScriptSource source;
    source.Name = name;
    source.Bytes = bytes;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        size_t next = end == std::string::npos ? bytes.size() : end + 1;
        size_t stop = end == std::string::npos ? bytes.size() : end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        // The offsets fit 32 bits because LoadScript refuses texts above kMaxScriptBytes.
        source.Lines.push_back({0, uint32_t(start), uint32_t(stop - start)});
        start = next;
    }
    m_Sources.push_back(std::move(source));
    if (m_CurrentSource < 0)
        m_CurrentSource = 0;
}

// Loads and runs one script by its name without extension: first name.lua from the default
// storage, then name.lub from the installed data. Failures to open, a refused format and parse
// errors go through Fatal here; a runtime error reaches it through the context's error handler.
ZefResult XScriptService::LoadScript(const std::string& name)
{
    if (name.empty() || !ZefIsContainedPath(name.c_str())) {
        Fatal(Format("Script name refused: %s", name.c_str()).c_str(), "", -1);
        return E_INVALIDARG;
    }
    XStorage* storage = ZefGetDefaultStorage();
    if (storage == nullptr)
        return E_FAIL;
    ZefPtr<XStream> stream;
    bool text = true;
    // A missing .lua is an ordinary case, since the .lub may follow, so its report is held back.
    // The +1 and -1 must stay paired: a return between them would leave reports suppressed.
    ZefSuppressOpenFailureReports(1);
    ZefResult r = storage->OpenStream((name + ".lua").c_str(), kZefOpenRead, stream.Put());
    ZefSuppressOpenFailureReports(-1);
    if (ZefFailed(r) || !stream) {
        // Precompiled chunks are not verified by Lua: only the program's own installed data
        // may hold them, never a mounted bundle, a user folder or anything from the network.
        text = false;
        XStorage* installed = ZefGetInstalledDataStorage();
        r = installed != nullptr ? installed->OpenStream((name + ".lub").c_str(), kZefOpenRead, stream.Put())
                                 : ZefResult(E_FAIL);
    }
    if (ZefFailed(r) || !stream) {
        Fatal(Format("Cannot open script FILE %s", name.c_str()).c_str(), "", -1);
        return ZefFailed(r) ? r : E_FAIL;
    }
    std::string bytes;
    for (;;) {
        char buffer[kReadStep];
        uint32_t got = 0;
        r = stream->Read(buffer, kReadStep, &got);
        bytes.append(buffer, got);
        if (bytes.size() > kMaxScriptBytes) {
            Fatal(Format("Script FILE %s is too large", name.c_str()).c_str(), "", -1);
            return E_FAIL;
        }
        // A block that is not full marks the end. A file of exactly 16384 bytes therefore needs a
        // second read, which may answer ZEF_E_ENDOFDATA; the test below counts that as success.
        if (ZefFailed(r) || got < kReadStep)
            break;
    }
    stream.Reset();
    if (ZefFailed(r) && r != ZEF_E_ENDOFDATA)
        return r;
    // Precompiled chunks come only as ".lub" files of the data folder.
    bool binary = !bytes.empty() && bytes[0] == LUA_SIGNATURE[0];
    if (text && binary) {
        Fatal(Format("Precompiled chunk in source FILE %s refused", name.c_str()).c_str(), "", -1);
        return E_FAIL;
    }
    if (text)
        AddSource(name, bytes);

    // The leading "=" makes Lua show the name as it is in messages, instead of treating it as
    // source text to quote.
    std::string chunkName = "=" + name;
    if (luaL_loadbuffer(m_pState, bytes.data(), bytes.size(), chunkName.c_str()) != 0) {
        // Copied before the pop, after which Lua may collect the string.
        std::string message = lua_tostring(m_pState, -1) ? lua_tostring(m_pState, -1) : "load error";
        lua_pop(m_pState, 1);
        Fatal(message.c_str(), "", -1);
        std::string parse = Format("Fail when parsing script FILE %s", name.c_str());
        Screen(1, ("FAIL: " + parse).c_str());
        ZefReportErrorF("SCRIPT ERROR: %s\r\n", parse.c_str());
        return E_FAIL;
    }
    // Counts as a script call, so that ReleaseAll, if the script sets it off, leaves the Lua state
    // alone until the call has returned.
    ++m_CallDepth;
    r = m_Context->ProtectedCall(0, 0);
    --m_CallDepth;
    if (ZefFailed(r))
        return r;
    Screen(0, Format("FILE %s : Loaded OK", name.c_str()).c_str());
    return S_OK;
}

// Loads a comma-separated list in order and stops at the first failure. Empty names are skipped,
// so "a,,b" loads a and then b; spaces are not trimmed and belong to the name. A null list is an
// empty one.
ZefResult XScriptService::LoadScriptList(const char* list)
{
    if (list == nullptr)
        return S_OK;
    std::string names = list;
    size_t start = 0;
    while (start <= names.size()) {
        size_t comma = names.find(',', start);
        std::string name = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!name.empty()) {
            ZefResult r = LoadScript(name);
            if (ZefFailed(r))
                return r;
            // A script can stop the program although its call returned success, for instance by
            // catching the error Entry raised, so the state is tested as well.
            if (m_RunState == kStopped)
                return E_FAIL; // the script's own code hit a fatal error
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return S_OK;
}

// Remembers each global function as it stands after the library scripts, engine and Lua functions
// included. Start must call it before the level scripts load, or their changes would count as the
// original.
void XScriptService::SnapshotLibraryFunctions()
{
    lua_State* L = m_pState;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // The key's type is tested before lua_tostring is used on it: converting a number key in
        // place would confuse lua_next.
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TFUNCTION) {
            std::string name = lua_tostring(L, -2);
            lua_pushvalue(L, -1);
            // luaL_ref takes the copy off the stack and holds the function in the registry. It
            // cannot be collected, so no new function can appear with the same identity.
            int reference = luaL_ref(L, LUA_REGISTRYINDEX);
            m_Snapshot.push_back({name, reference});
        }
        // Removes the value but leaves the key, which lua_next needs to find the next entry.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// Compares each remembered global with its present value, by identity. A global set to nil counts
// as changed too. The names allowed to change come from m_Redefinable, which Start has filled; the
// parameter is not used.
ZefResult XScriptService::CheckRedefinitions(const char* const*)
{
    lua_State* L = m_pState;
    for (const LibrarySnapshot& entry : m_Snapshot) {
        bool redefinable = false;
        for (const std::string& name : m_Redefinable)
            redefinable = redefinable || name == entry.Name;
        if (redefinable)
            continue;
        // Raw: no script code runs outside a protected call.
        lua_pushstring(L, entry.Name.c_str());
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_rawgeti(L, LUA_REGISTRYINDEX, entry.Reference);
        bool same = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
        if (!same) {
            Fatal(Format("Redefinition of library function %s, ACCESS DENIED", entry.Name.c_str()).c_str(), "", -1);
            return E_FAIL;
        }
    }
    return S_OK;
}

// Brings the service from empty to running in the numbered steps. Their order matters: permissions
// before any script code, message interests before the handlers, the error handler before the
// libraries, and the snapshot between library and level scripts.
ZefResult XScriptService::Start(ScriptStartInfo info)
{
    m_Ended = false;
    // A context marks a started service, so ReleaseAll must have dropped it before Start can run
    // again.
    if (m_Context) {
        ZefReportError("XScriptService::Start: the service has already been started\n");
        return E_FAIL;
    }
    MessageRegistrationService* registry = MessageRegistrationService::Get();

    // 1. Permissions.
    m_NoPermissionChecks = info.NoPermissionChecks;
    // The lists are emptied even when checks are off, so no entry of an earlier start remains.
    m_DeniedMessages.Clear();
    m_DeniedData.Clear();
    m_Redefinable.clear();
    if (!m_NoPermissionChecks) {
        m_DeniedMessages.Set(info.DeniedMessages);
        m_DeniedData.Set(info.DeniedData);
        for (const char* const* name = info.RedefinableFunctions; name != nullptr && *name != nullptr; ++name)
            m_Redefinable.push_back(*name);
    }

    // 2. The error message.
    m_HasErrorMessage = info.ErrorMessage != nullptr && info.ErrorMessage[0] != '\0';
    if (m_HasErrorMessage)
        m_ErrorMessage = MessageNameHandle(info.ErrorMessage);

    // 3. Event messages.
    for (const char* const* name = info.EventMessages; name != nullptr && *name != nullptr; ++name) {
        int16_t id = -1;
        MessageInterestHolder holder;
        // A name that is not registered is reported and skipped; the script starts all the same
        // and simply gets no call for it.
        if (registry == nullptr || ZefFailed(registry->FindMessage(*name, &id)) ||
            ZefFailed(registry->RegisterInterest(this, reinterpret_cast<const uint16_t*>(&id), &holder))) {
            ZefReportErrorF("XScriptService: no interest in message %s\n", *name);
            continue;
        }
        // The holder is kept for as long as the service wants the message; ReleaseAll clears the
        // list.
        m_EventInterests.push_back(std::move(holder));
    }

    // 4. Timer messages: one free timer per name.
    for (const char* const* name = info.TimerMessages; name != nullptr && *name != nullptr; ++name) {
        int16_t id = -1;
        ScriptTimer timer;
        if (registry == nullptr || ZefFailed(registry->FindMessage(*name, &id)) ||
            ZefFailed(registry->RegisterInterest(this, reinterpret_cast<const uint16_t*>(&id), &timer.Interest))) {
            ZefReportErrorF("XScriptService: timer message %s cannot be used\n", *name);
            continue;
        }
        timer.MessageId = uint16_t(id);
        m_Timers.push_back(std::move(timer));
    }

    // 5. The Lua context and its libraries.
    DropHandlerNames();
    m_Context = XLuaContext::Create();
    if (!m_Context || ZefFailed(m_Context->Initialise())) {
        ZefReportError("XScriptService: the Lua context could not be made\n");
        // Dropped again so that a later Start is not turned away as already started.
        m_Context.Reset();
        return E_FAIL;
    }
    m_pState = m_Context->GetState();
    m_Context->SetErrorHandler(&XScriptService::OnLuaError, this);
    if (info.InstructionLimit > 0)
        m_Context->SetInstructionLimit(info.InstructionLimit);
    // Exactly the base and math libraries: the string and table libraries hold functions whose
    // cost no instruction count sees (string.rep, the pattern matcher, table.concat).
    if (m_Context->AddLibrary(XLuaBaseLibrary::kClassGuid) == nullptr ||
        m_Context->AddLibrary(XLuaMathLibrary::kClassGuid) == nullptr) {
        ZefReportError("XScriptService: the Lua libraries could not be opened\n");
        return E_FAIL;
    }
    // Scripts draw their random numbers from the logic generator, so every machine of a match
    // draws the same ones.
    if (ZefFailed(LuaUseLogicRandom(m_pState))) {
        ZefReportError("XScriptService: the script random numbers could not be set up\n");
        return E_FAIL;
    }
    ZefPtr<XLuaCtrLibrary> containers(static_cast<XLuaCtrLibrary*>(XLuaCtrLibrary::sClass.CreateInstance()));
    if (!containers || ZefFailed(m_Context->AddLibraryObject(containers.Get()))) {
        ZefReportError("XScriptService: the container library could not be opened\n");
        return E_FAIL;
    }
    // Kept because EditContainer and QueryContainer hand their containers to Lua through this
    // object.
    m_ContainerLibrary = containers;
    RegisterGlobals();
    // The globals and library tables keep the metatables the engine gave them.
    if (ZefFailed(m_Context->SealGlobals())) {
        ZefReportError("XScriptService: the script globals could not be sealed\n");
        return E_FAIL;
    }
    // Running while scripts load, so that a failure in them takes the fatal path.
    m_RunState = kRunning;

    // 6-8. Library scripts, the snapshot of their functions, the level scripts.
    m_Sources.clear();
    m_CurrentSource = -1;
    ZefResult r = LoadScriptList(info.Libraries);
    if (ZefSucceeded(r)) {
        SnapshotLibraryFunctions();
        r = LoadScriptList(info.Scripts);
    }
    // Both are tested: a load can fail without a fatal report, and a fatal report can come from a
    // script whose load succeeded.
    if (ZefFailed(r) || m_RunState == kStopped) {
        m_RunState = kStopped;
        return ZefFailed(r) ? r : E_FAIL;
    }

    // 9. Library functions stay what the libraries made them.
    if (!m_NoPermissionChecks && ZefFailed(CheckRedefinitions(info.RedefinableFunctions))) {
        m_RunState = kStopped;
        return E_FAIL;
    }

    // 10. Running, or stepping when the debugger is to take over at once.
    m_RunState = kRunning;
    // With the debugger asked for or already connected, the program begins in stepping state,
    // before the start function runs, so its first lines can be followed.
    ScriptDebugConsole* console = ZefGetScriptDebugConsole();
    if (info.StartInDebugger || (console != nullptr && console->IsConnected())) {
        Screen(0, "RESET:");
        m_RunState = kStepping;
    }

    // 11. The start function.
    if (info.StartFunction != nullptr && info.StartFunction[0] != '\0')
        CallGlobal(info.StartFunction);
    // A failing start function does not change this result: its error goes through the fatal path
    // and shows in m_RunState.
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Messages.

bool XScriptService::CloseOpenEdits()
{
    if (m_OpenEdits.empty())
        return false;
    // The list is moved aside first, so m_OpenEdits is already empty while EndEdit runs, whatever
    // that sets off.
    std::vector<OpenEdit> edits;
    edits.swap(m_OpenEdits);
    for (OpenEdit& edit : edits) {
        edit.Guard->EndEdit();
        edit.Guard->~DataResourceEdit();
        ZefFree(edit.Guard);
    }
    return true;
}

void XScriptService::DropHandlerNames()
{
    if (m_Context)
        for (int ref : m_HandlerNames)
            m_Context->DropNameRef(ref);
    m_HandlerNames.clear();
    m_HandlerRegistry = 0;
}

// Returns a kept reference to the Lua name of a message's handler, made on first use. The text in
// function is filled only when the name is looked up now; on a kept reference it stays empty. With
// kNoNameRef and a text the caller must use the text, and with neither there is no name.
int XScriptService::HandlerNameRef(MessageRegistrationService* registry, uint16_t id,
                                   char (&function)[kMaxMessageNameLength + 1])
{
    function[0] = '\0';
    // The names of another registry (a new one may reuse the old one's memory) are made afresh.
    if (registry->GetCreationSerial() != m_HandlerRegistry || m_HandlerNames.size() != registry->GetMaxMessages()) {
        DropHandlerNames();
        m_HandlerNames.assign(registry->GetMaxMessages(), XLuaContext::kNoNameRef);
        m_HandlerRegistry = registry->GetCreationSerial();
    }
    // The top bit is masked off to get an index: id 0x8005 uses slot 5.
    const uint32_t slot = id & 0x7fffu;
    if (slot < m_HandlerNames.size() && m_HandlerNames[slot] != XLuaContext::kNoNameRef)
        return m_HandlerNames[slot];
    const char* name = nullptr;
    if (ZefFailed(registry->GetMessageName(id, &name)) || name == nullptr)
        return XLuaContext::kNoNameRef;
    std::snprintf(function, sizeof function, "%s", name);
    // A message name may contain dots, which a Lua identifier cannot: "Door.Open" calls the
    // function Door_Open.
    for (char* c = function; *c != '\0'; ++c)
        if (*c == '.')
            *c = '_';
    if (slot >= m_HandlerNames.size())
        return XLuaContext::kNoNameRef;
    m_HandlerNames[slot] = m_Context->MakeNameRef(function);
    return m_HandlerNames[slot];
}

// The way from the engine into script code, by name or by kept reference, which wins when both are
// given. It bounds the nesting and, when the outermost call has ended, enforces that all edits are
// closed.
void XScriptService::CallGlobal(const char* name, int nameRef)
{
    if (m_pState == nullptr || (name == nullptr && nameRef == XLuaContext::kNoNameRef))
        return;
    // A script that sends a message it listens to calls itself through the engine: each level
    // holds a native stack frame, so the depth is bounded.
    if (m_CallDepth >= kMaxNestedCalls) {
        FatalAt(m_pState, "Script calls nested too deeply");
        return;
    }
    ++m_CallDepth;
    // A Lua error reaches OnLuaError, which acts on it.
    if (nameRef != XLuaContext::kNoNameRef)
        (void)m_Context->CallGlobalRef(nameRef, nullptr);
    else
        (void)m_Context->CallGlobal(name, nullptr);
    --m_CallDepth;
    // Entry sets this flag when it raises its error. If that error never reached OnLuaError, a
    // flag left set would silence the next real one.
    m_Terminating = false;
    if (m_CallDepth > 0)
        return; // edits are checked when the outermost call ends
    // An edit left open would keep its resource's hooks from running: close it and end the script.
    if (CloseOpenEdits() && m_RunState != kStopped)
        Fatal("A container was not closed", "", -1);
}

// Routes engine messages: clean-up releases everything, and a registered message goes first to a
// running timer with that id, otherwise to the Lua global named after the message. A fired timer
// ends the handling here; all else also goes on to Service.
ZefResult XScriptService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    uint16_t id = message->GetId();
    if (id == kMsgInitialise)
        return Service::HandleMessage(message);
    if (id == kMsgCleanUp) {
        ReleaseAll();
        return Service::HandleMessage(message);
    }
    if ((id & kMsgRegisteredBit) != 0 && m_RunState != kStopped && m_Context) {
        for (ScriptTimer& timer : m_Timers) {
            if (timer.Free || timer.MessageId != id)
                continue;
            // Freed before the call, so that the function can start its next timer in the same
            // slot.
            timer.Free = true;
            // A copy, because the called function may start a timer that overwrites this slot, or
            // remove the service's task, which clears m_Timers.
            XString function = timer.Function;
            CallGlobal(function.GetText());
            return S_OK;
        }
        // The handler's name is made once per message; a name that could not be kept is
        // looked up by its text.
        if (MessageRegistrationService* registry = MessageRegistrationService::Get()) {
            // Stays empty when the reference was already kept; CallGlobal then works from the
            // reference alone.
            char function[kMaxMessageNameLength + 1];
            const int ref = HandlerNameRef(registry, id, function);
            if (ref != XLuaContext::kNoNameRef || function[0] != '\0')
                CallGlobal(function, ref);
        }
    }
    return Service::HandleMessage(message);
}
