#include "tools/zefmovie/ZefMovieClip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A block font of five by seven cells: one text row per cell row, '#' is ink.
struct Glyph
{
    char Letter;
    const char* Rows[7];
};

const Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ### "}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", " # # ", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {'X', {"#   #", " # # ", "  #  ", "  #  ", "  #  ", " # # ", "#   #"}},
    {'Y', {"#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", "  ## ", "  ## "}},
    {',', {"     ", "     ", "     ", "     ", "  ## ", "   # ", "  #  "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    {':', {"     ", "  ## ", "  ## ", "     ", "  ## ", "  ## ", "     "}},
};

const Glyph* FindGlyph(char c)
{
    for (const Glyph& glyph : kGlyphs)
        if (glyph.Letter == c)
            return &glyph;
    return nullptr; // a space, or a character the font lacks
}

void Blend(uint8_t* pixel, const uint8_t ink[3], float amount)
{
    for (int i = 0; i < 3; ++i)
        pixel[i] = uint8_t(std::lround(pixel[i] + (ink[i] - pixel[i]) * amount));
}

// Text centred on row centreY, each font cell cell pixels wide.
void DrawText(const ZefMovieClip& clip, const std::string& text, int centreY, int cell, float amount,
              std::vector<uint8_t>* rgb)
{
    const int advance = 6 * cell;
    const int width = int(text.size()) * advance - cell;
    const int left = (clip.Width - width) / 2;
    const int top = centreY - 7 * cell / 2;
    for (size_t n = 0; n < text.size(); ++n) {
        const Glyph* glyph = FindGlyph(text[n]);
        if (glyph == nullptr)
            continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (glyph->Rows[row][col] != '#')
                    continue;
                for (int y = top + row * cell; y < top + (row + 1) * cell; ++y)
                    for (int x = left + int(n) * advance + col * cell; x < left + int(n) * advance + (col + 1) * cell;
                         ++x)
                        if (x >= 0 && y >= 0 && x < clip.Width && y < clip.Height)
                            Blend(&(*rgb)[(size_t(y) * size_t(clip.Width) + size_t(x)) * 3u], clip.Ink, amount);
            }
    }
}

} // namespace

void ZefRenderMovieFrame(const ZefMovieClip& clip, int index, std::vector<uint8_t>* rgb)
{
    const int w = clip.Width;
    const int h = clip.Height;
    rgb->assign(size_t(w) * size_t(h) * 3u, 0);
    if (clip.Plain) {
        for (size_t p = 0; p < rgb->size(); p += 3)
            std::memcpy(&(*rgb)[p], clip.Top, 3);
        return;
    }
    // Half a second of fading in and out.
    const int fade = std::max(1, clip.FramesPerSecond / 2);
    const float light = std::min({1.0f, float(index + 1) / float(fade), float(clip.Frames - index) / float(fade)});
    const float t = clip.Frames > 1 ? float(index) / float(clip.Frames - 1) : 1.0f;
    const float ring = (0.15f + 0.35f * t) * float(std::min(w, h));
    const float band = 0.02f * float(std::min(w, h)) + 1.0f;
    for (int y = 0; y < h; ++y) {
        const float down = h > 1 ? float(y) / float(h - 1) : 0.0f;
        for (int x = 0; x < w; ++x) {
            uint8_t* pixel = &(*rgb)[(size_t(y) * size_t(w) + size_t(x)) * 3u];
            for (int i = 0; i < 3; ++i)
                pixel[i] = uint8_t(std::lround(clip.Top[i] + (clip.Bottom[i] - clip.Top[i]) * down));
            const float dx = float(x) - 0.5f * float(w);
            const float dy = float(y) - 0.5f * float(h);
            const float off = std::fabs(std::sqrt(dx * dx + dy * dy) - ring);
            if (off < band)
                Blend(pixel, clip.Ink, 0.5f * (1.0f - off / band));
        }
    }
    const int cell = std::max(1, std::min(w / std::max<int>(1, int(clip.Title.size()) * 6 + 4), h / 20));
    DrawText(clip, clip.Title, h / 2 - (clip.Subtitle.empty() ? 0 : cell * 4), cell, 1.0f, rgb);
    if (!clip.Subtitle.empty())
        DrawText(clip, clip.Subtitle, h / 2 + cell * 6,
                 std::max(1, std::min(cell / 2, w / (int(clip.Subtitle.size()) * 6 + 4))), 1.0f, rgb);
    for (uint8_t& value : *rgb)
        value = uint8_t(std::lround(value * light));
}

