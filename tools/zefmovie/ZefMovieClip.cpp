/*
 * Draws a clip's pictures one by one as RGB bytes, turns each into YUV, encodes it and muxes it
 * into an ASF file, with the sound encoded alongside in step with the pictures. ZefWriteMovie
 * drives it all: a local Writer owns the muxer, the packet, the scaler and one Track per encoder,
 * and its destructor cleans up on every return. The order matters: streams and encoders are set up
 * before the header, the header comes before the first packet, and both encoders are flushed
 * before the trailer. Pictures and sound samples are computed purely from the clip and an index,
 * so they carry no state from one to the next.
 */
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
    // Matched exactly by FindGlyph, so lower-case letters find nothing.
    char Letter;
    // Each string must hold five characters, because DrawText reads columns 0 to 4 without
    // checking the length.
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

// Returns a pointer into the constant table, so the caller never frees it.
const Glyph* FindGlyph(char c)
{
    for (const Glyph& glyph : kGlyphs)
        if (glyph.Letter == c)
            return &glyph;
    return nullptr; // a space, or a character the font lacks
}

// Moves each channel from its present value towards the ink. The amount must lie between 0 and 1,
// which keeps the result between the two bytes: 20 towards 240 at 0.5 gives 130.
void Blend(uint8_t* pixel, const uint8_t ink[3], float amount)
{
    for (int i = 0; i < 3; ++i)
        pixel[i] = uint8_t(std::lround(pixel[i] + (ink[i] - pixel[i]) * amount));
}

// Text centred on row centreY, each font cell cell pixels wide.
void DrawText(const ZefMovieClip& clip, const std::string& text, int centreY, int cell, float amount,
              std::vector<uint8_t>* rgb)
{
    // Five cells of letter and one of gap; the gap after the last letter is taken off the width.
    // Five letters at cell 4 are 5 * 24 - 4 = 116 pixels wide, so in a 640 pixel picture they
    // start at x = 262.
    const int advance = 6 * cell;
    const int width = int(text.size()) * advance - cell;
    const int left = (clip.Width - width) / 2;
    const int top = centreY - 7 * cell / 2;
    for (size_t n = 0; n < text.size(); ++n) {
        const Glyph* glyph = FindGlyph(text[n]);
        // A skipped character still leaves its space, since each position is worked out from n and
        // not from what was drawn.
        if (glyph == nullptr)
            continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (glyph->Rows[row][col] != '#')
                    continue;
                // Fills one font cell as a square of pixels. A text wider than the picture gets a
                // negative left edge, so each pixel is tested against the bounds before it is
                // written.
                for (int y = top + row * cell; y < top + (row + 1) * cell; ++y)
                    for (int x = left + int(n) * advance + col * cell; x < left + int(n) * advance + (col + 1) * cell;
                         ++x)
                        if (x >= 0 && y >= 0 && x < clip.Width && y < clip.Height)
                            Blend(&(*rgb)[(size_t(y) * size_t(clip.Width) + size_t(x)) * 3u], clip.Ink, amount);
            }
    }
}

} // namespace

// The index must run from 0 to Frames - 1. The buffer is resized to exactly width * height * 3
// bytes, with no padding between rows; ZefWriteMovie relies on that for its stride.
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
    // The smallest of full light, the fade in and the fade out. With 63 pictures and a fade of 12,
    // pictures 0 and 62 get 1/12 and pictures 11 to 51 get full light, so neither end is wholly
    // black.
    const float light = std::min({1.0f, float(index + 1) / float(fade), float(clip.Frames - index) / float(fade)});
    // Progress from 0 at the first picture to 1 at the last; a single picture counts as finished,
    // which avoids dividing by zero.
    const float t = clip.Frames > 1 ? float(index) / float(clip.Frames - 1) : 1.0f;
    // The radius grows from 0.15 to 0.5 of the shorter side: 72 to 240 pixels at 640 x 480.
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
            // Distance from the ring's circle, inwards or outwards. The ink is at half strength on
            // the circle and falls evenly to nothing at band pixels away.
            const float off = std::fabs(std::sqrt(dx * dx + dy * dy) - ring);
            if (off < band)
                Blend(pixel, clip.Ink, 0.5f * (1.0f - off / band));
        }
    }
    // The largest cell at which the title and a small margin fit the width, but at most a
    // twentieth of the height. Ten letters at 640 x 480 give min(640 / 64, 24) = 10; a very long
    // title stops at 1 and is clipped by DrawText.
    const int cell = std::max(1, std::min(w / std::max<int>(1, int(clip.Title.size()) * 6 + 4), h / 20));
    // A subtitle pushes the title up by four cells to make room. With cell 10 at height 480 the
    // title covers rows 165 to 234, and a subtitle at half that size starts at row 283.
    DrawText(clip, clip.Title, h / 2 - (clip.Subtitle.empty() ? 0 : cell * 4), cell, 1.0f, rgb);
    if (!clip.Subtitle.empty())
        DrawText(clip, clip.Subtitle, h / 2 + cell * 6,
                 std::max(1, std::min(cell / 2, w / (int(clip.Subtitle.size()) * 6 + 4))), 1.0f, rgb);
    // Dimming comes last so that background, ring and text fade together.
    for (uint8_t& value : *rgb)
        value = uint8_t(std::lround(value * light));
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// One encoder and the stream it writes.
struct Track
{
    AVCodecContext* codec = nullptr;
    // Belongs to the AVFormatContext and is freed with it, so the destructor leaves it alone.
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;

