/*
 * Keeps one list of FFmpeg function names and derives a table of pointers from it, so the types
 * come from FFmpeg's own headers at compile time while the addresses are found at run time.
 * PlatLoadMovieCodecs fills the table by going through the same list, and callers reach FFmpeg
 * through the pointer it returns. A function needed by new code goes into the list first: that one
 * line gives it both a field and a lookup. Calling it directly by its global name would still
 * compile, but would bring back the need to link its library.
 */
#pragma once
// FFmpeg's libraries, opened when the first movie is opened instead of being linked: a program
// that shows no movie (the match program, the tools) loads neither them nor the hundred libraries
// they bring with them.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <string>

// The functions the movie player calls, each looked up in the four libraries.
#define ZEF_MOVIE_CODEC_FUNCTIONS(X)                                                                                   \
    X(av_find_best_stream)                                                                                             \
    X(av_frame_alloc)                                                                                                  \
    X(av_frame_free)                                                                                                   \
    X(av_frame_unref)                                                                                                  \
    X(av_free)                                                                                                         \
    X(av_freep)                                                                                                        \
    X(av_get_packed_sample_fmt)                                                                                        \
    X(av_guess_frame_rate)                                                                                             \
    X(av_log_set_level)                                                                                                \
    X(av_malloc)                                                                                                       \
    X(av_packet_alloc)                                                                                                 \
    X(av_packet_free)                                                                                                  \
    X(av_packet_unref)                                                                                                 \
    X(av_read_frame)                                                                                                   \
    X(av_sample_fmt_is_planar)                                                                                         \
    X(av_seek_frame)                                                                                                   \
    X(av_strdup)                                                                                                       \
    X(av_strerror)                                                                                                     \
    X(avcodec_alloc_context3)                                                                                          \
    X(avcodec_flush_buffers)                                                                                           \
    X(avcodec_free_context)                                                                                            \
    X(avcodec_open2)                                                                                                   \
    X(avcodec_parameters_to_context)                                                                                   \
    X(avcodec_receive_frame)                                                                                           \
    X(avcodec_send_packet)                                                                                             \
    X(avformat_alloc_context)                                                                                          \
    X(avformat_close_input)                                                                                            \
    X(avformat_find_stream_info)                                                                                       \
    X(avformat_open_input)                                                                                             \
    X(avformat_seek_file)                                                                                              \
    X(avio_alloc_context)                                                                                              \
    X(avio_context_free)                                                                                               \
    X(sws_freeContext)                                                                                                 \
    X(sws_getCachedContext)                                                                                            \
    X(sws_scale)

// Holds one pointer per listed function, named like the function, so a call reads
// codecs->av_frame_alloc() where codecs is the loaded table. A newly made table holds only nulls;
// the loader gives one out only after finding every entry, so users of the returned table need no
// null check per call. Fields are filled by name, so the order of the list carries no meaning.
struct PlatMovieCodecs
{
// The type is taken from the function FFmpeg's header declares, so the pointer follows its
// signature and a call with unsuitable arguments fails to compile. For av_free the line becomes
// decltype(&::av_free) av_free = nullptr, which is a void (*)(void*). The leading :: names the
// global function and not the field of the same name being declared.
#define ZEF_MOVIE_CODEC_POINTER(name) decltype(&::name) name = nullptr;
    ZEF_MOVIE_CODEC_FUNCTIONS(ZEF_MOVIE_CODEC_POINTER)
#undef ZEF_MOVIE_CODEC_POINTER
};

// The libraries' functions, loaded by the first call from any thread and kept; none when a
// library or a function is missing (error, when given, says which).
const PlatMovieCodecs* PlatLoadMovieCodecs(std::string* error);