namespace {

struct Writer
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    AVStream* stream = nullptr;
    bool headerWritten = false;

    ~Writer()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format != nullptr) {
            if (format->pb != nullptr)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    bool Drain(std::string* error)
    {
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0) {
                *error = "the encoder failed";
                return false;
            }
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) {
                *error = "cannot write the movie";
                return false;
            }
        }
    }
};

} // namespace

bool ZefWriteMovie(const ZefMovieClip& clip, const std::string& path, std::string* error)
{
    if (clip.Width <= 0 || clip.Height <= 0 || clip.Width % 2 != 0 || clip.Height % 2 != 0 || clip.Frames <= 0 ||
        clip.FramesPerSecond <= 0) {
        *error = "bad clip size";
        return false;
    }
    av_log_set_level(AV_LOG_ERROR);
    Writer w;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_WMV2);
    if (encoder == nullptr || avformat_alloc_output_context2(&w.format, nullptr, "asf", path.c_str()) < 0) {
        *error = "no WMV encoder or ASF muxer in FFmpeg";
        return false;
    }
    w.stream = avformat_new_stream(w.format, nullptr);
    w.codec = avcodec_alloc_context3(encoder);
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    if (w.stream == nullptr || w.codec == nullptr || w.frame == nullptr || w.packet == nullptr) {
        *error = "out of memory";
        return false;
    }
    w.codec->width = clip.Width;
    w.codec->height = clip.Height;
    w.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    w.codec->time_base = AVRational{1, clip.FramesPerSecond};
    w.codec->framerate = AVRational{clip.FramesPerSecond, 1};
    w.codec->gop_size = clip.FramesPerSecond;
    w.codec->bit_rate = 1200000;
    w.codec->thread_count = 1;
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER)
        w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.codec, encoder, nullptr) < 0 ||
        avcodec_parameters_from_context(w.stream->codecpar, w.codec) < 0) {
        *error = "the encoder refused the clip";
        return false;
    }
    w.stream->time_base = w.codec->time_base;
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        *error = "cannot create " + path;
        return false;
    }
    if (avformat_write_header(w.format, nullptr) < 0) {
        *error = "cannot write the movie's header";
        return false;
    }
    w.frame->format = AV_PIX_FMT_YUV420P;
    w.frame->width = clip.Width;
    w.frame->height = clip.Height;
    if (av_frame_get_buffer(w.frame, 0) < 0) {
        *error = "out of memory";
        return false;
    }
    w.scaler = sws_getContext(clip.Width, clip.Height, AV_PIX_FMT_RGB24, clip.Width, clip.Height, AV_PIX_FMT_YUV420P,
                              SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (w.scaler == nullptr) {
        *error = "no colour conversion";
        return false;
    }
    std::vector<uint8_t> rgb;
    for (int i = 0; i < clip.Frames; ++i) {
        ZefRenderMovieFrame(clip, i, &rgb);
        if (av_frame_make_writable(w.frame) < 0) {
            *error = "out of memory";
            return false;
        }
        const uint8_t* planes[1] = {rgb.data()};
        const int strides[1] = {clip.Width * 3};
        sws_scale(w.scaler, planes, strides, 0, clip.Height, w.frame->data, w.frame->linesize);
        w.frame->pts = i;
        if (avcodec_send_frame(w.codec, w.frame) < 0 || !w.Drain(error)) {
            if (error->empty())
                *error = "the encoder failed";
            return false;
        }
    }
    if (avcodec_send_frame(w.codec, nullptr) < 0 || !w.Drain(error) || av_write_trailer(w.format) < 0) {
        if (error->empty())
            *error = "cannot finish the movie";
        return false;
    }
    return true;
}
