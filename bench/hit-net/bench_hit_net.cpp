// Time per candidate of the hit net on the tests' random-weight table (the shipped net's shapes),
// and of the built-in net when the build has one.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "onset_core/hit_net.hpp"
#include "bench_common/timing.hpp"

namespace {

constexpr int kPatches = 512;
constexpr int kRounds = 7;

double microseconds_per_candidate(const onset_core::HitNet& net, const std::vector<onset_core::NetPatch>& patches) {
  float sink = 0.0f;
  net.run(patches[0]);  // the first call on a thread sizes its scratch
  const double best = bench_common::best_seconds(kRounds, [&] {
    for (const auto& p : patches) sink += net.run(p)[0];
    return true;
  });
  if (sink == 12345.0f) std::puts("");  // keeps the runs from being optimised away
  return best * 1e6 / static_cast<double>(patches.size());
}

}  // namespace

int main() {
  std::ifstream in(TOLVANE_HIT_NET_FIXTURE, std::ios::binary);
  const std::vector<std::uint8_t> table{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto net = onset_core::load_hit_net(table);
  if (!net) {
    std::fprintf(stderr, "%s: %s\n", TOLVANE_HIT_NET_FIXTURE, net.error().message.c_str());
    return 1;
  }
  // Spectrogram-like patches: 0..1, most of them quiet.
  std::mt19937 rng(44);
  std::uniform_real_distribution<float> level(0.0f, 1.0f);
  std::vector<onset_core::NetPatch> patches(kPatches);
  for (auto& p : patches) {
    for (auto& v : p) v = level(rng) * level(rng);
  }
  std::printf("hit_net_run_us_per_candidate %.2f\n", microseconds_per_candidate(*net, patches));
  if (const auto* built_in = onset_core::built_in_hit_net()) {
    std::printf("built_in_hit_net_run_us_per_candidate %.2f\n", microseconds_per_candidate(*built_in, patches));
  }
  return 0;
}