    ~Track()
    {
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }
};

struct Writer
{
    AVFormatContext* format = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    Track video;
    Track sound;

    ~Writer()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        // Freeing the format context does not close the file opened by avio_open, so that has to
        // happen first. The context is null if it was never allocated.
        if (format != nullptr) {
            if (format->pb != nullptr)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Writes out every packet the encoder has ready. It is called after each frame sent, which
    // leaves the encoder room for the next one, and once more after the null frame that ends a
    // track.
    bool Drain(Track& track, std::string* error)
    {
        for (;;) {
            const int r = avcodec_receive_packet(track.codec, packet);
            // EAGAIN means the encoder wants more input and EOF that it has been flushed; both are
            // normal ends here.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0) {
                *error = "the encoder failed";
                return false;
            }
            // Encoder times count pictures or samples, while the muxer may have picked another
            // unit when it wrote the header. With a millisecond time base, picture 25 at 25 a
            // second becomes 1000.
            av_packet_rescale_ts(packet, track.codec->time_base, track.stream->time_base);
            packet->stream_index = track.stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, so the same one
            // serves the next round.
            if (av_interleaved_write_frame(format, packet) < 0) {
                *error = "cannot write the movie";
                return false;
            }
        }
    }
};

// The title card's chime: two soft bell notes a fifth apart, the second after a third of a
// second, each a few partials dying away, faded in and out with the pictures.
double ChimeAt(const ZefMovieClip& clip, int64_t n, double seconds)
{
    const double t = double(n) / clip.SoundRate;
    double value = 0.0;
    const double notes[2][2] = {{0.0, 523.25}, {0.33, 783.99}};
    for (const auto& note : notes) {
        // Time since this note was struck; negative means it has not begun.
        const double u = t - note[0];
        if (u < 0.0)
            continue;
        // The strike rises over 5 milliseconds instead of jumping, which would click, and then
        // dies away to about a twentieth after one second.
        const double decay = std::exp(-3.0 * u) * std::min(1.0, u / 0.005);
        value += decay * (0.6 * std::sin(2.0 * kPi * note[1] * u) + 0.25 * std::sin(2.0 * kPi * note[1] * 2.0 * u) +
                          0.1 * std::sin(2.0 * kPi * note[1] * 3.01 * u));
    }
    // Fades in over 20 milliseconds and out over the last quarter second. The partials' weights
    // add up to 0.95 a note, so two notes at 0.35 stay below 0.67, inside the float format's range
    // of -1 to 1.
    const double fade = std::min({1.0, t / 0.02, (seconds - t) / 0.25});
    return 0.35 * value * std::max(fade, 0.0);
}

// Sample n of channel c of the clip's sound, as the encoder takes it.
double SoundAt(const ZefMovieClip& clip, int64_t n, int c, double seconds)
{
    // The two sounds use different scales: counting samples are whole 16-bit values, the chime is
    // a fraction of full scale. Each must match the sample format OpenSoundTrack picks.
    if (clip.Sound == ZefMovieSound::kCounting) {
        const int16_t count = ZefMovieCountingSample(n);
        return double(c == 0 ? count : int16_t(-count));
    }
    return ChimeAt(clip, n, seconds);
}

// Must run before the header is written, as the header describes every stream.
bool OpenSoundTrack(const ZefMovieClip& clip, Writer& w, std::string* error)
{
    // PCM keeps each counting sample exactly; a lossy codec would alter them.
    const bool counting = clip.Sound == ZefMovieSound::kCounting;
    const AVCodec* encoder = avcodec_find_encoder(counting ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_WMAV2);
    if (encoder == nullptr) {
        *error = "no sound encoder in FFmpeg";
        return false;
    }
    Track& t = w.sound;
    t.stream = avformat_new_stream(w.format, nullptr);
    t.codec = avcodec_alloc_context3(encoder);
    t.frame = av_frame_alloc();
    if (t.stream == nullptr || t.codec == nullptr || t.frame == nullptr) {
        *error = "out of memory";
        return false;
    }
    t.codec->sample_fmt = counting ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
    t.codec->sample_rate = clip.SoundRate;
    av_channel_layout_default(&t.codec->ch_layout, counting ? 2 : 1);
    t.codec->time_base = AVRational{1, clip.SoundRate};
    t.codec->bit_rate = counting ? 0 : 48000;
    // Such a format wants the codec's set-up data in the file header and not in the packets. The
    // flag only works if set before the encoder is opened.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER)
        t.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(t.codec, encoder, nullptr) < 0 ||
        avcodec_parameters_from_context(t.stream->codecpar, t.codec) < 0) {
        *error = "the sound encoder refused the clip";
        return false;
    }
    t.stream->time_base = t.codec->time_base;
    return true;
}

