#include "decode_stream.hpp"

#include <errno.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "accepted_formats.hpp"
#include "decode_state.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}

namespace codec_core::detail {
namespace {

constexpr int kReadBufferBytes = 65536;
// Low-bitrate MP3 expands to about 22 samples a byte; 64 leaves room without trusting a header.
constexpr std::uint64_t kMaxHintSamplesPerByte = 64;

std::string av_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, text, sizeof text) < 0) std::snprintf(text, sizeof text, "error %d", code);
  return text;
}

// A failure of our own byte source says more than the code FFmpeg turned it into.
std::string source_or_library_text(const ByteSource& source, int code) {
  return source.last_error().empty() ? av_error_text(code) : source.last_error();
}

base_core::unexpected<CodecError> failed(std::string text) {
  return base_core::unexpected(CodecError::decode_failed(std::move(text)));
}

// No accepted container or no audio in it: the input is not a song this decoder reads.
base_core::unexpected<CodecError> not_audio(std::string text) {
  return base_core::unexpected(CodecError::decode_failed(std::move(text)).with_fault(CodecFault::NotAudio));
}

int read_source(void* opaque, std::uint8_t* buffer, int size) {
  auto* source = static_cast<ByteSource*>(opaque);
  const std::int64_t n = source->read(buffer, size > 0 ? static_cast<std::size_t>(size) : 0);
  if (n < 0) return AVERROR(EIO);
  if (n == 0) return AVERROR_EOF;
  return static_cast<int>(n);
}

std::int64_t seek_source(void* opaque, std::int64_t offset, int whence) {
  auto* source = static_cast<ByteSource*>(opaque);
  if (whence & AVSEEK_SIZE) return static_cast<std::int64_t>(source->length());
  if (!source->seek(offset, whence & ~AVSEEK_FORCE)) return AVERROR(EINVAL);
  return static_cast<std::int64_t>(source->position());
}

// A crafted file must never make a demuxer open another file or an address.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

