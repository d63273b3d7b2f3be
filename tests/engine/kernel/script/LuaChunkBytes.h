#pragma once
// The precompiled bytes of the function on top of a Lua stack (left there), for tests that
// feed compiled chunks to the script loaders.
#include <lua5.1/lua.hpp>

#include <string>

inline std::string LuaChunkBytes(lua_State* L)
{
    std::string bytes;
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t size, void* user) {
            static_cast<std::string*>(user)->append(static_cast<const char*>(p), size);
            return 0;
        },
        &bytes);
    return bytes;
}
