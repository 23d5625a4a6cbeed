#pragma once
// Four-stem stand-in models made at test time with python3-onnx. Their outputs are fixed
// functions of the inputs: source s gives "output" = x * freq_gain[s] and
// "add_67" = input * time_gain[s], so the engine's result is known in closed form.
#include <filesystem>
#include <string>

namespace sunder_core::testing {

// Kinds: "good" (4 sources), "freq_short" ("output" [1,4,4,2048,335]), "freq_rank4",
// "time_rank3" ("add_67" [1,2,343980]), "time_short" ("add_67" [1,4,2,343979]),
// "no_output" (only "add_67"), "no_x" (no input "x"), "zeros" (all outputs 0).
// Returns an empty path when the model could not be made.
std::filesystem::path make_stand_in(const std::filesystem::path& dir, const std::string& kind);

inline constexpr float kFreqGain[4] = {0.5f, -1.0f, 0.25f, 2.0f};
inline constexpr float kTimeGain[4] = {0.25f, 2.0f, -0.5f, 1.0f};

}  // namespace sunder_core::testing
