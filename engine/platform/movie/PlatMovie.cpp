#include "engine/platform/movie/PlatMovie.h"

#include "engine/platform/time/PlatClock.h"
#include "engine/platform/window/PlatWindow.h"

#include <SDL.h>
#include <SDL_opengl.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace {

constexpr int kReadBufferBytes = 32 * 1024;
// A picture that needs more packets than this is not coming.
constexpr int kMaxPacketsPerPicture = 4096;
// A movie whose pictures stop this far before its stated length was cut short.
constexpr double kTruncatedSlackSeconds = 0.5;

int ReadBytes(void* opaque, uint8_t* buffer, int size);
int64_t SeekBytes(void* opaque, int64_t offset, int whence);
int Interrupted(void* opaque);
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);

constexpr char kContainers[] = "asf,avi,matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,mpeg,mpegts,ogg";

} // namespace

struct PlatMovie::State
{
    std::vector<uint8_t> bytes;
    size_t position = 0;
    uint64_t deadlineMs = 0;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    AVRational timeBase{1, 1};
    bool drained = false; // the demuxer has no more packets; the decoder is being emptied
    int64_t firstPts = AV_NOPTS_VALUE;
    int64_t pictures = 0;
    double frameSeconds = 0.04;

    void Arm() { deadlineMs = PlatMonotonicMilliseconds() + PlatMovie::kStepTimeoutMs; }

    ~State()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format != nullptr)
            avformat_close_input(&format); // does not free our own I/O context
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

