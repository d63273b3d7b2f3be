/*
 * Plays a movie held in memory: FFmpeg, reached through Codecs(), demuxes and decodes it, and
 * OpenGL draws it. PlatMovie reads the same bytes through separate readers for pictures and sound,
 * and hands out one RGBA picture or a run of 16-bit samples per call. PlatMoviePlayback drives it:
 * Advance queues sound, works out the movie's time from what the output has played or from the
 * monotonic clock, and decodes until a picture lies ahead of that time. PlatMovieScreen draws the
 * pixels into the window and puts the GL state back. Play starts a movie over; Stop and Resume
 * keep its place.
 */
#include "engine/platform/movie/PlatMovie.h"

#include "engine/platform/movie/PlatMovieCodecs.h"

#include "engine/platform/process/PlatSdlLibrary.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/platform/window/PlatGlLibrary.h"
#include "engine/platform/window/PlatWindow.h"

#include <algorithm>
#include <cstring>

namespace {

// The decoders' functions; loaded by PlatMovie::Open before any of them is called.
const PlatMovieCodecs& Codecs()
{
    // The pointer is used unchecked, so this holds only once a load has succeeded. PlatMovie::Open
    // makes its State after that check, which is why the destructors of State and Reader may call
    // through here.
    return *PlatLoadMovieCodecs(nullptr);
}

constexpr int kReadBufferBytes = 32 * 1024;
// A picture that needs more packets than this is not coming.
constexpr int kMaxPacketsPerPicture = 4096;
// A movie whose pictures stop this far before its stated length was cut short.
constexpr double kTruncatedSlackSeconds = 0.5;
// Sound outside these is refused (the movie then plays silently).
constexpr int kMinSoundRate = 8000;
constexpr int kMaxSoundRate = 192000;
constexpr int kMaxSoundChannels = 8;
constexpr int kMaxSoundFrameSamples = 1 << 20;

int ReadBytes(void* opaque, uint8_t* buffer, int size);
int64_t SeekBytes(void* opaque, int64_t offset, int whence);
int Interrupted(void* opaque);
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);

constexpr char kContainers[] = "asf,avi,matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,mpeg,mpegts,ogg";

} // namespace

struct PlatMovie::State
{
    // One demuxer and decoder over the movie's bytes for one of its streams. Pictures and sound
    // each have their own, so each is read at its own pace without holding the other's packets.
    struct Reader
    {
        // Borrowed from State::bytes, which has to outlive the reader.
        const std::vector<uint8_t>* bytes = nullptr;
        size_t position = 0;
        // A time on the monotonic clock. Arm sets it at the start of an opening, a rewind or a
        // decoding step; Interrupted and the decoding loops compare against it.
        uint64_t deadlineMs = 0;
        AVIOContext* io = nullptr;
        AVFormatContext* format = nullptr;
        AVCodecContext* codec = nullptr;
        AVPacket* packet = nullptr;
        AVFrame* frame = nullptr;
        int stream = -1;
        bool drained = false; // the demuxer has no more packets; the decoder is being emptied

        void Arm() { deadlineMs = PlatMonotonicMilliseconds() + PlatMovie::kStepTimeoutMs; }

        // Also cleans up after an OpenReader that gave up halfway: what was not reached is still
        // null, which these calls accept. The format goes before the I/O context it reads through.
        ~Reader()
        {
            Codecs().av_frame_free(&frame);
            Codecs().av_packet_free(&packet);
            Codecs().avcodec_free_context(&codec);
            if (format != nullptr)
                Codecs().avformat_close_input(&format); // does not free our own I/O context
            if (io != nullptr) {
                // FFmpeg may have replaced the buffer it was given, so the one freed is the one
                // the context holds now.
                Codecs().av_freep(&io->buffer);
                Codecs().avio_context_free(&io);
            }
        }
    };

    // Declared before the readers that point to it: members are destroyed in reverse order, so
    // both readers are gone before the bytes are.
    std::vector<uint8_t> bytes;
    Reader video;
    std::unique_ptr<Reader> sound; // none for a silent movie
    SwsContext* scaler = nullptr;
    AVRational timeBase{1, 1};
    // The first known timestamp since opening or rewinding; picture times are counted from it, so
    // a movie whose timestamps start at 5 seconds still starts at 0.
    int64_t firstPts = AV_NOPTS_VALUE;
    int64_t pictures = 0;
    // Stands in for timestamps when pictures have none, and gives the last picture its length. It
    // stays at 0.04 (25 pictures a second) unless Open finds a believable rate.
    double frameSeconds = 0.04;
    // The channels the decoder delivers, needed to step through interleaved samples;
    // m_soundChannels, what is handed out, is at most 2.
    int soundInChannels = 0;
    bool soundEnded = false;

    ~State() { Codecs().sws_freeContext(scaler); }
};

