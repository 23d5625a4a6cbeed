#pragma once
// JSON form of the session records: members in their fixed order, optional members written as
// null when absent. Reads report the first fault with the reader's exact text.
#include "json_core/read.hpp"
#include "json_core/value.hpp"
#include "tolvane_engine/domain/session_records.hpp"

namespace tolvane_engine {

// A float that is not finite has no JSON form; the writers put in the fresh-session value
// (volumes 1.0, the analysis defaults, waveform values 0) and write an absent confidence.
json_core::Value to_json(const LoopRegion& record);
json_core::Value to_json(const PracticeSettings& record);
json_core::Value to_json(const MixerStemState& record);
json_core::Value to_json(const MixerState& record);
json_core::Value to_json(const AnalysisOptions& record);
json_core::Value to_json(const AnalysisModelStatus& record);
json_core::Value to_json(const AudioMetadata& record);
json_core::Value to_json(const WaveformPoint& record);
json_core::Value to_json(const WaveformLevel& record);
json_core::Value to_json(const SourceFingerprint& record);
json_core::Value to_json(InputKind kind);
json_core::Value to_json(AuditionMode mode);

json_core::Read<LoopRegion> loop_region_from_json(const json_core::Value& value);
json_core::Read<PracticeSettings> practice_settings_from_json(const json_core::Value& value);
json_core::Read<MixerStemState> mixer_stem_state_from_json(const json_core::Value& value);
json_core::Read<MixerState> mixer_state_from_json(const json_core::Value& value);
json_core::Read<AnalysisOptions> analysis_options_from_json(const json_core::Value& value);
json_core::Read<AnalysisModelStatus> analysis_model_status_from_json(const json_core::Value& value);
json_core::Read<AudioMetadata> audio_metadata_from_json(const json_core::Value& value);
json_core::Read<WaveformPoint> waveform_point_from_json(const json_core::Value& value);
json_core::Read<WaveformLevel> waveform_level_from_json(const json_core::Value& value);
json_core::Read<SourceFingerprint> source_fingerprint_from_json(const json_core::Value& value);
json_core::Read<InputKind> input_kind_from_json(const json_core::Value& value);
json_core::Read<AuditionMode> audition_mode_from_json(const json_core::Value& value);

}  // namespace tolvane_engine