namespace {

int ReadBytes(void* opaque, uint8_t* buffer, int size)
{
    auto* state = static_cast<PlatMovie::State*>(opaque);
    if (state->position >= state->bytes.size() || size <= 0)
        return AVERROR_EOF;
    const size_t count = std::min(size_t(size), state->bytes.size() - state->position);
    std::memcpy(buffer, state->bytes.data() + state->position, count);
    state->position += count;
    return int(count);
}

int64_t SeekBytes(void* opaque, int64_t offset, int whence)
{
    auto* state = static_cast<PlatMovie::State*>(opaque);
    const int64_t size = int64_t(state->bytes.size());
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return size;
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = int64_t(state->position);
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return AVERROR(EINVAL);
    if (offset < -base || offset > size - base)
        return AVERROR(EINVAL);
    state->position = size_t(base + offset);
    return int64_t(state->position);
}

int Interrupted(void* opaque)
{
    const auto* state = static_cast<const PlatMovie::State*>(opaque);
    return PlatMonotonicMilliseconds() > state->deadlineMs ? 1 : 0;
}

int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

uint64_t Le64(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// The file size an ASF file's header states (its file properties), 0 when it is no ASF file or
// states none. FFmpeg plays a cut ASF file to its cut without a word; this tells it was cut.
uint64_t StatedAsfSize(const std::vector<uint8_t>& bytes)
{
    static const uint8_t kHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                        0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    static const uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                                0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    if (bytes.size() < 30 || std::memcmp(bytes.data(), kHeader, 16) != 0)
        return 0;
    const uint64_t end = std::min<uint64_t>(Le64(bytes.data() + 16), bytes.size());
    for (uint64_t at = 30; at + 24 <= end;) {
        const uint64_t size = Le64(bytes.data() + at + 16);
        if (size < 24 || size > end - at)
            return 0;
        if (std::memcmp(bytes.data() + at, kFileProperties, 16) == 0)
            return size >= 48 ? Le64(bytes.data() + at + 40) : 0;
        at += size;
    }
    return 0;
}

std::string AvErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

PlatMovie::PlatMovie() = default;

PlatMovie::~PlatMovie() = default;

bool PlatMovie::IsOpen() const
{
    return m_state != nullptr;
}

void PlatMovie::Close()
{
    m_state.reset();
    m_width = 0;
    m_height = 0;
    m_pictureTime = 0.0;
    m_duration = 0.0;
    m_pixels.clear();
}

bool PlatMovie::Fail(const std::string& why)
{
    Close();
    m_error = why;
    return false;
}

bool PlatMovie::Open(std::vector<uint8_t> bytes)
{
    Close();
    m_error.clear();
    if (bytes.empty())
        return Fail("the file is empty");
    if (bytes.size() > kMaxBytes)
        return Fail("the file is larger than a movie may be");
    const uint64_t stated = StatedAsfSize(bytes);
    if (stated > bytes.size())
        return Fail("the file is cut short of its stated size (truncated)");
    av_log_set_level(AV_LOG_QUIET); // the one line a failure gets is ours
    m_state = std::make_unique<State>();
    State& s = *m_state;
    s.bytes = std::move(bytes);
    s.Arm();
    auto* buffer = static_cast<uint8_t*>(av_malloc(kReadBufferBytes));
    if (buffer == nullptr)
        return Fail("out of memory");
    s.io = avio_alloc_context(buffer, kReadBufferBytes, 0, &s, &ReadBytes, nullptr, &SeekBytes);
    if (s.io == nullptr) {
        av_free(buffer);
        return Fail("out of memory");
    }
    s.format = avformat_alloc_context();
    if (s.format == nullptr)
        return Fail("out of memory");
    s.format->pb = s.io;
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Only container formats that hold their movie in the one file: a playlist or a reference
    // file would make FFmpeg open other files or addresses named by the data.
    s.format->format_whitelist = av_strdup(kContainers);
    s.format->protocol_whitelist = av_strdup("none");
    s.format->io_open = &RefuseNestedOpen;
    s.format->interrupt_callback.callback = &Interrupted;
    s.format->interrupt_callback.opaque = &s;
    int r = avformat_open_input(&s.format, nullptr, nullptr, nullptr);
    if (r < 0) {
        s.format = nullptr; // freed by the failed open
        return Fail("not a movie (" + AvErrorText(r) + ")");
    }
    // The header's sizes are checked before any picture is decoded to learn more.
    for (unsigned i = 0; i < s.format->nb_streams; ++i) {
        const AVCodecParameters* header = s.format->streams[i]->codecpar;
        if (header->codec_type == AVMEDIA_TYPE_VIDEO && (header->width > kMaxSide || header->height > kMaxSide))
            return Fail("picture size " + std::to_string(header->width) + "x" + std::to_string(header->height) +
                        " refused");
    }
    s.format->probesize = 1 << 20;
    s.format->max_analyze_duration = 5 * AV_TIME_BASE;
    r = avformat_find_stream_info(s.format, nullptr);
    if (r < 0)
        return Fail("unreadable streams (" + AvErrorText(r) + ")");
    const AVCodec* decoder = nullptr;
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s.stream < 0 || decoder == nullptr)
        return Fail("no video this program decodes");
    const AVStream* stream = s.format->streams[s.stream];
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > kMaxSide ||
        parameters->height > kMaxSide)
        return Fail("picture size " + std::to_string(parameters->width) + "x" + std::to_string(parameters->height) +
                    " refused");
    s.codec = avcodec_alloc_context3(decoder);
    if (s.codec == nullptr || avcodec_parameters_to_context(s.codec, parameters) < 0)
        return Fail("out of memory");
    s.codec->thread_count = 1;
    if ((r = avcodec_open2(s.codec, decoder, nullptr)) < 0)
        return Fail("the decoder refused the video (" + AvErrorText(r) + ")");
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (s.packet == nullptr || s.frame == nullptr)
        return Fail("out of memory");
    s.timeBase = stream->time_base.num > 0 && stream->time_base.den > 0 ? stream->time_base : AVRational{1, 1000};
    const AVRational rate = av_guess_frame_rate(s.format, const_cast<AVStream*>(stream), nullptr);
    if (rate.num > 0 && rate.den > 0 && av_q2d(rate) >= 1.0 && av_q2d(rate) <= 240.0)
        s.frameSeconds = 1.0 / av_q2d(rate);
    if (s.format->duration > 0 && s.format->duration != AV_NOPTS_VALUE)
        m_duration = double(s.format->duration) / AV_TIME_BASE;
    m_width = parameters->width;
    m_height = parameters->height;
    return true;
}