namespace {

int ReadBytes(void* opaque, uint8_t* buffer, int size)
{
    auto* reader = static_cast<PlatMovie::State::Reader*>(opaque);
    const std::vector<uint8_t>& bytes = *reader->bytes;
    if (reader->position >= bytes.size() || size <= 0)
        return AVERROR_EOF;
    // A short read is fine near the end: with 100 bytes, position 90 and size 32, this copies 10,
    // and the next call reports the end.
    const size_t count = std::min(size_t(size), bytes.size() - reader->position);
    std::memcpy(buffer, bytes.data() + reader->position, count);
    reader->position += count;
    return int(count);
}

int64_t SeekBytes(void* opaque, int64_t offset, int whence)
{
    auto* reader = static_cast<PlatMovie::State::Reader*>(opaque);
    const int64_t size = int64_t(reader->bytes->size());
    // The force flag may be set on top of any kind of seek and means nothing for bytes in memory.
    // A size request is answered without moving the position.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return size;
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = int64_t(reader->position);
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return AVERROR(EINVAL);
    // Compares without adding first, so a huge offset cannot overflow. With 100 bytes and position
    // 40, a relative seek takes -40 to 60. Landing exactly on the end is allowed; the next read
    // then reports it.
    if (offset < -base || offset > size - base)
        return AVERROR(EINVAL);
    reader->position = size_t(base + offset);
    return int64_t(reader->position);
}

// FFmpeg asks this while it works; a 1 makes it give up with AVERROR_EXIT, which the decoding
// loops report as having taken too long.
int Interrupted(void* opaque)
{
    const auto* reader = static_cast<const PlatMovie::State::Reader*>(opaque);
    return PlatMonotonicMilliseconds() > reader->deadlineMs ? 1 : 0;
}

// A demuxer that wants to open a further file or address comes here and gets an error, whatever
// the name is.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

uint64_t Le64(const uint8_t* bytes)
{
    // Builds the number from its highest byte down, so neither the host's byte order nor alignment
    // matters: 01 02 and six zero bytes give 0x0201. The caller makes sure that 8 bytes are there.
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
    // The header's own stated size, cut to what the file really holds, bounds the walk below.
    const uint64_t end = std::min<uint64_t>(Le64(bytes.data() + 16), bytes.size());
    // Objects follow one another from byte 30, each starting with a 16-byte identifier and an
    // 8-byte size that counts those 24 bytes too. One of 104 bytes at 30 puts the next at 134.
    for (uint64_t at = 30; at + 24 <= end;) {
        const uint64_t size = Le64(bytes.data() + at + 16);
        // A size below 24 could not cover its own start, and 0 would keep the loop on the same
        // object for ever. One that runs past the end would lead the reads out of the bytes.
        if (size < 24 || size > end - at)
            return 0;
        // The wanted number takes bytes 40 to 47 of this object, hence the test for 48.
        if (std::memcmp(bytes.data() + at, kFileProperties, 16) == 0)
            return size >= 48 ? Le64(bytes.data() + at + 40) : 0;
        at += size;
    }
    return 0;
}

std::string AvErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Codecs().av_strerror(code, text, sizeof text);
    return text;
}

// Opens a demuxer over the movie's bytes and the decoder of its best stream of that type; the
// other streams are skipped. An empty text on success, else why not.
std::string OpenReader(PlatMovie::State::Reader& r, const std::vector<uint8_t>& bytes, AVMediaType type)
{
    r.bytes = &bytes;
    // One deadline covers the whole opening, the analysis of the streams included.
    r.Arm();
    auto* buffer = static_cast<uint8_t*>(Codecs().av_malloc(kReadBufferBytes));
    if (buffer == nullptr)
        return "out of memory";
    // The reader's own address goes to FFmpeg as the callbacks' opaque pointer, so a Reader must
    // not move once it has been opened.
    r.io = Codecs().avio_alloc_context(buffer, kReadBufferBytes, 0, &r, &ReadBytes, nullptr, &SeekBytes);
    if (r.io == nullptr) {
        // The buffer has no owner until the I/O context exists, so it is freed by hand here. On
        // later failures the Reader's destructor cleans up.
        Codecs().av_free(buffer);
        return "out of memory";
    }
    r.format = Codecs().avformat_alloc_context();
    if (r.format == nullptr)
        return "out of memory";
    r.format->pb = r.io;
    r.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Only container formats that hold their movie in the one file: a playlist or a reference
    // file would make FFmpeg open other files or addresses named by the data.
    r.format->format_whitelist = Codecs().av_strdup(kContainers);
    r.format->protocol_whitelist = Codecs().av_strdup("none");
    r.format->io_open = &RefuseNestedOpen;
    r.format->interrupt_callback.callback = &Interrupted;
    r.format->interrupt_callback.opaque = &r;
    int result = Codecs().avformat_open_input(&r.format, nullptr, nullptr, nullptr);
    if (result < 0) {
        r.format = nullptr; // freed by the failed open
        return "not a movie (" + AvErrorText(result) + ")";
    }
    // The header's sizes are checked before any picture is decoded to learn more.
    for (unsigned i = 0; i < r.format->nb_streams; ++i) {
        AVStream* stream = r.format->streams[i];
        const AVCodecParameters* header = stream->codecpar;
        if (type == AVMEDIA_TYPE_VIDEO && header->codec_type == AVMEDIA_TYPE_VIDEO &&
            (header->width > PlatMovie::kMaxSide || header->height > PlatMovie::kMaxSide))
            return "picture size " + std::to_string(header->width) + "x" + std::to_string(header->height) + " refused";
        // Packets of the other kinds are dropped inside the demuxer, so the picture reader does
        // not carry sound along, nor the sound reader pictures.
        if (header->codec_type != type)
            stream->discard = AVDISCARD_ALL;
    }
    // Bounds how much is read to learn about the streams: about 1 MB of data, and 5 seconds of the
    // movie.
    r.format->probesize = 1 << 20;
    r.format->max_analyze_duration = 5 * AV_TIME_BASE;
    result = Codecs().avformat_find_stream_info(r.format, nullptr);
    if (result < 0)
        return "unreadable streams (" + AvErrorText(result) + ")";
    const AVCodec* decoder = nullptr;
    r.stream = Codecs().av_find_best_stream(r.format, type, -1, -1, &decoder, 0);
    if (r.stream < 0 || decoder == nullptr)
        return type == AVMEDIA_TYPE_VIDEO ? "no video this program decodes" : "no sound this program decodes";
    const AVCodecParameters* parameters = r.format->streams[r.stream]->codecpar;
    // Checked again because the analysis may have filled in or changed the sizes since the header
    // was looked at, and a size of 0 or less has to be refused as well.
    if (type == AVMEDIA_TYPE_VIDEO &&
        (parameters->width <= 0 || parameters->height <= 0 || parameters->width > PlatMovie::kMaxSide ||
         parameters->height > PlatMovie::kMaxSide))
        return "picture size " + std::to_string(parameters->width) + "x" + std::to_string(parameters->height) +
               " refused";
    if (type == AVMEDIA_TYPE_AUDIO &&
        (parameters->sample_rate < kMinSoundRate || parameters->sample_rate > kMaxSoundRate ||
         parameters->ch_layout.nb_channels <= 0 || parameters->ch_layout.nb_channels > kMaxSoundChannels))
        return "sound of " + std::to_string(parameters->ch_layout.nb_channels) + " channels at " +
               std::to_string(parameters->sample_rate) + " Hz refused";
    r.codec = Codecs().avcodec_alloc_context3(decoder);
    if (r.codec == nullptr || Codecs().avcodec_parameters_to_context(r.codec, parameters) < 0)
        return "out of memory";
    r.codec->thread_count = 1;
    if ((result = Codecs().avcodec_open2(r.codec, decoder, nullptr)) < 0)
        return std::string(type == AVMEDIA_TYPE_VIDEO ? "the decoder refused the video ("
                                                      : "the decoder refused the sound (") +
               AvErrorText(result) + ")";
    // The limits above were applied to the stream's parameters; a decoder that settles on other
    // values would get round them, and OpenSound takes its rate and channels from the decoder.
    if (type == AVMEDIA_TYPE_AUDIO && (r.codec->sample_rate != parameters->sample_rate ||
                                       r.codec->ch_layout.nb_channels != parameters->ch_layout.nb_channels))
        return "the sound decoder changed the sound's format";
    r.packet = Codecs().av_packet_alloc();
    r.frame = Codecs().av_frame_alloc();
    if (r.packet == nullptr || r.frame == nullptr)
        return "out of memory";
    return std::string();
}

