/*
 * Declares one reader and one writer for each nested record type, with a uniform shape: a reader
 * takes a JSON value and returns the record or an error, and a writer takes a record and returns a
 * value without a way to fail. That shape lets the document code hand them directly to its helpers
 * for lists and optional records.
 */
#pragma once
// The JSON forms of the records nested in a project document, which their own modules own;
// the document reader and writer reach them only through here.
#include "json_core/read.hpp"
#include "tolvane_engine/project/project_document.hpp"

namespace tolvane_engine::project_json {

// Absence is handled by the caller: a member that may be null goes through `read_optional`, which
// is given one of these functions.
json_core::Read<InputKind> read_input_kind(const json_core::Value& v);
json_core::Read<PracticeSettings> read_practice(const json_core::Value& v);
json_core::Read<SourceFingerprint> read_fingerprint(const json_core::Value& v);
json_core::Read<AudioMetadata> read_audio_metadata(const json_core::Value& v);
json_core::Read<WaveformPoint> read_waveform_point(const json_core::Value& v);
json_core::Read<WaveformLevel> read_waveform_level(const json_core::Value& v);
json_core::Read<score_core::DrumScore> read_score(const json_core::Value& v);
json_core::Read<AnalysisModelStatus> read_model_status(const json_core::Value& v);
json_core::Read<MixerState> read_mixer(const json_core::Value& v);
json_core::Read<AnalysisOptions> read_analysis_options(const json_core::Value& v);

// Each writer mirrors the reader of the same name above, so a new record type needs both, or its
// member would be lost on a save or a load.
json_core::Value write_input_kind(InputKind kind);
json_core::Value write_practice(const PracticeSettings& p);
json_core::Value write_fingerprint(const SourceFingerprint& f);
json_core::Value write_audio_metadata(const AudioMetadata& m);
json_core::Value write_waveform_point(const WaveformPoint& p);
json_core::Value write_waveform_level(const WaveformLevel& l);
json_core::Value write_score(const score_core::DrumScore& s);
json_core::Value write_model_status(const AnalysisModelStatus& s);
json_core::Value write_mixer(const MixerState& m);
json_core::Value write_analysis_options(const AnalysisOptions& o);

}  // namespace tolvane_engine::project_json
