// Prints the time of one NudgeHits dispatch (every hit selected, and eight hits) on scores of
// 1,000 and 10,000 hits. The budget at 10,000 hits is 4 ms: an edit runs between two frames on
// the GUI thread. Edits come as the window gives them, one per 60 Hz frame with the frame logic
// in between. The first 100 edits each keep a new whole-score undo snapshot; once the history
// holds 100, the dropped snapshot's memory is reused. The two phases are printed apart because
// page faults on fresh memory cost very differently by machine. Each case runs in a process of
// its own, so none reuses the memory an earlier one freed; its peak resident memory is printed
// last (the full history holds 101 scores).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <tuple>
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

struct Figures {
  double filling_median = 0, filling_worst = 0, full_median = 0, full_worst = 0;
};

std::pair<double, double> median_and_worst(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

// Each nudge moves the hits by +1 ms, so every dispatch changes the score and records a snapshot.
Figures time_nudges(std::size_t hits, std::size_t selected) {
  constexpr std::size_t kFilling = tolvane_engine::EditHistory::kMaxUndo;
  constexpr std::size_t kFull = 100;
  AppPorts ports;
  ports.dialogs = std::make_shared<NoDialogs>();
  auto app = App::build(std::move(ports), AppSettings{}, SettingsStore(std::nullopt), false);
  app->document().project().score = groove(hits);
  HitIds ids;
  for (std::size_t i = 0; i < selected; ++i) ids.push_back(app->document().project().score->events[i * (hits / selected)].id);
  std::vector<double> ms;
  // The window shows the document for a frame before the first edit can come.
  app->logic();
  auto frame = Clock::now() + std::chrono::microseconds(16667);
  std::this_thread::sleep_until(frame);
  for (std::size_t r = 0; r < kFilling + kFull; ++r) {
    app->logic();
    ActionList list;
    list.push_back(ui_action::NudgeHits{1, ids});
    const auto t0 = Clock::now();
    app->dispatch_ui_actions(std::move(list));
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    frame += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(frame);
  }
  Figures f;
  std::tie(f.filling_median, f.filling_worst) = median_and_worst({ms.begin(), ms.begin() + kFilling});
  std::tie(f.full_median, f.full_worst) = median_and_worst({ms.begin() + kFilling, ms.end()});
  return f;
}

}  // namespace

int main() {
  std::printf("NudgeHits dispatch, ms, median / worst (budget 4 ms at 10,000 hits)\n");
  std::printf("                             history filling    history full    peak MB\n");
  for (std::size_t hits : {1000u, 10000u}) {
    for (std::size_t selected : {hits, std::size_t{8}}) {
      std::fflush(stdout);
      const pid_t child = fork();
      if (child < 0) return 1;
      if (child == 0) {
        const Figures f = time_nudges(hits, selected);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("  %6zu hits, %6zu selected: %6.3f / %6.3f    %6.3f / %6.3f   %6.1f\n", hits, selected,
                    f.filling_median, f.filling_worst, f.full_median, f.full_worst,
                    static_cast<double>(usage.ru_maxrss) / 1024.0);
        std::fflush(stdout);
        _exit(0);
      }
      int status = 0;
      if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
  }
  return 0;
}