bool RewindReader(PlatMovie::State::Reader& r)
{
    r.Arm();
    // Drops what the decoder still holds and ends its draining. Without this, a movie played to
    // its end would go on reporting the end after the seek.
    Codecs().avcodec_flush_buffers(r.codec);
    // Seeks by time first; where the container cannot do that, goes to byte 0 instead.
    if (Codecs().av_seek_frame(r.format, r.stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        Codecs().avformat_seek_file(r.format, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE) < 0)
        return false;
    r.drained = false;
    return true;
}

// One sample of a decoded sound frame as signed 16 bits; format is one av_sample_fmt_is_planar
// and av_get_packed_sample_fmt have been asked about.
int16_t SoundSample(const uint8_t* base, AVSampleFormat packed, size_t at)
{
    // The index counts samples, not bytes, so each case scales it by its own width. The copies
    // through memcpy spare the data any need to be aligned for its type.
    switch (packed) {
    case AV_SAMPLE_FMT_U8:
        // Unsigned bytes have their silence at 128: 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        return int16_t((int(base[at]) - 128) * 256);
    case AV_SAMPLE_FMT_S16: {
        int16_t value;
        std::memcpy(&value, base + at * 2, 2);
        return value;
    }
    case AV_SAMPLE_FMT_S32: {
        int32_t value;
        std::memcpy(&value, base + at * 4, 4);
        // Keeps the upper 16 bits, the loudest part of the sample; the 64-bit case does the same.
        return int16_t(value >> 16);
    }
    case AV_SAMPLE_FMT_S64: {
        int64_t value;
        std::memcpy(&value, base + at * 8, 8);
        return int16_t(value >> 48);
    }
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_DBL: {
        double value;
        if (packed == AV_SAMPLE_FMT_FLT) {
            float single;
            std::memcpy(&single, base + at * 4, 4);
            value = single;
        } else {
            std::memcpy(&value, base + at * 8, 8);
        }
        if (!(value == value)) // not a number
            return 0;
        // Decoded floats may overshoot 1.0 and would not fit 16 bits. After clamping, 1.0 gives
        // 32767 and -1.0 gives -32767.
        value = std::clamp(value, -1.0, 1.0);
        return int16_t(std::lround(value * 32767.0));
    }
    default:
        return 0;
    }
}

// Has to name the same formats as the cases in SoundSample: DecodeSound refuses what this does not
// know, where SoundSample would turn it into silence.
bool KnownSampleFormat(AVSampleFormat packed)
{
    return packed == AV_SAMPLE_FMT_U8 || packed == AV_SAMPLE_FMT_S16 || packed == AV_SAMPLE_FMT_S32 ||
           packed == AV_SAMPLE_FMT_S64 || packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL;
}

} // namespace

PlatMovie::PlatMovie() = default;

PlatMovie::~PlatMovie() = default;

bool PlatMovie::IsOpen() const
{
    return m_state != nullptr;
}

// Leaves both error texts alone, so the reason for a failure can still be read after the movie is
// closed. Open clears them.
void PlatMovie::Close()
{
    m_state.reset();
    m_width = 0;
    m_height = 0;
    m_pictureTime = 0.0;
    m_duration = 0.0;
    m_pixels.clear();
    m_soundRate = 0;
    m_soundChannels = 0;
}

