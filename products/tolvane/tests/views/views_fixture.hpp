#pragma once
// Small scores and a headless frame around one workspace view: its region, the project it
// shows, the UiState it keeps and the actions it records.
#include <functional>
#include <string>
#include <vector>

#include "score_core/drum_score.hpp"
#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "tolvane_engine/domain/project_state.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

namespace views_test {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScore;
using score_core::DrumScoreEvent;

inline DrumScoreEvent hit(std::string id, std::uint64_t t, DrumKitPiece piece, std::uint8_t velocity = 100,
                          DrumArticulation articulation = DrumArticulation::Normal) {
  DrumScoreEvent e;
  e.id = std::move(id);
  e.timestamp_ms = t;
  e.piece = piece;
  e.velocity = velocity;
  e.articulation = articulation;
  return e;
}

// Two bars of 4/4 at 120 BPM (4 s): eighth hi-hats, kick on the beats, snare on the offbeats,
// 16 hits with velocities 40 .. 127.
inline DrumScore two_bar_score() {
  DrumScore s = DrumScore::new_empty("Two bars", 120.0f, 2);
  for (int i = 0; i < 8; ++i) {
    s.events.push_back(hit("h" + std::to_string(i), 500u * i, DrumKitPiece::ClosedHat,
                           static_cast<std::uint8_t>(40 + 12 * i)));
  }
  for (int i = 0; i < 4; ++i) {
    s.events.push_back(hit("k" + std::to_string(i), 1000u * i, DrumKitPiece::Kick, 127));
    s.events.push_back(hit("s" + std::to_string(i), 1000u * i + 500, DrumKitPiece::Snare, 90,
                           i == 3 ? DrumArticulation::Ghost : DrumArticulation::Normal));
  }
  s.normalize();
  return s;
}

// Two bars of 6/8 at 120 BPM (1.5 s each).
inline DrumScore six_eight_score() {
  DrumScore s = DrumScore::new_empty("Six eight", 120.0f, 1);
  s.time_signature = {6, 8};
  s.duration_ms = 3000;
  s.events.push_back(hit("a", 0, DrumKitPiece::Kick));
  s.normalize();
  return s;
}

struct Rig {
  using View = std::function<void(wenlo_kit::Ui&, const tolvane_app_core::ViewModel&, tolvane_app_core::UiState&,
                                  tolvane_app_core::ActionList&)>;

  explicit Rig(View view, wenlo_kit::Vec2 size = {766.0f, 300.0f}, bool dark = true)
      : harness(wenlo_kit_testing::HarnessOptions{size, 1, 1.0 / 60.0, true}), view_(std::move(view)), dark_(dark) {
    project.score = two_bar_score();
  }

  // One frame with the queued input; the actions of this frame only.
  const tolvane_app_core::ActionList& frame() {
    actions.clear();
    model.project = &project;
    harness.frame([&](wenlo_kit::Ui& ui) {
      using wenlo_kit::ThemePreference;
      wenlo_kit::theme::apply_key_to_ui(
          wenlo_kit::make_theme_key(wenlo_kit::KitAccent::Orange, dark_ ? ThemePreference::Dark : ThemePreference::Light,
                                    false, false),
          ui);
      region = ui.available_rect_before_wrap();
      view_(ui, model, state, actions);
    });
    return actions;
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& a : actions) out.emplace_back(tolvane_app_core::action_name(a));
    return out;
  }
  template <class A>
  std::vector<A> of() const {
    return of_kind<A>(actions);
  }
  template <class A>
  std::vector<A> all_of() const {
    return of_kind<A>(all);
  }

  // A press at from, the pointer moved through each point a frame at a time, released at the
  // last; the actions of the moves and the release are added to `all`.
  void drag(wenlo_kit::Vec2 from, std::vector<wenlo_kit::Vec2> through) {
    harness.move_to(from);
    frame();
    harness.press(from);
    frame();
    for (auto p : through) {
      harness.move_to(p);
      frame();
      all.insert(all.end(), actions.begin(), actions.end());
    }
    harness.release(through.back());
    frame();
    all.insert(all.end(), actions.begin(), actions.end());
  }

  wenlo_kit_testing::Harness harness;
  tolvane_engine::ProjectState project;
  tolvane_app_core::ViewModel model;
  tolvane_app_core::UiState state;
  tolvane_app_core::ActionList actions;
  tolvane_app_core::ActionList all;  // gathered by drag
  wenlo_kit::Rect region;

 private:
  template <class A>
  static std::vector<A> of_kind(const tolvane_app_core::ActionList& list) {
    std::vector<A> out;
    for (const auto& a : list) {
      if (const A* x = std::get_if<A>(&a)) out.push_back(*x);
    }
    return out;
  }

  View view_;
  bool dark_;
};

}  // namespace views_test
