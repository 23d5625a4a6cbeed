// decode, waveform and resample: opening songs and converting rates from the command line.
#include <cstdio>
#include <iostream>
#include <string>

#include "base_core/application_limits.hpp"
#include "codec_core/decode.hpp"
#include "command.hpp"
#include "float_wav.hpp"
#include "json_core/write.hpp"
#include "parse_number.hpp"
#include "resample_core/resample.hpp"
#include "tolvane_engine/audio/audio_source.hpp"
#include "tolvane_engine/domain/session_json.hpp"

namespace {

using json_core::Value;

// Opens, measures and converts audio files, with one JSON document on stdout as the result of each
// command. Errors take the same way out, as an object with an "error" text and exit code 1, wrong
// usage included, so a caller parses stdout in either case. The decode and waveform commands read
// a song through the engine's loader and each print a different part of what it returns. The
// resample command uses the codec directly and writes a new file before it reports.
int fail(const std::string& text) {
  Value out = Value::object();
  out.push("error", Value::string(text));
  std::cout << json_core::write_pretty(out) << "\n";
  return 1;
}

int decode_command(std::span<const std::string> args) {
  if (args.size() != 1) return fail("usage: decode FILE");
  auto loaded = tolvane_engine::load_audio_source(args[0]);
  if (!loaded) return fail(loaded.error());
  Value out = Value::object();
  out.push("metadata", tolvane_engine::to_json(loaded->metadata));
  out.push("frames", Value::u64(loaded->audio->frame_count()));
  std::cout << json_core::write_pretty(out) << "\n";
  return 0;
}

int waveform_command(std::span<const std::string> args) {
  if (args.size() != 1) return fail("usage: waveform FILE");
  auto loaded = tolvane_engine::load_audio_source(args[0]);
  if (!loaded) return fail(loaded.error());
  Value levels = Value::array();
  // The levels are printed as an array in the order the loader gives them.
  for (const auto& level : loaded->waveform_levels) levels.push(tolvane_engine::to_json(level));
  std::cout << json_core::write_pretty(levels) << "\n";
  return 0;
}

// Checks the rate before touching the input, so a bad RATE costs no decoding and leaves no output
// file.
int resample_command(std::span<const std::string> args) {
  if (args.size() != 3) return fail("usage: resample IN.wav RATE OUT.wav");
  std::uint32_t rate = 0;
  const std::string& rate_text = args[1];
  if (!tolvane_dev::parse_number(rate_text, rate)) {
    return fail("RATE must be a whole number of hertz, got " + rate_text);
  }
  // The rates every decoded file is held to: what the application could never open, it does not make.
  const auto& limits = base_core::kApplicationLimits;
  // Both limits are themselves allowed.
  if (rate < limits.min_sample_rate || rate > limits.max_sample_rate) {
    return fail("RATE must be from " + std::to_string(limits.min_sample_rate) + " to " +
                std::to_string(limits.max_sample_rate) + " Hz, got " + rate_text);
  }
  auto decoded = codec_core::decode_audio_file(args[0]);
  if (!decoded) return fail(decoded.error().to_string());
  auto converted = resample_core::resample_buffer(*decoded, rate);
  if (!converted) return fail(converted.error().to_string());
  std::string error;
  // Fills error only to say why it returned false. Since nothing is printed before this point, a
  // report with frame counts means the file was written.
  if (!tolvane_dev::write_float_wav(args[2], *converted, error)) return fail(error);
  Value out = Value::object();
  out.push("inputFrames", Value::u64(decoded->frame_count()));
  out.push("inputSampleRate", Value::u64(decoded->sample_rate));
  out.push("outputFrames", Value::u64(converted->frame_count()));
  // The output figures come from the converted buffer and not from RATE, so they describe what was
  // written.
  out.push("outputSampleRate", Value::u64(converted->sample_rate));
  out.push("channels", Value::u64(converted->channel_count()));
  std::cout << json_core::write_pretty(out) << "\n";
  return 0;
}

// These objects hold the only pointers to the handlers, which have internal linkage.
const tolvane_dev::Registration decode_reg{"decode", "decode FILE", &decode_command};
const tolvane_dev::Registration waveform_reg{"waveform", "waveform FILE", &waveform_command};
const tolvane_dev::Registration resample_reg{"resample", "resample IN.wav RATE OUT.wav", &resample_command};

}  // namespace
