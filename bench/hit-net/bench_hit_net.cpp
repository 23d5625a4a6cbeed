// Time per candidate of the hit net on the tests' random-weight table (the shipped net's shapes),
// and of the built-in net when the build has one.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "onset_core/hit_net.hpp"
#include "bench_common/timing.hpp"

namespace {

constexpr std::size_t kPatches = 512;
constexpr std::size_t kChunk = 32;  // a few milliseconds, so the best chunk is one the machine left alone
constexpr int kRounds = 10;

double microseconds_per_candidate(const onset_core::HitNet& net, const std::vector<onset_core::NetPatch>& patches) {
  float sink = 0.0f;
  net.run(patches[0]);  // the first call on a thread sizes its scratch
  double best = 1e9;
  for (int r = 0; r < kRounds; ++r) {
    for (std::size_t at = 0; at + kChunk <= patches.size(); at += kChunk) {
      const double took = bench_common::best_seconds(1, [&] {
        for (std::size_t i = at; i < at + kChunk; ++i) sink += net.run(patches[i])[0];
        return true;
      });
      best = std::min(best, took);
    }
  }
  if (sink == 12345.0f) std::puts("");  // keeps the runs from being optimised away
  return best * 1e6 / static_cast<double>(kChunk);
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
