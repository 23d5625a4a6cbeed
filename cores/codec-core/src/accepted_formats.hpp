#pragma once
// The containers and codecs a song may use; nothing else is probed or opened.
extern "C" {
#include <libavcodec/codec_id.h>
}

namespace codec_core::detail {

// FFmpeg demuxer names: WAV, AIFF, CAF, MP4/M4A, Matroska/WebM, Ogg, FLAC, MPEG audio, ADTS.
inline constexpr const char* kAcceptedDemuxers = "wav,aiff,caf,mov,matroska,ogg,flac,mp3,aac";

bool is_accepted_demuxer(const char* name);
bool is_accepted_codec(AVCodecID id);
// The decoder names of every accepted codec, comma-separated, for FFmpeg's own whitelists.
const char* accepted_decoder_names();

}  // namespace codec_core::detail