struct IoDeleter {
  void operator()(AVIOContext* io) const {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct FormatDeleter {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct DictGuard {
  AVDictionary* dict = nullptr;
  ~DictGuard() { av_dict_free(&dict); }
};

void quiet_library_logging() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::optional<SampleKind> sample_kind(AVSampleFormat format) {
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
      return SampleKind::U8;
    case AV_SAMPLE_FMT_S16:
      return SampleKind::S16;
    case AV_SAMPLE_FMT_S32:
      return SampleKind::S32;
    case AV_SAMPLE_FMT_S64:
      return SampleKind::S64;
    case AV_SAMPLE_FMT_FLT:
      return SampleKind::F32;
    case AV_SAMPLE_FMT_DBL:
      return SampleKind::F64;
    default:
      return std::nullopt;
  }
}

// The FLAC demuxer leaves rate and channels to the parser, so before any packet its STREAMINFO
// (as extradata, bare or behind "fLaC" and a block header) is the only place they are declared.
void add_flac_streaminfo(const AVCodecParameters* par, DeclaredTrack& track) {
  constexpr int kStreamInfoBytes = 34;
  if (par->codec_id != AV_CODEC_ID_FLAC || par->extradata == nullptr || par->extradata_size < kStreamInfoBytes) return;
  const std::uint8_t* info = par->extradata;
  if (std::memcmp(info, "fLaC", 4) == 0) {
    if (par->extradata_size < 8 + kStreamInfoBytes) return;
    info += 8;
  }
  // Bytes 10..17: 20 bits of rate, 3 of channels - 1, 5 of bits per sample - 1, 36 of total frames.
  std::uint64_t packed = 0;
  for (int i = 10; i < 18; ++i) packed = (packed << 8) | info[i];
  const auto rate = static_cast<std::uint32_t>(packed >> 44);
  const std::uint64_t channels = ((packed >> 41) & 0x7) + 1;
  const std::uint64_t total = packed & ((std::uint64_t{1} << 36) - 1);
  if (!track.sample_rate && rate > 0) track.sample_rate = rate;
  if (!track.channels) track.channels = channels;
  if (!track.total_frames && total > 0) track.total_frames = total;  // 0: length not known
}

DeclaredTrack declared_track(const AVStream* stream) {
  const AVCodecParameters* par = stream->codecpar;
  DeclaredTrack track;
  if (par->sample_rate > 0) track.sample_rate = static_cast<std::uint32_t>(par->sample_rate);
  if (par->ch_layout.nb_channels > 0) track.channels = static_cast<std::uint64_t>(par->ch_layout.nb_channels);
  if (par->frame_size > 0) track.max_frames_per_packet = static_cast<std::uint64_t>(par->frame_size);
  const AVRational tb = stream->time_base;
  if (track.sample_rate && stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && tb.num > 0 && tb.den > 0) {
    const unsigned __int128 frames = static_cast<unsigned __int128>(stream->duration) *
                                     static_cast<unsigned>(tb.num) * *track.sample_rate /
                                     static_cast<unsigned>(tb.den);
    track.total_frames = frames > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(frames);
  }
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && tb.num > 0 && tb.den > 0) {
    const unsigned __int128 seconds =
        static_cast<unsigned __int128>(stream->duration) * static_cast<unsigned>(tb.num) / static_cast<unsigned>(tb.den);
    track.seconds = seconds > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(seconds);
  }
  add_flac_streaminfo(par, track);
  return track;
}

base_core::expected<void, CodecError> append_frame(DecodeState& state, const AVFrame* frame) {
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const auto kind = sample_kind(format);
  if (!kind) return failed("Decode error: unsupported sample format");
  PacketView view;
  view.sample_rate = frame->sample_rate > 0 ? static_cast<std::uint32_t>(frame->sample_rate) : 0;
  view.channels = frame->ch_layout.nb_channels > 0 ? static_cast<std::uint64_t>(frame->ch_layout.nb_channels) : 0;
  view.frames = frame->nb_samples > 0 ? static_cast<std::uint64_t>(frame->nb_samples) : 0;
  view.kind = *kind;
  view.planar = av_sample_fmt_is_planar(format) != 0;
  view.planes = frame->extended_data;
  std::uint64_t capacity = view.frames;
  const std::uint64_t stride = sample_bytes(*kind) * (view.planar ? 1 : std::max<std::uint64_t>(view.channels, 1));
  if (frame->linesize[0] > 0) capacity = std::max<std::uint64_t>(capacity, frame->linesize[0] / stride);
  view.frame_capacity = capacity;
  return state.append(view);
}

// Takes every frame the decoder holds; malformed data is skipped, as the decoder reports it.
base_core::expected<void, CodecError> drain(AVCodecContext* decoder, AVFrame* frame, DecodeState& state) {
  for (;;) {
    const int r = avcodec_receive_frame(decoder, frame);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
    if (r == AVERROR_INVALIDDATA) continue;
    if (r < 0) return failed("Decode error: " + av_error_text(r));
    auto appended = append_frame(state, frame);
    av_frame_unref(frame);
    if (!appended) return appended;
  }
}

// A demuxer opened on the source, its default track chosen. The I/O context outlives the
// demuxer that reads through it.
struct OpenedStream {
  std::unique_ptr<AVIOContext, IoDeleter> io;
  std::unique_ptr<AVFormatContext, FormatDeleter> demuxer;
  int track = -1;
};

base_core::expected<OpenedStream, CodecError> open_stream(ByteSource& source, const std::string& probe_name) {
  OpenedStream opened;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kReadBufferBytes));
  if (buffer == nullptr) return base_core::unexpected(CodecError::allocation_failed("audio read buffer", kReadBufferBytes));
  AVIOContext* raw_io = avio_alloc_context(buffer, kReadBufferBytes, 0, &source, read_source, nullptr, seek_source);
  if (raw_io == nullptr) {
    av_free(buffer);
    return base_core::unexpected(CodecError::allocation_failed("audio read context", sizeof(AVIOContext)));
  }
  opened.io.reset(raw_io);

  // The extension only ranks the containers; the bytes decide.
  const AVInputFormat* format = nullptr;
  int r = av_probe_input_buffer2(opened.io.get(), &format, probe_name.c_str(), nullptr, 0, 0);
  if (r < 0) return not_audio("Probe failed: " + source_or_library_text(source, r));
  if (format == nullptr || !is_accepted_demuxer(format->name)) {
    return not_audio(std::string("Probe failed: container format ") + (format ? format->name : "?") + " is not supported");
  }

  AVFormatContext* raw_format = avformat_alloc_context();
  if (raw_format == nullptr) return not_audio("Probe failed: " + av_error_text(AVERROR(ENOMEM)));
  raw_format->pb = opened.io.get();
  raw_format->io_open = refuse_nested_open;
  DictGuard options;
  av_dict_set(&options.dict, "format_whitelist", kAcceptedDemuxers, 0);
  av_dict_set(&options.dict, "codec_whitelist", accepted_decoder_names(), 0);
  av_dict_set(&options.dict, "protocol_whitelist", "none", 0);
  // Decode every stored sample: no edit-list trimming, no external data references.
  av_dict_set(&options.dict, "ignore_editlist", "1", 0);
  av_dict_set(&options.dict, "enable_drefs", "0", 0);
  r = avformat_open_input(&raw_format, probe_name.c_str(), format, &options.dict);
  if (r < 0) return not_audio("Probe failed: " + source_or_library_text(source, r));  // raw_format is freed on failure
  opened.demuxer.reset(raw_format);

  // The default track is the first audio track with a known codec.
  for (unsigned i = 0; i < opened.demuxer->nb_streams && opened.track < 0; ++i) {
    const AVCodecParameters* par = opened.demuxer->streams[i]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->codec_id != AV_CODEC_ID_NONE) opened.track = static_cast<int>(i);
  }
  if (opened.track < 0) return not_audio("No default track");
  for (unsigned i = 0; i < opened.demuxer->nb_streams; ++i) {
    if (static_cast<int>(i) != opened.track) opened.demuxer->streams[i]->discard = AVDISCARD_ALL;
  }
  return opened;
}