// Encodes the sound from sample *done up to sample until (whole encoder frames, the last one
// filled with silence past the clip's end).
bool WriteSoundUpTo(const ZefMovieClip& clip, Writer& w, int64_t until, int64_t total, int64_t* done,
                    std::string* error)
{
    Track& t = w.sound;
    const double seconds = double(total) / clip.SoundRate;
    // PCM reports a frame size of 0 and takes any length, so it is fed in pieces of up to 1024
    // samples.
    const int capacity = t.codec->frame_size > 0 ? t.codec->frame_size : 1024;
    // With a fixed frame size *done can run past until, and later calls then write nothing until
    // the pictures catch up. With frames of 2048, a first target of 882 writes 2048 samples and
    // the next target, 1764, writes none.
    while (*done < until) {
        // An encoder of any frame size gets exactly the clip's sound; the others whole frames.
        av_frame_unref(t.frame);
        // The unref above cleared every field, and the buffer call below needs format, sample
        // count and channel layout set again. A new buffer each time leaves alone any data the
        // encoder still holds.
        t.frame->format = t.codec->sample_fmt;
        t.frame->sample_rate = clip.SoundRate;
        t.frame->nb_samples = t.codec->frame_size > 0 ? capacity : int(std::min<int64_t>(capacity, until - *done));
        if (av_channel_layout_copy(&t.frame->ch_layout, &t.codec->ch_layout) < 0 ||
            av_frame_get_buffer(t.frame, 0) < 0) {
            *error = "out of memory";
            return false;
        }
        const int channels = t.codec->ch_layout.nb_channels;
        for (int i = 0; i < t.frame->nb_samples; ++i) {
            const int64_t n = *done + i;
            for (int c = 0; c < channels; ++c) {
                const double value = n < total ? SoundAt(clip, n, c, seconds) : 0.0;
                // S16 interleaves the channels in one plane; the float format used for the chime
                // has a plane per channel.
                if (t.codec->sample_fmt == AV_SAMPLE_FMT_S16)
                    reinterpret_cast<int16_t*>(t.frame->data[0])[i * channels + c] = int16_t(value);
                else
                    reinterpret_cast<float*>(t.frame->data[c])[i] = float(value);
            }
        }
        // Counted in samples, matching the encoder's time base of 1 / SoundRate.
        t.frame->pts = *done;
        *done += t.frame->nb_samples;
        if (avcodec_send_frame(t.codec, t.frame) < 0 || !w.Drain(t, error)) {
            if (error->empty())
                *error = "the sound encoder failed";
            return false;
        }
    }
    return true;
}

} // namespace

// Steps by 37 and wraps within -10000 to 9999: samples 0 and 1 are -10000 and -9963, sample 540 is
// 9980 and sample 541 wraps to -9983. As 37 and 20000 share no factor, no value recurs within
// 20000 samples. Meant for n from 0 up.
int16_t ZefMovieCountingSample(int64_t n)
{
    return int16_t((n * 37) % 20000 - 10000);
}

