/*
 * Puts its own function in front of each driver entry point for as long as an object of the class
 * lives. The constructor keeps the driver's table in s_real and installs a changed copy, s_table;
 * a call through that copy is turned into text, stored in Calls and then made through s_real.
 * Tables and list are static because plain OpenGL function pointers carry no object, so only one
 * recorder may be alive at a time.
 */
#pragma once
// A recording OpenGL table: every call the renderer makes is written down (name and arguments)
// and then passed on to the driver, so a test sees exactly what a frame sends.
#include "engine/render/gl/XOglApi.h"

#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

class RecordingOgl
{
public:
    RecordingOgl()
    {
        s_real = ZefDriverOgl();
        XOglApi table = s_real;
#define ZEF_OGL_RECORD_BIND(ret, name, params, args) table.name = &Record##name;
        ZEF_OGL_CORE_FUNCTIONS(ZEF_OGL_RECORD_BIND)
        ZEF_OGL_EXTENSION_FUNCTIONS(ZEF_OGL_RECORD_BIND)
#undef ZEF_OGL_RECORD_BIND
        // Missing extension entry points stay missing.
#define ZEF_OGL_RECORD_KEEP_NULL(ret, name, params, args)                                                              \
    if (s_real.name == nullptr)                                                                                        \
        table.name = nullptr;
        ZEF_OGL_EXTENSION_FUNCTIONS(ZEF_OGL_RECORD_KEEP_NULL)
#undef ZEF_OGL_RECORD_KEEP_NULL
        s_table = table;
        // The list outlives each recorder, so calls from an earlier one are dropped here.
        Calls().clear();
        ZefSetOglApi(&s_table);
    }
    ~RecordingOgl()
    {
        ZefSetOglApi(nullptr);
    }
    // A copy's destructor would take the table out while the first recorder still needs it.
    RecordingOgl(const RecordingOgl&) = delete;
    RecordingOgl& operator=(const RecordingOgl&) = delete;

    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    void Clear()
    {
        Calls().clear();
    }
    // The calls whose text starts with one of the prefixes.
    std::vector<std::string> Only(std::initializer_list<const char*> prefixes) const
    {
        std::vector<std::string> out;
        for (const std::string& call : Calls())
            for (const char* p : prefixes)
                if (call.rfind(p, 0) == 0) {
                    out.push_back(call);
                    // Stops a call that matches two prefixes from being listed twice.
                    break;
                }
        return out;
    }

private:
    template <class T> static void Put(std::ostringstream& out, T value)
    {
        // Addresses change from run to run, so a pointer is written as a bare p. Integers are
        // widened to 64 bits and written in hex: 64 gives 0x40, and -1 gives sixteen f digits.
        if constexpr (std::is_pointer_v<T>)
            out << "p";
        else if constexpr (std::is_floating_point_v<T>)
            out << value;
        else
            out << "0x" << std::hex << uint64_t(value) << std::dec;
    }
    template <class... A> static void Note(const char* name, A... args)
    {
        std::ostringstream out;
        out << name << "(";
        bool first = true;
        ((out << (first ? "" : ","), Put(out, args), first = false), ...);
        out << ")";
        Calls().push_back(out.str());
    }

// args arrives with its own parentheses, so it serves both as the constructor arguments of NoteAs
// and as the driver call's argument list.
#define ZEF_OGL_RECORD_FUNCTION(ret, name, params, args)                                                               \
    static ret APIENTRY Record##name params                                                                            \
    {                                                                                                                  \
        (void)NoteAs<#name> args;                                                                                      \
        return s_real.name args;                                                                                       \
    }
    // A string literal cannot be a template argument itself, so its characters, ending null
    // included, are copied into a value that can.
    template <size_t N> struct Name
    {
        constexpr Name(const char (&text)[N])
        {
            for (size_t i = 0; i < N; ++i)
                value[i] = text[i];
        }
        char value[N];
    };
    template <Name name> struct NoteAs
    {
        template <class... A> NoteAs(A... args) { Note(name.value, args...); }
    };
    ZEF_OGL_CORE_FUNCTIONS(ZEF_OGL_RECORD_FUNCTION)
    ZEF_OGL_EXTENSION_FUNCTIONS(ZEF_OGL_RECORD_FUNCTION)
#undef ZEF_OGL_RECORD_FUNCTION

    static inline XOglApi s_real;
    static inline XOglApi s_table;
};
