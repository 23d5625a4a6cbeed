/*
 * Holds the codec ids that may be decoded and answers whether a demuxer or a codec is accepted.
 * One table feeds both the id check and the comma-separated decoder names, so an entry added to it
 * changes both; the demuxer names come from the header's list instead.
 */
#include "accepted_formats.hpp"

#include <algorithm>
#include <array>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avstring.h>
}

namespace codec_core::detail {
namespace {

constexpr std::array kAcceptedCodecs = {
    // PCM: 8/16/24/32-bit integers either way round, 32/64-bit floats, A-law, mu-law.
    AV_CODEC_ID_PCM_U8, AV_CODEC_ID_PCM_S8, AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_PCM_U16LE,
    AV_CODEC_ID_PCM_U16BE, AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S24BE, AV_CODEC_ID_PCM_U24LE, AV_CODEC_ID_PCM_U24BE,
    AV_CODEC_ID_PCM_S32LE, AV_CODEC_ID_PCM_S32BE, AV_CODEC_ID_PCM_U32LE, AV_CODEC_ID_PCM_U32BE, AV_CODEC_ID_PCM_F32LE,
    AV_CODEC_ID_PCM_F32BE, AV_CODEC_ID_PCM_F64LE, AV_CODEC_ID_PCM_F64BE, AV_CODEC_ID_PCM_ALAW, AV_CODEC_ID_PCM_MULAW,
    // ADPCM: Microsoft and IMA.
    AV_CODEC_ID_ADPCM_MS, AV_CODEC_ID_ADPCM_IMA_WAV, AV_CODEC_ID_ADPCM_IMA_QT,
    AV_CODEC_ID_ALAC, AV_CODEC_ID_AAC, AV_CODEC_ID_FLAC, AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3,
    AV_CODEC_ID_VORBIS,
};

std::string build_decoder_names() {
  std::string names;
  for (AVCodecID id : kAcceptedCodecs) {
    const AVCodec* codec = avcodec_find_decoder(id);
    // A codec that the linked FFmpeg has no decoder for is left out of the names, although
    // is_accepted_codec still accepts its id.
    if (codec == nullptr) continue;
    if (!names.empty()) names += ',';
    names += codec->name;
  }
  return names;
}

}  // namespace

bool is_accepted_demuxer(const char* name) {
  // A demuxer's name may list several ("mov,mp4,m4a,3gp,3g2,mj2"); one accepted entry suffices.
  return name != nullptr && av_match_list(name, kAcceptedDemuxers, ',') > 0;
}

bool is_accepted_codec(AVCodecID id) {
  return std::find(kAcceptedCodecs.begin(), kAcceptedCodecs.end(), id) != kAcceptedCodecs.end();
}

// The list is built once, on the first call, and the static string owns it, so callers must not
// free the pointer.
const char* accepted_decoder_names() {
  static const std::string names = build_decoder_names();
  return names.c_str();
}

}  // namespace codec_core::detail
