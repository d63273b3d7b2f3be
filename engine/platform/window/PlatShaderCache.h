#pragma once
// Mesa keeps compiled shaders in a cache folder and maps its files into memory; on a full or
// unwritable disk that ends the program with a bus error at start. Before the first OpenGL
// context the folder is tried with a real write, and the cache is turned off when it fails.
#include <string>

// The folder Mesa would keep its shader cache in (MESA_SHADER_CACHE_DIR, else
// XDG_CACHE_HOME/mesa_shader_cache, else HOME/.cache/mesa_shader_cache); empty when the cache is
// off already or no folder can be named.
std::string PlatMesaShaderCacheFolder();

// Whether a file of a few blocks can be written in the folder (made, with its parents, when
// missing); the reason when not.
bool PlatFolderTakesWrites(const std::string& folder, std::string* reason);

// Turns Mesa's shader cache off for this process when its folder cannot be written. Returns one
// line for the log saying so, or empty when the cache stays as it was.
std::string PlatDisableUnwritableShaderCache();