// Pass error empty: the general messages are set only where Drain or a helper has not already
// given a closer one.
bool ZefWriteMovie(const ZefMovieClip& clip, const std::string& path, std::string* error)
{
    // The sizes must be even because YUV 4:2:0 stores one colour sample for each two by two
    // pixels. The sound rate is checked even for a silent clip.
    if (clip.Width <= 0 || clip.Height <= 0 || clip.Width % 2 != 0 || clip.Height % 2 != 0 || clip.Frames <= 0 ||
        clip.FramesPerSecond <= 0 || clip.SoundRate < 8000 || clip.SoundRate > 48000) {
        *error = "bad clip size";
        return false;
    }
    av_log_set_level(AV_LOG_ERROR);
    Writer w;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_WMV2);
    // The container is named outright, so the path's extension has no say in it.
    if (encoder == nullptr || avformat_alloc_output_context2(&w.format, nullptr, "asf", path.c_str()) < 0) {
        *error = "no WMV encoder or ASF muxer in FFmpeg";
        return false;
    }
    Track& v = w.video;
    v.stream = avformat_new_stream(w.format, nullptr);
    v.codec = avcodec_alloc_context3(encoder);
    v.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    if (v.stream == nullptr || v.codec == nullptr || v.frame == nullptr || w.packet == nullptr) {
        *error = "out of memory";
        return false;
    }
    v.codec->width = clip.Width;
    v.codec->height = clip.Height;
    v.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per picture, so a picture's index is its timestamp.
    v.codec->time_base = AVRational{1, clip.FramesPerSecond};
    v.codec->framerate = AVRational{clip.FramesPerSecond, 1};
    // Asks for a key frame at least once a second.
    v.codec->gop_size = clip.FramesPerSecond;
    v.codec->bit_rate = 1200000;
    v.codec->thread_count = 1;
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER)
        v.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(v.codec, encoder, nullptr) < 0 ||
        avcodec_parameters_from_context(v.stream->codecpar, v.codec) < 0) {
        *error = "the encoder refused the clip";
        return false;
    }
    v.stream->time_base = v.codec->time_base;
    const bool sounding = clip.Sound != ZefMovieSound::kNone;
    if (sounding && !OpenSoundTrack(clip, w, error))
        return false;
    // Opened only after the encoders have accepted the clip, so a refused clip neither creates nor
    // empties a file.
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        *error = "cannot create " + path;
        return false;
    }
    if (avformat_write_header(w.format, nullptr) < 0) {
        *error = "cannot write the movie's header";
        return false;
    }
    v.frame->format = AV_PIX_FMT_YUV420P;
    v.frame->width = clip.Width;
    v.frame->height = clip.Height;
    if (av_frame_get_buffer(v.frame, 0) < 0) {
        *error = "out of memory";
        return false;
    }
    // Both sides have the same size, so only the colour format changes.
    w.scaler = sws_getContext(clip.Width, clip.Height, AV_PIX_FMT_RGB24, clip.Width, clip.Height, AV_PIX_FMT_YUV420P,
                              SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (w.scaler == nullptr) {
        *error = "no colour conversion";
        return false;
    }
    // The sound lasts as long as the pictures and is written beside them, so the file interleaves.
    const int64_t soundTotal = ZefMovieSoundFrames(clip);
    int64_t soundDone = 0;
    std::vector<uint8_t> rgb;
    for (int i = 0; i < clip.Frames; ++i) {
        ZefRenderMovieFrame(clip, i, &rgb);
        // The encoder may still hold the last picture's buffer; this gives the frame a copy of its
        // own in that case, before it is overwritten.
        if (av_frame_make_writable(v.frame) < 0) {
            *error = "out of memory";
            return false;
        }
        const uint8_t* planes[1] = {rgb.data()};
        const int strides[1] = {clip.Width * 3};
        sws_scale(w.scaler, planes, strides, 0, clip.Height, v.frame->data, v.frame->linesize);
        v.frame->pts = i;
        if (avcodec_send_frame(v.codec, v.frame) < 0 || !w.Drain(v, error)) {
            if (error->empty())
                *error = "the encoder failed";
            return false;
        }
        // Brings the sound up to the end of picture i: 882 samples for the first at 22050 Hz and
        // 25 pictures a second, 1764 for the second. Multiplying before dividing, in 64 bits,
        // keeps rounding from adding up.
        if (sounding &&
            !WriteSoundUpTo(clip, w,
                            std::min<int64_t>(soundTotal, int64_t(i + 1) * clip.SoundRate / clip.FramesPerSecond),
                            soundTotal, &soundDone, error))
            return false;
    }
    // A null frame tells the encoder that no more is coming, so it hands over whatever it held
    // back.
    if (avcodec_send_frame(v.codec, nullptr) < 0 || !w.Drain(v, error)) {
        if (error->empty())
            *error = "cannot finish the movie";
        return false;
    }
    // The last picture's target already equals soundTotal, so normally only the flush has anything
    // left to do.
    if (sounding && (!WriteSoundUpTo(clip, w, soundTotal, soundTotal, &soundDone, error) ||
                     avcodec_send_frame(w.sound.codec, nullptr) < 0 || !w.Drain(w.sound, error))) {
        if (error->empty())
            *error = "cannot finish the movie's sound";
        return false;
    }
    if (av_write_trailer(w.format) < 0) {
        *error = "cannot finish the movie";
        return false;
    }
    return true;
}

// Rounds down to whole samples: 63 pictures at 25 a second and 22050 Hz give 55566. It checks the
// picture rate itself, since it can be called without ZefWriteMovie's checks.
int64_t ZefMovieSoundFrames(const ZefMovieClip& clip)
{
    if (clip.Sound == ZefMovieSound::kNone || clip.FramesPerSecond <= 0)
        return 0;
    return int64_t(clip.Frames) * clip.SoundRate / clip.FramesPerSecond;
}