// Destroys the State, so a caller that holds a reference into it has to return at once. It returns
// false to let a bool method end with it.
bool PlatMovie::Fail(const std::string& why)
{
    Close();
    m_error = why;
    return false;
}

// Gives up the sound alone; the pictures go on. The sound Reader is destroyed here, so DecodeSound
// must not touch its reference to it afterwards.
void PlatMovie::DropSound(const std::string& why)
{
    if (m_state)
        m_state->sound.reset();
    m_soundRate = 0;
    m_soundChannels = 0;
    m_soundError = why;
}

bool PlatMovie::Open(std::vector<uint8_t> bytes)
{
    Close();
    m_error.clear();
    m_soundError.clear();
    if (bytes.empty())
        return Fail("the file is empty");
    if (bytes.size() > kMaxBytes)
        return Fail("the file is larger than a movie may be");
    const uint64_t stated = StatedAsfSize(bytes);
    // A stated size of 0 means unknown and passes. This runs before the decoders are loaded, as it
    // needs nothing but the bytes.
    if (stated > bytes.size())
        return Fail("the file is cut short of its stated size (truncated)");
    std::string missing;
    if (PlatLoadMovieCodecs(&missing) == nullptr)
        return Fail("no movie decoder (" + missing + ")");
    Codecs().av_log_set_level(AV_LOG_QUIET); // the one line a failure gets is ours
    m_state = std::make_unique<State>();
    State& s = *m_state;
    // Moved in before any reader opens, since the readers keep a pointer to this very vector.
    s.bytes = std::move(bytes);
    const std::string why = OpenReader(s.video, s.bytes, AVMEDIA_TYPE_VIDEO);
    if (!why.empty())
        return Fail(why);
    const AVStream* stream = s.video.format->streams[s.video.stream];
    s.timeBase = stream->time_base.num > 0 && stream->time_base.den > 0 ? stream->time_base : AVRational{1, 1000};
    const AVRational rate = Codecs().av_guess_frame_rate(s.video.format, const_cast<AVStream*>(stream), nullptr);
    // A guess outside 1 to 240 pictures a second is not believed and the default stays. A rate of
    // 30000/1001 gives about 0.0334 seconds.
    if (rate.num > 0 && rate.den > 0 && av_q2d(rate) >= 1.0 && av_q2d(rate) <= 240.0)
        s.frameSeconds = 1.0 / av_q2d(rate);
    // FFmpeg states the length in millionths of a second, so 2500000 becomes 2.5. An unknown
    // length leaves 0, which also turns off the check for a cut movie in DecodePicture.
    if (s.video.format->duration > 0 && s.video.format->duration != AV_NOPTS_VALUE)
        m_duration = double(s.video.format->duration) / AV_TIME_BASE;
    m_width = stream->codecpar->width;
    m_height = stream->codecpar->height;
    // Has no say in the result: a movie whose sound cannot be opened still opens, and plays
    // silently.
    OpenSound();
    return true;
}

void PlatMovie::OpenSound()
{
    State& s = *m_state;
    bool any = false;
    // The picture reader's demuxer already lists the streams, so a silent movie is spared a second
    // opening and gets no error text.
    for (unsigned i = 0; i < s.video.format->nb_streams; ++i)
        any = any || s.video.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    if (!any)
        return; // a silent movie, nothing wrong with it
    s.sound = std::make_unique<State::Reader>();
    const std::string why = OpenReader(*s.sound, s.bytes, AVMEDIA_TYPE_AUDIO);
    if (!why.empty()) {
        DropSound(why);
        return;
    }
    s.soundInChannels = s.sound->codec->ch_layout.nb_channels;
    s.soundEnded = false;
    m_soundRate = s.sound->codec->sample_rate;
    // Of a movie with more than two channels the first two are handed out, without mixing the
    // others in.
    m_soundChannels = std::min(s.soundInChannels, 2);
}

bool PlatMovie::HasSound() const
{
    return m_state != nullptr && m_state->sound != nullptr;
}

bool PlatMovie::Rewind()
{
    if (!m_state)
        return false;
    State& s = *m_state;
    // Without its pictures the movie is closed; when just the sound cannot go back, the sound is
    // dropped and the rewind still succeeds.
    if (!RewindReader(s.video))
        return Fail("cannot go back to the start");
    s.firstPts = AV_NOPTS_VALUE;
    s.pictures = 0;
    // Has to return to 0, because DecodePicture does not let the time fall below its last value.
    m_pictureTime = 0.0;
    if (s.sound) {
        if (RewindReader(*s.sound))
            s.soundEnded = false;
        else
            DropSound("cannot go back to the start of the sound");
    }
    return true;
}

