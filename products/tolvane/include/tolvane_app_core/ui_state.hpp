#pragma once
// The per-window UI state the views read and write while they draw, the toasts it holds and
// the open requests that wait behind the confirm-leave question.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "score_core/drum_kinds.hpp"
#include "tolvane_app_core/ports/clock_port.hpp"
#include "tolvane_app_core/quantize_grid.hpp"
#include "tolvane_engine/layout/score_layout.hpp"

namespace tolvane_app_core {

enum class ToastLevel : std::uint8_t { Neutral = 0, Accent, Success, Warning, Danger };

struct Toast {
  std::string text;
  Instant created{};
  std::uint64_t id = 0;
  ToastLevel level = ToastLevel::Neutral;
};

inline constexpr std::size_t kMaxToasts = 4;
inline constexpr std::chrono::seconds kToastLifetime{6};

namespace open_request {
struct NewBlank { bool operator==(const NewBlank&) const = default; };
struct OpenDemo { bool operator==(const OpenDemo&) const = default; };
struct OpenAudio { bool drum_stem = false; bool operator==(const OpenAudio&) const = default; };
struct ImportMidi { bool operator==(const ImportMidi&) const = default; };
struct OpenProject { bool operator==(const OpenProject&) const = default; };
struct OpenPath { std::filesystem::path path; bool operator==(const OpenPath&) const = default; };
struct Quit { bool operator==(const Quit&) const = default; };
}  // namespace open_request

using OpenRequest = std::variant<open_request::NewBlank, open_request::OpenDemo, open_request::OpenAudio,
                                 open_request::ImportMidi, open_request::OpenProject, open_request::OpenPath,
                                 open_request::Quit>;

enum class ModalKind : std::uint8_t { Settings = 0, About, Shortcuts, Tempo, ConfirmLeave, None };

struct LaneFlash {
  std::optional<score_core::DrumKitPiece> piece;  // none: no lane flashes
  double until_s = 0.0;  // toolkit time at which the flash ends
};

// The score view's cached layout and what it was laid out for.
struct LayoutCache {
  std::shared_ptr<const tolvane_engine::ScoreLayout> layout;
  std::optional<QuantizeGrid> grid_index;  // none: nothing cached
  std::int64_t revision = 0;  // -1: the placeholder score
  std::int32_t width_key = 0;
  std::uint32_t zoom = 0;
};

// The views' own state between frames (scroll positions, drags, hovers, sizes). The application
// core never looks inside; it only moves it with the rest of the UiState.
class ViewStateSlot {
 public:
  // The views' record of type T, created on first use.
  template <class T>
  T& get() {
    if (!holder_ || holder_->type != &type_id<T>) holder_ = std::make_unique<Typed<T>>();
    return static_cast<Typed<T>&>(*holder_).value;
  }
  bool empty() const { return holder_ == nullptr; }

 private:
  template <class T>
  static inline const char type_id = 0;
  struct Holder {
    explicit Holder(const void* t) : type(t) {}
    virtual ~Holder() = default;
    const void* type;
  };
  template <class T>
  struct Typed final : Holder {
    Typed() : Holder(&type_id<T>) {}
    T value{};
  };
  std::unique_ptr<Holder> holder_;
};

struct UiState {
  std::vector<Toast> toasts;  // oldest first
  std::optional<OpenRequest> parked_request;
  ModalKind modal = ModalKind::None;
  bool startup_shown = true;
  std::set<std::string> selection;
  std::uint16_t score_zoom = 1000;  // per mille, 550..2400
  float tempo_bpm = 120.0f;
  std::uint8_t tempo_numerator = 4;
  std::uint8_t tempo_denominator = 4;
  float tempo_bar_one_ms = 0.0f;  // whole ms, as the score reads them when the dialog opened
  score_core::DrumKitPiece insert_piece = score_core::DrumKitPiece::Snare;
  score_core::DrumArticulation insert_articulation = score_core::DrumArticulation::Normal;
  std::uint8_t insert_velocity = 104;
  LaneFlash lane_flash;
  // The number of the newest press-to-release gesture; a view takes the next one at a press.
  std::uint64_t last_gesture = 0;
  LayoutCache layout_cache;
  std::optional<std::uint64_t> score_follow_system;  // the system following last scrolled to
  float score_split = 0.56f;
  float dock_width = 356.0f;
  float waveform_height = 70.0f;  // the waveform pane above the editor, at most 172
  float grid_zoom = 1.0f;
  ViewStateSlot views;
};

}  // namespace tolvane_app_core