bool PlatMovie::Rewind()
{
    if (!m_state)
        return false;
    State& s = *m_state;
    s.Arm();
    avcodec_flush_buffers(s.codec);
    if (av_seek_frame(s.format, s.stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(s.format, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE) < 0)
        return Fail("cannot go back to the start");
    s.drained = false;
    s.firstPts = AV_NOPTS_VALUE;
    s.pictures = 0;
    m_pictureTime = 0.0;
    return true;
}

PlatMovie::Step PlatMovie::DecodePicture()
{
    if (!m_state)
        return Step::kError;
    State& s = *m_state;
    s.Arm();
    for (int packets = 0; packets < kMaxPacketsPerPicture; ++packets) {
        int r = avcodec_receive_frame(s.codec, s.frame);
        if (r == 0) {
            if (s.frame->width != m_width || s.frame->height != m_height) {
                (void)Fail("the picture size changed inside the movie");
                return Step::kError;
            }
            s.scaler = sws_getCachedContext(s.scaler, m_width, m_height, AVPixelFormat(s.frame->format), m_width,
                                            m_height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (s.scaler == nullptr) {
                (void)Fail("no conversion of its pictures");
                return Step::kError;
            }
            m_pixels.resize(size_t(m_width) * size_t(m_height) * 4u);
            uint8_t* planes[4] = {m_pixels.data(), nullptr, nullptr, nullptr};
            int strides[4] = {m_width * 4, 0, 0, 0};
            sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, m_height, planes, strides);
            const int64_t pts = s.frame->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE && s.firstPts == AV_NOPTS_VALUE)
                s.firstPts = pts;
            double time = double(s.pictures) * s.frameSeconds;
            if (pts != AV_NOPTS_VALUE && s.firstPts != AV_NOPTS_VALUE && pts >= s.firstPts)
                time = double(pts - s.firstPts) * av_q2d(s.timeBase);
            m_pictureTime = std::max(m_pictureTime, std::min(time, 86400.0));
            ++s.pictures;
            av_frame_unref(s.frame);
            return Step::kPicture;
        }
        if (r == AVERROR_EOF) {
            const double shown = m_pictureTime + s.frameSeconds;
            if (m_duration > 0.0 && shown + kTruncatedSlackSeconds < m_duration) {
                m_error = "the movie stops short of its length (truncated)";
                return Step::kError;
            }
            return Step::kEnd;
        }
        if (r != AVERROR(EAGAIN)) {
            m_error = "undecodable picture (" + AvErrorText(r) + ")";
            return Step::kError;
        }
        if (s.drained) {
            m_error = "the decoder holds back its pictures";
            return Step::kError;
        }
        r = av_read_frame(s.format, s.packet);
        if (r == AVERROR_EOF) {
            s.drained = true;
            (void)avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        if (r < 0) {
            m_error =
                r == AVERROR_EXIT ? "reading the movie took too long" : "unreadable movie (" + AvErrorText(r) + ")";
            return Step::kError;
        }
        if (s.packet->stream_index == s.stream) {
            r = avcodec_send_packet(s.codec, s.packet);
            if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) {
                av_packet_unref(s.packet);
                m_error = "undecodable movie (" + AvErrorText(r) + ")";
                return Step::kError;
            }
        }
        av_packet_unref(s.packet);
        if (PlatMonotonicMilliseconds() > s.deadlineMs) {
            m_error = "decoding a picture took too long";
            return Step::kError;
        }
    }
    m_error = "no picture in many packets";
    return Step::kError;
}

namespace {

using UseProgramFn = void(APIENTRY*)(GLuint);
using ActiveTextureFn = void(APIENTRY*)(GLenum);
using BindFramebufferFn = void(APIENTRY*)(GLenum, GLuint);

} // namespace

PlatMovieScreen::~PlatMovieScreen()
{
    Release();
}

void PlatMovieScreen::Release()
{
    if (m_texture != 0 && SDL_GL_GetCurrentContext() != nullptr) {
        const GLuint texture = m_texture;
        glDeleteTextures(1, &texture);
    }
    m_texture = 0;
    m_width = 0;
    m_height = 0;
}