// Appends to out until at least the wanted number of frames has been added. Decoded blocks are
// taken whole, so it can add more: asked for 2206, blocks of 1024 give 3072.
PlatMovie::SoundStep PlatMovie::DecodeSound(uint32_t frames, std::vector<int16_t>* out)
{
    if (!m_state || !m_state->sound)
        return SoundStep::kError;
    State& s = *m_state;
    if (s.soundEnded)
        return SoundStep::kEnd;
    if (frames == 0)
        return SoundStep::kSound;
    State::Reader& r = *s.sound;
    r.Arm();
    uint32_t taken = 0;
    for (int packets = 0; packets < kMaxPacketsPerPicture && taken < frames;) {
        if (PlatMonotonicMilliseconds() > r.deadlineMs) {
            DropSound("decoding the sound took too long");
            return SoundStep::kError;
        }
        // The decoder is asked for output before it is fed, as one packet may hold several blocks.
        // Only when it answers EAGAIN is another packet read, and only reading counts towards the
        // packet limit.
        int result = Codecs().avcodec_receive_frame(r.codec, r.frame);
        if (result == 0) {
            const AVFrame& f = *r.frame;
            const auto format = AVSampleFormat(f.format);
            const AVSampleFormat packed = Codecs().av_get_packed_sample_fmt(format);
            // The output was opened for one rate and channel count, so a change midway ends the
            // sound. The other tests guard the sizes and pointers used in the copy below.
            if (f.sample_rate != m_soundRate || f.ch_layout.nb_channels != s.soundInChannels ||
                !KnownSampleFormat(packed) || f.nb_samples < 0 || f.nb_samples > kMaxSoundFrameSamples ||
                f.extended_data == nullptr) {
                Codecs().av_frame_unref(r.frame);
                DropSound("the sound's format changed inside the movie");
                return SoundStep::kError;
            }
            const bool planar = Codecs().av_sample_fmt_is_planar(format) != 0;
            const size_t first = out->size();
            out->resize(first + size_t(f.nb_samples) * size_t(m_soundChannels));
            int16_t* to = out->data() + first;
            for (int n = 0; n < f.nb_samples; ++n)
                for (int c = 0; c < m_soundChannels; ++c) {
                    const uint8_t* base = planar ? f.extended_data[c] : f.extended_data[0];
                    // Planar sound has one array per channel, indexed by the frame alone. Packed
                    // sound interleaves the input channels: with 6 of them, channel 1 of frame 2
                    // is sample 2 * 6 + 1 = 13.
                    const size_t at = planar ? size_t(n) : size_t(n) * size_t(s.soundInChannels) + size_t(c);
                    *to++ = base != nullptr ? SoundSample(base, packed, at) : int16_t(0);
                }
            taken += uint32_t(f.nb_samples);
            Codecs().av_frame_unref(r.frame);
            continue;
        }
        if (result == AVERROR_EOF) {
            s.soundEnded = true;
            // What was gathered before the end is still delivered as sound; the next call then
            // finds soundEnded set and reports the end.
            return taken > 0 ? SoundStep::kSound : SoundStep::kEnd;
        }
        if (result != AVERROR(EAGAIN)) {
            DropSound("undecodable sound (" + AvErrorText(result) + ")");
            return SoundStep::kError;
        }
        // It wants more input when there is none left. Without this test the loop would keep
        // hitting the end of the file until the packet limit.
        if (r.drained) {
            DropSound("the sound decoder holds back its sound");
            return SoundStep::kError;
        }
        result = Codecs().av_read_frame(r.format, r.packet);
        ++packets;
        if (result == AVERROR_EOF) {
            // The null packet tells the decoder that no more is coming. It then gives out what it
            // held back, and after that reports its end.
            r.drained = true;
            (void)Codecs().avcodec_send_packet(r.codec, nullptr);
            continue;
        }
        if (result < 0) {
            DropSound(result == AVERROR_EXIT ? "reading the sound took too long"
                                             : "unreadable sound (" + AvErrorText(result) + ")");
            return SoundStep::kError;
        }
        if (r.packet->stream_index == r.stream) {
            result = Codecs().avcodec_send_packet(r.codec, r.packet);
            // A damaged packet is skipped and decoding goes on with the next one; other errors end
            // the sound.
            if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA) {
                Codecs().av_packet_unref(r.packet);
                DropSound("undecodable sound (" + AvErrorText(result) + ")");
                return SoundStep::kError;
            }
        }
        Codecs().av_packet_unref(r.packet);
    }
    if (taken == 0) {
        DropSound("no sound in many packets");
        return SoundStep::kError;
    }
    return SoundStep::kSound;
}