// The track's length as the sum of its packets' durations, read without decoding them; none
// when a packet does not say its duration. A stream whose header states no length (an MP3
// without its info frame, ADTS) is measured so before an hour of it is decoded.
std::optional<std::int64_t> counted_duration(OpenedStream& opened) {
  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  if (!packet) return std::nullopt;
  std::int64_t total = 0;
  while (av_read_frame(opened.demuxer.get(), packet.get()) >= 0) {
    const bool ours = packet->stream_index == opened.track;
    const std::int64_t duration = packet->duration;
    av_packet_unref(packet.get());
    if (!ours) continue;
    if (duration <= 0 || total > INT64_MAX - duration) return std::nullopt;
    total += duration;
  }
  return total;
}


}  // namespace

DecodeResult decode_stream(ByteSource& source, const std::optional<std::string>& extension_hint,
                           const DecodeLimits& limits) {
  quiet_library_logging();
  const std::string probe_name = extension_hint ? "source." + *extension_hint : std::string();
  auto opened = TRY(open_stream(source, probe_name));
  const DeclaredTrack stated = declared_track(opened.demuxer->streams[opened.track]);
  if (!stated.total_frames && !stated.seconds) {
    const auto counted = counted_duration(opened);
    // Opened afresh: a demuxer rewound by seeking may not start where it first did.
    opened.demuxer.reset();
    opened.io.reset();
    if (!source.seek(0, SEEK_SET)) return failed(kSeekOutsideText);
    opened = TRY(open_stream(source, probe_name));
    if (counted) opened.demuxer->streams[opened.track]->duration = *counted;
  }
  const int track = opened.track;
  const std::unique_ptr<AVFormatContext, FormatDeleter>& demuxer = opened.demuxer;
  const AVStream* stream = demuxer->streams[track];

  DecodeState state(limits);
  TRY_VOID(state.declare(declared_track(stream)));
  // Reserving the declared length at once spares copies while the vector grows; a header that
  // lies gets no more than a bounded multiple of the file's own size.
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && stream->time_base.den > 0) {
    const double seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    const std::uint64_t cap = source.length() > UINT64_MAX / kMaxHintSamplesPerByte
                                  ? UINT64_MAX
                                  : source.length() * kMaxHintSamplesPerByte;
    if (std::isfinite(seconds) && seconds > 0) state.set_capacity_hint(seconds, cap);
  }

  const AVCodecID codec_id = stream->codecpar->codec_id;
  const AVCodec* codec = is_accepted_codec(codec_id) ? avcodec_find_decoder(codec_id) : nullptr;
  if (codec == nullptr) {
    return failed(std::string("Decoder creation failed: codec ") + avcodec_get_name(codec_id) + " is not supported");
  }
  std::unique_ptr<AVCodecContext, CodecDeleter> decoder(avcodec_alloc_context3(codec));
  if (!decoder) return failed("Decoder creation failed: " + av_error_text(AVERROR(ENOMEM)));
  int r = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
  if (r < 0) return failed("Decoder creation failed: " + av_error_text(r));
  decoder->pkt_timebase = stream->time_base;
  // Encoder delay and padding stay in the output: skip markers are exported, never applied.
  decoder->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
  decoder->thread_count = 1;
  DictGuard codec_options;
  av_dict_set(&codec_options.dict, "codec_whitelist", accepted_decoder_names(), 0);
  r = avcodec_open2(decoder.get(), codec, &codec_options.dict);
  if (r < 0) return failed("Decoder creation failed: " + av_error_text(r));

  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  if (!packet || !frame) return failed("Decode error: " + av_error_text(AVERROR(ENOMEM)));

  for (;;) {
    r = av_read_frame(demuxer.get(), packet.get());
    if (r == AVERROR_EOF) break;
    if (r < 0) {
      if (source.last_error().empty() && avio_feof(demuxer->pb)) break;  // cut short: ends where its bytes end
      return failed("Packet error: " + source_or_library_text(source, r));
    }
    if (packet->stream_index != track) {
      av_packet_unref(packet.get());
      continue;
    }
    r = avcodec_send_packet(decoder.get(), packet.get());
    if (r == AVERROR(EAGAIN)) {  // the decoder wants its output taken first
      if (auto drained = drain(decoder.get(), frame.get(), state); !drained) {
        av_packet_unref(packet.get());
        return base_core::unexpected(std::move(drained).error());
      }
      r = avcodec_send_packet(decoder.get(), packet.get());
    }
    av_packet_unref(packet.get());
    if (r == AVERROR_INVALIDDATA) continue;
    if (r < 0) return failed("Decode error: " + av_error_text(r));
    TRY_VOID(drain(decoder.get(), frame.get(), state));
  }
  if (avcodec_send_packet(decoder.get(), nullptr) >= 0) TRY_VOID(drain(decoder.get(), frame.get(), state));
  return std::move(state).finish();
}

}  // namespace codec_core::detail
