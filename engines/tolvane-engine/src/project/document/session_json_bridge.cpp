/*
 * Forwards each nested record to the JSON functions of the module that defines it. Nothing is
 * checked or altered on the way: a reader's error reaches the document reader as it was raised,
 * and a writer's value goes into the tree as it is.
 */
#include "session_json_bridge.hpp"

#include "score_core/score_json.hpp"
#include "tolvane_engine/domain/session_json.hpp"

namespace tolvane_engine::project_json {

// The readers add no context to an error, so it does not tell which member of the document held
// the value.
json_core::Read<InputKind> read_input_kind(const json_core::Value& v) { return input_kind_from_json(v); }
json_core::Read<PracticeSettings> read_practice(const json_core::Value& v) { return practice_settings_from_json(v); }
json_core::Read<SourceFingerprint> read_fingerprint(const json_core::Value& v) { return source_fingerprint_from_json(v); }
json_core::Read<AudioMetadata> read_audio_metadata(const json_core::Value& v) { return audio_metadata_from_json(v); }
json_core::Read<WaveformPoint> read_waveform_point(const json_core::Value& v) { return waveform_point_from_json(v); }
json_core::Read<WaveformLevel> read_waveform_level(const json_core::Value& v) { return waveform_level_from_json(v); }
// The score comes from `score_core`, not from the session's JSON functions, hence the second
// include.
json_core::Read<score_core::DrumScore> read_score(const json_core::Value& v) { return score_core::drum_score_from_json(v); }
json_core::Read<AnalysisModelStatus> read_model_status(const json_core::Value& v) {
  return analysis_model_status_from_json(v);
}
json_core::Read<MixerState> read_mixer(const json_core::Value& v) { return mixer_state_from_json(v); }
json_core::Read<AnalysisOptions> read_analysis_options(const json_core::Value& v) {
  return analysis_options_from_json(v);
}

// `to_json` is overloaded, and the argument type picks the function. The separate names here
// matter to the document writer: its templates `list` and `optional_record` take a function as an
// argument and could not deduce which overload was meant.
json_core::Value write_input_kind(InputKind kind) { return to_json(kind); }
json_core::Value write_practice(const PracticeSettings& p) { return to_json(p); }
json_core::Value write_fingerprint(const SourceFingerprint& f) { return to_json(f); }
json_core::Value write_audio_metadata(const AudioMetadata& m) { return to_json(m); }
json_core::Value write_waveform_point(const WaveformPoint& p) { return to_json(p); }
json_core::Value write_waveform_level(const WaveformLevel& l) { return to_json(l); }
// Qualified because this overload belongs to `score_core`.
json_core::Value write_score(const score_core::DrumScore& s) { return score_core::to_json(s); }
json_core::Value write_model_status(const AnalysisModelStatus& s) { return to_json(s); }
json_core::Value write_mixer(const MixerState& m) { return to_json(m); }
json_core::Value write_analysis_options(const AnalysisOptions& o) { return to_json(o); }

}  // namespace tolvane_engine::project_json