PlatMovie::Step PlatMovie::DecodePicture()
{
    if (!m_state)
        return Step::kError;
    State& s = *m_state;
    State::Reader& v = s.video;
    v.Arm();
    // The same cycle as in DecodeSound: ask the decoder, read a packet if it wants one, feed it. A
    // call ends with the first picture. The errors that set m_error directly leave the movie open,
    // while Fail closes it.
    for (int packets = 0; packets < kMaxPacketsPerPicture; ++packets) {
        int r = Codecs().avcodec_receive_frame(v.codec, v.frame);
        if (r == 0) {
            if (v.frame->width != m_width || v.frame->height != m_height) {
                (void)Fail("the picture size changed inside the movie");
                return Step::kError;
            }
            // Returns the old converter while size and format stay the same, else frees it and
            // makes a new one, so the result has to be stored back.
            s.scaler =
                Codecs().sws_getCachedContext(s.scaler, m_width, m_height, AVPixelFormat(v.frame->format), m_width,
                                              m_height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (s.scaler == nullptr) {
                (void)Fail("no conversion of its pictures");
                return Step::kError;
            }
            // Four bytes a pixel with no padding between rows, as PlatMovieScreen expects: 640x480
            // takes 1228800 bytes.
            m_pixels.resize(size_t(m_width) * size_t(m_height) * 4u);
            uint8_t* planes[4] = {m_pixels.data(), nullptr, nullptr, nullptr};
            int strides[4] = {m_width * 4, 0, 0, 0};
            Codecs().sws_scale(s.scaler, v.frame->data, v.frame->linesize, 0, m_height, planes, strides);
            const int64_t pts = v.frame->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE && s.firstPts == AV_NOPTS_VALUE)
                s.firstPts = pts;
            double time = double(s.pictures) * s.frameSeconds;
            // With a time base of 1/1000, a first timestamp of 80 and this one at 120, the time is
            // 0.04. Without a usable timestamp the count of pictures times frameSeconds stands.
            if (pts != AV_NOPTS_VALUE && s.firstPts != AV_NOPTS_VALUE && pts >= s.firstPts)
                time = double(pts - s.firstPts) * av_q2d(s.timeBase);
            // Never runs backwards, even when timestamps do, and is capped at 86400 seconds.
            m_pictureTime = std::max(m_pictureTime, std::min(time, 86400.0));
            ++s.pictures;
            Codecs().av_frame_unref(v.frame);
            return Step::kPicture;
        }
        if (r == AVERROR_EOF) {
            // The last picture's end. In a 10-second movie with 0.04 a picture, a last picture at
            // 9.0 ends at 9.04 and counts as cut short; one at 9.5 ends at 9.54, within the half
            // second of slack.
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
        if (v.drained) {
            m_error = "the decoder holds back its pictures";
            return Step::kError;
        }
        r = Codecs().av_read_frame(v.format, v.packet);
        if (r == AVERROR_EOF) {
            v.drained = true;
            (void)Codecs().avcodec_send_packet(v.codec, nullptr);
            continue;
        }
        if (r < 0) {
            m_error =
                r == AVERROR_EXIT ? "reading the movie took too long" : "unreadable movie (" + AvErrorText(r) + ")";
            return Step::kError;
        }
        if (v.packet->stream_index == v.stream) {
            r = Codecs().avcodec_send_packet(v.codec, v.packet);
            if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) {
                Codecs().av_packet_unref(v.packet);
                m_error = "undecodable movie (" + AvErrorText(r) + ")";
                return Step::kError;
            }
        }
        Codecs().av_packet_unref(v.packet);
        // Checked here too, since decoding many packets can take long without FFmpeg asking
        // Interrupted.
        if (PlatMonotonicMilliseconds() > v.deadlineMs) {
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
    // Deleting needs a current GL context; without one the name is merely forgotten. The zeros
    // make the next Draw create and size a texture anew.
    if (m_texture != 0 && PlatSdl().GL_GetCurrentContext() != nullptr) {
        const GLuint texture = m_texture;
        PlatGl().DeleteTextures(1, &texture);
    }
    m_texture = 0;
    m_width = 0;
    m_height = 0;
}

bool PlatMovieScreen::Draw(const uint8_t* rgba, int width, int height, int viewWidth, int viewHeight)
{
    if (rgba == nullptr || width <= 0 || height <= 0 || viewWidth <= 0 || viewHeight <= 0 ||
        PlatSdl().GL_GetCurrentContext() == nullptr)
        return false;
    // Looked up at each draw, and null where GL does not offer them; the matching steps are then
    // left out, both here and when restoring.
    auto useProgram = reinterpret_cast<UseProgramFn>(PlatGlGetProcAddress("glUseProgram"));
    auto activeTexture = reinterpret_cast<ActiveTextureFn>(PlatGlGetProcAddress("glActiveTexture"));
    auto bindFramebuffer = reinterpret_cast<BindFramebufferFn>(PlatGlGetProcAddress("glBindFramebuffer"));
    GLint program = 0, unit = GL_TEXTURE0, framebuffer = 0, bound = 0;
    PlatGl().GetIntegerv(0x8B8D /* GL_CURRENT_PROGRAM */, &program);
    PlatGl().GetIntegerv(0x84E0 /* GL_ACTIVE_TEXTURE */, &unit);
    PlatGl().GetIntegerv(0x8CA6 /* GL_DRAW_FRAMEBUFFER_BINDING */, &framebuffer);
    if (useProgram != nullptr)
        useProgram(0);
    if (activeTexture != nullptr)
        activeTexture(GL_TEXTURE0);
    if (bindFramebuffer != nullptr)
        bindFramebuffer(0x8D40 /* GL_FRAMEBUFFER */, 0);
    // Read after the switch to unit 0, so this is that unit's texture; it is bound again below
    // before the caller's unit returns.
    PlatGl().GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    PlatGl().PushAttrib(GL_ALL_ATTRIB_BITS);
    PlatGl().PushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    PlatGl().MatrixMode(GL_TEXTURE);
    PlatGl().PushMatrix();
    // With identity in all three matrices, the vertices below are plain view coordinates from -1
    // to 1.
    PlatGl().LoadIdentity();
    PlatGl().MatrixMode(GL_PROJECTION);
    PlatGl().PushMatrix();
    PlatGl().LoadIdentity();
    PlatGl().MatrixMode(GL_MODELVIEW);
    PlatGl().PushMatrix();
    PlatGl().LoadIdentity();

    PlatGl().Viewport(0, 0, viewWidth, viewHeight);
    // The scissor also limits clearing, as does the colour mask, so both are lifted before the
    // clear that blackens the borders around the picture.
    PlatGl().Disable(GL_SCISSOR_TEST);
    PlatGl().Disable(GL_DEPTH_TEST);
    PlatGl().Disable(GL_LIGHTING);
    PlatGl().Disable(GL_BLEND);
    PlatGl().Disable(GL_ALPHA_TEST);
    PlatGl().Disable(GL_CULL_FACE);
    PlatGl().Disable(GL_FOG);
    PlatGl().Disable(GL_STENCIL_TEST);
    PlatGl().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    PlatGl().ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    PlatGl().Clear(GL_COLOR_BUFFER_BIT);

    const bool fresh = m_texture == 0 || width != m_width || height != m_height;
    if (m_texture == 0) {
        GLuint texture = 0;
        PlatGl().GenTextures(1, &texture);
        m_texture = texture;
    }
    PlatGl().Enable(GL_TEXTURE_2D);
    PlatGl().BindTexture(GL_TEXTURE_2D, m_texture);
    // The rows come without padding. A row length or alignment left by other code would skew the
    // picture; PopClientAttrib brings the caller's values back.
    PlatGl().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    PlatGl().PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    PlatGl().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    if (fresh) {
        // The default minifying filter expects mipmaps, and without them the texture would count
        // as incomplete. Clamping keeps the linear filter from blending in the opposite edge.
        PlatGl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        PlatGl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        PlatGl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        PlatGl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        PlatGl().TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        m_width = width;
        m_height = height;
    } else {
        PlatGl().TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }
    // As large as fits, in the picture's own shape, in the middle.
    const double scale = std::min(double(viewWidth) / width, double(viewHeight) / height);
    // Half the picture's extent, as the view reaches from -1 to 1. For 640x480 in 1920x1080 the
    // scale is min(3, 2.25) = 2.25, so x is 1440 / 1920 = 0.75 and y is 1.
    const float x = float(width * scale / viewWidth);
    const float y = float(height * scale / viewHeight);
    PlatGl().Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    PlatGl().Begin(GL_QUADS);
    PlatGl().TexCoord2f(0.0f, 1.0f); // the bottom row is the picture's last
    PlatGl().Vertex2f(-x, -y);
    PlatGl().TexCoord2f(1.0f, 1.0f);
    PlatGl().Vertex2f(x, -y);
    PlatGl().TexCoord2f(1.0f, 0.0f);
    PlatGl().Vertex2f(x, y);
    PlatGl().TexCoord2f(0.0f, 0.0f);
    PlatGl().Vertex2f(-x, y);
    PlatGl().End();
    const bool ok = PlatGl().GetError() == GL_NO_ERROR;

    // The matrices are popped before PopAttrib, which then brings back the caller's matrix mode.
    PlatGl().MatrixMode(GL_MODELVIEW);
    PlatGl().PopMatrix();
    PlatGl().MatrixMode(GL_PROJECTION);
    PlatGl().PopMatrix();
    PlatGl().MatrixMode(GL_TEXTURE);
    PlatGl().PopMatrix();
    PlatGl().PopClientAttrib();
    PlatGl().PopAttrib();
    PlatGl().BindTexture(GL_TEXTURE_2D, GLuint(bound));
    if (bindFramebuffer != nullptr)
        bindFramebuffer(0x8D40, GLuint(framebuffer));
    if (activeTexture != nullptr)
        activeTexture(GLenum(unit));
    if (useProgram != nullptr)
        useProgram(GLuint(program));
    return ok;
}

namespace {

// Between two steps of what the output has played, the pictures run on by the clock this far.
constexpr double kSoundStepSeconds = 0.1;
// After its last picture a movie waits for its sound at most this much past its stated length.
constexpr double kSoundTailSeconds = 0.5;

} // namespace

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
    m_out.reset(); // the sound stops here
    m_pendingSound.clear();
    m_written = 0;
    m_movie.Close();
    m_screen.Release();
    m_state = State::kStopped;
    m_pending = false;
    m_picturesEnded = false;
    m_decoded = 0;
    m_shown = 0;
}

bool PlatMoviePlayback::Play()
{
    m_out.reset();
    m_pendingSound.clear();
    m_written = 0;
    if (!m_movie.IsOpen() || !m_movie.Rewind()) {
        m_state = State::kFailed;
        return false;
    }
    m_pending = false;
    m_picturesEnded = false;
    // A silent movie counts as fully decoded from the start.
    m_soundDecoded = !m_movie.HasSound();
    if (m_movie.HasSound() && m_opener)
        m_out = m_opener(m_movie.SoundRate(), m_movie.SoundChannels());
    // Without an opener, or when it gives no output, the clock alone times the pictures.
    m_followSound = m_out != nullptr;
    m_clock = 0.0;
    // Taken after the output was opened, so the time that took does not count as movie time.
    m_clockUs = PlatMonotonicMicroseconds();
    m_lastPlayed = 0;
    m_lastProgressUs = m_clockUs;
    m_state = State::kPlaying;
    // Queues the first sound at once, without waiting for the first Advance.
    FeedSound();
    return true;
}

void PlatMoviePlayback::Stop()
{
    if (m_state != State::kPlaying)
        return;
    (void)Clock(); // the time it stopped at
    // Set after Clock(), which returns the old time unchanged unless the state is playing.
    m_state = State::kStopped;
    if (m_out)
        m_out->Pause(true);
}

bool PlatMoviePlayback::Resume()
{
    if (m_state != State::kStopped || !m_movie.IsOpen())
        return false;
    // Both times restart from now: otherwise the pause would be added to the movie's time, and
    // would look like an output that has stalled.
    m_clockUs = PlatMonotonicMicroseconds();
    m_lastProgressUs = m_clockUs;
    m_state = State::kPlaying;
    if (m_out)
        m_out->Pause(false);
    return true;
}

void PlatMoviePlayback::FeedSound()
{
    if (!m_out)
        return;
    const uint64_t rate = uint64_t(m_movie.SoundRate());
    const uint64_t channels = uint64_t(m_movie.SoundChannels());
    if (rate == 0 || channels == 0) {
        m_soundDecoded = true;
        return;
    }
    const uint64_t lead = uint64_t(kSoundLeadSeconds * double(rate));
    // Capped at what was written, so an output that counts further cannot move the movie's time
    // past its sound.
    const uint64_t played = std::min(m_out->PlayedFrames(), m_written);
    // Fills up until the output is kSoundLeadSeconds ahead of what it has played. The limit on
    // rounds bounds the work of one call.
    for (int rounds = 0; rounds < 64 && m_written < played + lead; ++rounds) {
        if (m_pendingSound.empty()) {
            if (m_soundDecoded)
                return;
            // Asks for about a twentieth of a second: 2206 frames at 44100.
            const PlatMovie::SoundStep step = m_movie.DecodeSound(uint32_t(rate / 20 + 1), &m_pendingSound);
            if (step != PlatMovie::SoundStep::kSound)
                m_soundDecoded = true; // at its end, or broken: what was queued plays out
            if (m_pendingSound.empty())
                return;
        }
        // The queue holds interleaved samples, the output counts frames: 1000 stereo samples are
        // 500 frames. When it takes fewer than offered, the rest stays at the front for the next
        // round.
        const uint64_t frames = m_pendingSound.size() / channels;
        const uint32_t taken = m_out->Write(m_pendingSound.data(), uint32_t(std::min<uint64_t>(frames, 1u << 20)));
        if (taken == 0)
            return; // the output is full
        m_written += taken;
        m_pendingSound.erase(m_pendingSound.begin(), m_pendingSound.begin() + std::ptrdiff_t(taken * channels));
    }
}

// Also true when there is no output or it is no longer followed. It uses the count that Clock()
// stored last, so it is as recent as that call.
bool PlatMoviePlayback::SoundPlayedOut()
{
    return !m_out || !m_followSound || (m_soundDecoded && m_pendingSound.empty() && m_lastPlayed >= m_written);
}

double PlatMoviePlayback::Clock()
{
    if (m_state != State::kPlaying)
        return m_clock;
    const uint64_t now = PlatMonotonicMicroseconds();
    double time = m_clock + double(now - m_clockUs) / 1e6;
    if (m_out && m_followSound) {
        const uint64_t played = std::min(m_out->PlayedFrames(), m_written);
        if (played != m_lastPlayed) {
            m_lastPlayed = played;
            m_lastProgressUs = now;
        }
        // Once the sound has played out, the time set above, running on by the clock, carries the
        // remaining pictures.
        if (!SoundPlayedOut()) {
            if (now - m_lastProgressUs > kSoundStallUs) {
                // Holds until the next Play.
                m_followSound = false; // nothing heard for too long: the clock alone times the pictures
            } else {
                const double heard = double(played) / double(m_movie.SoundRate());
                // Outputs report progress in jumps, and the clock fills the gaps. With 22050
                // frames played at 44100 and the last jump 0.03 seconds ago the time is 0.53; it
                // stops at 0.6 if no further jump comes.
                time = heard + std::min(double(now - m_lastProgressUs) / 1e6, kSoundStepSeconds);
            }
        }
    }
    // Keeps the time from stepping back when the sound lags behind the clock; it waits there until
    // the sound has caught up.
    m_clock = std::max(m_clock, time);
    m_clockUs = now;
    return m_clock;
}

PlatMoviePlayback::State PlatMoviePlayback::Advance(PlatWindow* window)
{
    if (m_state != State::kPlaying)
        return m_state;
    FeedSound();
    const double now = Clock();
    bool fresh = false;
    // After a delay several pictures may have fallen due, and all of those are decoded in this one
    // call. A picture still ahead stays pending, so the next call tests its time without decoding
    // again.
    while (!m_picturesEnded) {
        if (!m_pending) {
            const PlatMovie::Step step = m_movie.DecodePicture();
            if (step == PlatMovie::Step::kError) {
                m_state = State::kFailed;
                m_out.reset(); // a broken movie stops its sound with its pictures
                break;
            }
            if (step == PlatMovie::Step::kEnd) {
                m_picturesEnded = true;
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
    // The last picture stays up while the sound plays out, but not past the movie's length.
    if (m_state == State::kPlaying && m_picturesEnded &&
        (SoundPlayedOut() || now > std::max(m_movie.Duration(), m_movie.PictureTime()) + kSoundTailSeconds))
        m_state = State::kEnded;
    // Decoding and timing go on without a window; m_shown counts just the pictures that were drawn
    // and swapped.
    if (fresh && window != nullptr && window->IsOpen() &&
        m_screen.Draw(m_movie.Pixels().data(), m_movie.Width(), m_movie.Height(), window->Width(), window->Height())) {
        window->Swap();
        ++m_shown;
    }
    return m_state;
}

PlatMoviePlayback::State PlatMoviePlayback::Run(PlatWindow* window, uint32_t ms)
{
    // Advance runs at least once, even for 0 milliseconds. A result of kPlaying means that the
    // time ran out first.
    const uint64_t end = PlatMonotonicMicroseconds() + uint64_t(ms) * 1000u;
    while (Advance(window) == State::kPlaying) {
        const uint64_t now = PlatMonotonicMicroseconds();
        if (now >= end)
            break;
        // Up to the next picture; with sound, often enough to keep the output fed.
        const double ahead = m_pending ? std::max(m_movie.PictureTime() - m_clock, 0.0) : m_picturesEnded ? 0.02 : 0.0;
        // For a picture 0.04 seconds ahead this waits 40 ms, or 20 ms while an output needs
        // feeding.
        uint64_t wait = uint64_t(std::min(ahead, 1.0) * 1e6);
        if (m_out)
            wait = std::min<uint64_t>(wait, 20000u);
        // Sleeps at least a millisecond so as not to spin, but not beyond the end of the given
        // time.
        const uint64_t wake = std::min(end, now + std::max<uint64_t>(wait, 1000u));
        PlatSleepMicroseconds(wake - now);
    }
    return m_state;
}