bool PlatMovieScreen::Draw(const uint8_t* rgba, int width, int height, int viewWidth, int viewHeight)
{
    if (rgba == nullptr || width <= 0 || height <= 0 || viewWidth <= 0 || viewHeight <= 0 ||
        SDL_GL_GetCurrentContext() == nullptr)
        return false;
    auto useProgram = reinterpret_cast<UseProgramFn>(PlatGlGetProcAddress("glUseProgram"));
    auto activeTexture = reinterpret_cast<ActiveTextureFn>(PlatGlGetProcAddress("glActiveTexture"));
    auto bindFramebuffer = reinterpret_cast<BindFramebufferFn>(PlatGlGetProcAddress("glBindFramebuffer"));
    GLint program = 0, unit = GL_TEXTURE0, framebuffer = 0, bound = 0;
    glGetIntegerv(0x8B8D /* GL_CURRENT_PROGRAM */, &program);
    glGetIntegerv(0x84E0 /* GL_ACTIVE_TEXTURE */, &unit);
    glGetIntegerv(0x8CA6 /* GL_DRAW_FRAMEBUFFER_BINDING */, &framebuffer);
    if (useProgram != nullptr)
        useProgram(0);
    if (activeTexture != nullptr)
        activeTexture(GL_TEXTURE0);
    if (bindFramebuffer != nullptr)
        bindFramebuffer(0x8D40 /* GL_FRAMEBUFFER */, 0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glViewport(0, 0, viewWidth, viewHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    const bool fresh = m_texture == 0 || width != m_width || height != m_height;
    if (m_texture == 0) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        m_texture = texture;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    if (fresh) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        m_width = width;
        m_height = height;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }
    // As large as fits, in the picture's own shape, in the middle.
    const double scale = std::min(double(viewWidth) / width, double(viewHeight) / height);
    const float x = float(width * scale / viewWidth);
    const float y = float(height * scale / viewHeight);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f); // the bottom row is the picture's last
    glVertex2f(-x, -y);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(x, -y);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(x, y);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-x, y);
    glEnd();
    const bool ok = glGetError() == GL_NO_ERROR;

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    if (bindFramebuffer != nullptr)
        bindFramebuffer(0x8D40, GLuint(framebuffer));
    if (activeTexture != nullptr)
        activeTexture(GLenum(unit));
    if (useProgram != nullptr)
        useProgram(GLuint(program));
    return ok;
}

bool PlatMoviePlayback::Open(std::vector<uint8_t> bytes)
{
    Close();
    if (!m_movie.Open(std::move(bytes)))
        return false;
    m_state = State::kStopped;
    return true;
}

void PlatMoviePlayback::Close()
{
    m_movie.Close();
    m_screen.Release();
    m_state = State::kStopped;
    m_pending = false;
    m_decoded = 0;
    m_shown = 0;
}

bool PlatMoviePlayback::Play()
{
    if (!m_movie.IsOpen() || !m_movie.Rewind()) {
        m_state = State::kFailed;
        return false;
    }
    m_pending = false;
    m_startUs = PlatMonotonicMicroseconds();
    m_state = State::kPlaying;
    return true;
}

void PlatMoviePlayback::Stop()
{
    if (m_state == State::kPlaying)
        m_state = State::kStopped;
}

PlatMoviePlayback::State PlatMoviePlayback::Advance(PlatWindow* window)
{
    if (m_state != State::kPlaying)
        return m_state;
    const double now = double(PlatMonotonicMicroseconds() - m_startUs) / 1e6;
    bool fresh = false;
    for (;;) {
        if (!m_pending) {
            const PlatMovie::Step step = m_movie.DecodePicture();
            if (step != PlatMovie::Step::kPicture) {
                m_state = step == PlatMovie::Step::kEnd ? State::kEnded : State::kFailed;
                break;
            }
            ++m_decoded;
            m_pending = true;
        }
        if (m_movie.PictureTime() > now)
            break;         // not yet due
        m_pending = false; // due: the newest due picture is the one shown
        fresh = true;
    }
    if (fresh && window != nullptr && window->IsOpen() &&
        m_screen.Draw(m_movie.Pixels().data(), m_movie.Width(), m_movie.Height(), window->Width(), window->Height())) {
        window->Swap();
        ++m_shown;
    }
    return m_state;
}

PlatMoviePlayback::State PlatMoviePlayback::Run(PlatWindow* window, uint32_t ms)
{
    const uint64_t end = PlatMonotonicMicroseconds() + uint64_t(ms) * 1000u;
    while (Advance(window) == State::kPlaying) {
        const uint64_t now = PlatMonotonicMicroseconds();
        if (now >= end)
            break;
        const uint64_t due = m_startUs + uint64_t(std::max(m_movie.PictureTime(), 0.0) * 1e6);
        const uint64_t wake = std::min(end, std::max(due, now + 1000u));
        PlatSleepMicroseconds(wake - now);
    }
    return m_state;
}
