/*
 * Opens four FFmpeg libraries at run time and looks up each listed function by name. LoadCodecs
 * does this once, and PlatLoadMovieCodecs keeps its outcome for the life of the program, handing
 * out either the complete table or the reason there is none.
 */
#include "engine/platform/movie/PlatMovieCodecs.h"

#include "engine/platform/process/PlatSharedLibrary.h"

#define ZEF_MOVIE_TEXT(x) #x
// The major number passes through a second macro so that it is expanded before it becomes text: a
// major of 58 turns avutil into libavutil.so.58.
#define ZEF_MOVIE_SONAME(library, major) "lib" library ".so." ZEF_MOVIE_TEXT(major)

namespace {

struct LoadedCodecs
{
    PlatMovieCodecs Codecs;
    std::string Error; // empty once every function was found
};

LoadedCodecs LoadCodecs()
{
    // The versions this program was built against: another major version lays its structures
    // out differently.
    static const char* const kLibraries[] = {
        ZEF_MOVIE_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), ZEF_MOVIE_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
        ZEF_MOVIE_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), ZEF_MOVIE_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR)};
    LoadedCodecs loaded;
    void* libraries[4] = {};
    for (int i = 0; i < 4; ++i) {
        std::string why;
        libraries[i] = PlatLibraryOpen(kLibraries[i], &why);
        if (libraries[i] == nullptr) {
            loaded.Error = why;
            return loaded; // the ones opened stay open: a later try would find the same
        }
    }
    // Asks the libraries in the order above and takes the first match, so the function list need
    // not say which library holds a name.
    const auto find = [&libraries](const char* name) -> void* {
        for (void* library : libraries)
            if (void* symbol = PlatLibrarySymbol(library, name))
                return symbol;
        return nullptr;
    };
#define ZEF_MOVIE_CODEC_FIND(name)                                                                                     \
    loaded.Codecs.name = reinterpret_cast<decltype(loaded.Codecs.name)>(find(#name));                                  \
    if (loaded.Codecs.name == nullptr) {                                                                               \
        loaded.Error = "the movie libraries lack " #name;                                                              \
        return loaded;                                                                                                 \
    }
    ZEF_MOVIE_CODEC_FUNCTIONS(ZEF_MOVIE_CODEC_FIND)
#undef ZEF_MOVIE_CODEC_FIND
    return loaded;
}

} // namespace

const PlatMovieCodecs* PlatLoadMovieCodecs(std::string* error)
{
    // Built once, with other threads waiting for the first; a failure is kept too, so later calls
    // report the same error without trying again.
    static const LoadedCodecs loaded = LoadCodecs();
    if (!loaded.Error.empty()) {
        if (error != nullptr)
            *error = loaded.Error;
        return nullptr;
    }
    return &loaded.Codecs;
}
