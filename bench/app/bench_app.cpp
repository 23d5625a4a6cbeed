// Prints the time of one NudgeHits dispatch (every hit selected, and one bar's eight hits) on
// scores of 1,000 and 10,000 hits. The budget at 10,000 hits is 4 ms: an edit runs between two
// frames on the GUI thread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "tolvane_app_core/app.hpp"

using namespace tolvane_app_core;
using Clock = std::chrono::steady_clock;

namespace {

class NoDialogs final : public DialogPort {
 public:
  std::optional<std::filesystem::path> choose_file(const FileDialogRequest&) override { return std::nullopt; }
  bool confirm_replace(const std::filesystem::path&) override { return false; }
};

score_core::DrumScore groove(std::size_t hits) {
  score_core::DrumScore s;
  s.title = "Bench";
  s.events.clear();
  for (std::size_t i = 0; i < hits; ++i) {
    score_core::DrumScoreEvent e;
    e.id = "hit-" + std::to_string(i + 1);
    e.timestamp_ms = i * 125;
    e.piece = static_cast<score_core::DrumKitPiece>(i % 3);
    s.events.push_back(e);
  }
  s.normalize();
  return s;
}

// Median and worst of `runs` dispatches in ms; each nudge moves the hits by +1 ms, so every
// dispatch changes the score and records an undo snapshot (the history fills up to its 100).
std::pair<double, double> time_nudges(std::size_t hits, std::size_t selected, int runs) {
  AppPorts ports;
  ports.dialogs = std::make_shared<NoDialogs>();
  auto app = App::build(std::move(ports), AppSettings{}, SettingsStore(std::nullopt), false);
  app->project.score = groove(hits);
  HitIds ids;
  for (std::size_t i = 0; i < selected; ++i) ids.push_back(app->project.score->events[i * (hits / selected)].id);
  std::vector<double> ms;
  for (int r = 0; r < runs; ++r) {
    ActionList list;
    list.push_back(ui_action::NudgeHits{1, ids});
    const auto t0 = Clock::now();
    app->dispatch_ui_actions(std::move(list));
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main() {
  constexpr int kRuns = 150;
  std::printf("NudgeHits dispatch (median / worst of %d, ms; budget 4 ms at 10,000 hits)\n", kRuns);
  for (std::size_t hits : {1000u, 10000u}) {
    for (std::size_t selected : {hits, std::size_t{8}}) {
      const auto [median, worst] = time_nudges(hits, selected, kRuns);
      std::printf("  %6zu hits, %6zu selected: %.3f / %.3f\n", hits, selected, median, worst);
    }
  }
  return 0;
}
