// analyze: drum hits and tempo of an audio file; midi-import: a GM drum file as a score;
// midi-export-demo: the demo groove as a GM drum file.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "codec_core/decode.hpp"
#include "command.hpp"
#include "json_core/number_format.hpp"
#include "json_core/write.hpp"
#include "onset_core/drum_hits.hpp"
#include "score_core/score_json.hpp"
#include "tolvane_engine/domain/demo_project.hpp"
#include "tolvane_engine/export/export_service.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"
#include "worker_job.hpp"

namespace {

// Each handler here takes the arguments after the command name, checks their shape, hands the work
// to the engine libraries and prints one JSON document to stdout. Diagnostics go to stderr, so
// stdout holds nothing but the result. A wrong argument list returns 2, a failed operation 1
// through fail, and success 0, but only once stdout has taken the text. The handlers share no
// state and are reached through the Registration objects at the end.
int fail(const std::string& text) {
  std::cerr << "tolvane-dev: " << text << "\n";
  return 1;
}

int analyze(std::span<const std::string> args) {
  std::string path;
  // The window's defaults: a file opened as a drum stem (--stem) or as a mix left unseparated.
  tolvane_engine::AnalysisOptions defaults;
  bool stem = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--stem") {
      stem = true;
    } else if (args[i] == "--sensitivity" && i + 1 < args.size()) {
      // The ++i steps over the value, so it is not read again as the file name. A trailing
      // --sensitivity with no value matches none of the branches and ends in the usage text.
      const std::string& v = args[++i];
      try {
        std::size_t used = 0;
        defaults.sensitivity = std::stof(v, &used);
        // stof stops at the first character it cannot use: for "0.5x" it reads 3 of 4 characters,
        // so comparing the count refuses the text instead of taking 0.5.
        if (used != v.size()) return fail("--sensitivity needs a number, got " + v);
      } catch (const std::exception&) {
        return fail("--sensitivity needs a number, got " + v);
      }
    } else if (path.empty() && !args[i].starts_with("--")) {
      path = args[i];
    } else {
      std::cerr << "usage: tolvane-dev analyze FILE [--stem] [--sensitivity X]\n";
      return 2;
    }
  }
  if (path.empty()) {
    std::cerr << "usage: tolvane-dev analyze FILE [--stem] [--sensitivity X]\n";
    return 2;
  }
  auto audio = codec_core::decode_audio_file(path);
  if (!audio) return fail("Audio decode failed: " + audio.error().to_string());
  const auto analysis = onset_core::detect_drum_hits(*audio, tolvane_engine::detection_options(defaults, stem));
  if (!analysis) return fail(onset_core::to_string(analysis.error()));

  // The document is put together as text, so commas, indents and closing brackets are written by
  // hand. Keep each key's leading comma when adding one.
  std::string out = "{\n  \"durationMs\": " + std::to_string(analysis->duration_ms) + ",\n  \"tempoDetected\": ";
  out += analysis->tempo_detected ? "true" : "false";
  // The tempo, meter, bar 1 and grid of the score the window charts these hits as; the events
  // are the hits as detected.
  auto charted = tolvane_engine::chart_detection(*analysis, defaults);
  if (!charted) return fail(charted.error());
  const score_core::DrumScore& score = charted->score;
  // The charted score carries a tempo, a bar 1 and a grid even when none was detected. This flag
  // turns those into null, while the time signature is printed in both cases.
  const bool timed = analysis->tempo_detected;
  out += ",\n  \"tempoBpm\": ";
  if (timed) json_core::append_f32(out, score.tempo_bpm);
  else out += "null";
  const auto& meter = score.time_signature;
  out += ",\n  \"timeSignature\": \"" + std::to_string(meter.numerator) + "/" + std::to_string(meter.denominator) + "\"";
  out += ",\n  \"barOneMs\": " + (timed ? std::to_string(score.bar_one_ms) : std::string("null"));
  out += ",\n  \"grid\": ";
  if (timed) json_core::append_quoted(out, charted->grid);
  else out += "null";
  out += ",\n  \"events\": [";
  for (std::size_t i = 0; i < analysis->events.size(); ++i) {
    // The comma goes before each event but the first, so none trails the last. With no events the
    // closing text below gives "[]" on one line.
    out += i ? ",\n    " : "\n    ";
    out += json_core::write_compact(score_core::to_json(analysis->events[i]));
  }
  out += analysis->events.empty() ? "]\n}\n" : "\n  ]\n}\n";
  std::cout << out;
  // Flushing first makes a failed write show in the stream's state, which then decides the exit
  // code.
  std::cout.flush();
  return std::cout ? 0 : 1;
}

// The worker's MIDI job, as the application runs it; the score is printed whole.
int midi_import(std::span<const std::string> args) {
  if (args.size() != 1) {
    std::cerr << "usage: tolvane-dev midi-import FILE\n";
    return 2;
  }
  using namespace tolvane_engine;
  WorkerEvent ended = tolvane_dev::run_worker_job(WorkerRequest{{1, 1}, job::ImportMidi{args[0]}});
  if (const auto* failed = std::get_if<event::Failed>(&ended.body)) return fail(failed->message);
  const auto* imported = std::get_if<event::MidiImported>(&ended.body);
  // Covers a job that ended with neither a failure nor a score, since the body is a variant and
  // both lookups can come back null.
  if (imported == nullptr) return fail("the MIDI import ended without a score");
  std::cout << json_core::write_pretty(score_core::to_json(imported->score)) << "\n";
  std::cout.flush();
  return std::cout ? 0 : 1;
}

// The demo groove through the export service, as the application exports a score.
int midi_export_demo(std::span<const std::string> args) {
  if (args.size() != 1) {
    std::cerr << "usage: tolvane-dev midi-export-demo OUT.mid\n";
    return 2;
  }
  const auto score = tolvane_engine::build_demo_score();
  auto written = tolvane_engine::export_midi(score, args[0]);
  if (!written) return fail(written.error());
  std::error_code error;
  // The size is asked of the path that export_midi returned, not of the argument. This overload
  // reports through error instead of throwing, and its result means nothing until error has been
  // tested.
  const std::uintmax_t bytes = std::filesystem::file_size(*written, error);
  if (error) return fail("cannot read the size of " + written->string() + ": " + error.message());
  std::string json = "{\"path\": ";
  json_core::append_quoted(json, written->string());
  json += ", \"bytes\": " + std::to_string(bytes) + ", \"events\": " + std::to_string(score.events.size()) + "}\n";
  std::cout << json;
  std::cout.flush();
  return std::cout ? 0 : 1;
}

// The handlers have internal linkage, so the pointers in these objects are the way to them from
// outside.
const tolvane_dev::Registration analyze_reg{"analyze", "analyze FILE [--stem] [--sensitivity X]", &analyze};
const tolvane_dev::Registration import_reg{"midi-import", "midi-import FILE", &midi_import};
const tolvane_dev::Registration export_reg{"midi-export-demo", "midi-export-demo OUT.mid", &midi_export_demo};

}  // namespace
