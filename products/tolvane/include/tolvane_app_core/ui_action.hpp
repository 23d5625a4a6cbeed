/*
 * Defines the closed set of intents as small structs held in one std::variant, so dispatch can
 * tell kinds apart by type or by tag. Views append actions with push_ui_action to the ActionList
 * that UiFrame passes to draw_pass, and UiFrame::finish hands back those of the frame's passes
 * together. Payloads hold their strings and id lists by value, because they are read after the
 * drawing that made them has ended. A new kind needs both a struct and an entry in the variant at
 * the place its tag implies; the static_asserts below the list stop the build when the two
 * disagree.
 */
#pragma once
// What the views record while they draw: one user intent per UiAction, carried out after the
// frame in recording order. Each kind has a fixed tag number and a name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "score_core/drum_kinds.hpp"
#include "tolvane_app_core/app_settings.hpp"
#include "tolvane_app_core/quantize_grid.hpp"

namespace tolvane_app_core {

using HitIds = std::vector<std::string>;

// Holds a time and a piece for one hit, so a single MoveHits can give every hit its own values.
// NudgeHits and ShiftHitsAcrossPieces instead carry one signed step for all their ids.
struct HitMove {
  std::string id;
  std::uint64_t time_ms = 0;
  score_core::DrumKitPiece piece = score_core::DrumKitPiece::Kick;
  // MoveHits compares its vector element by element, so its own defaulted equality would be
  // deleted without this one.
  bool operator==(const HitMove&) const = default;
};

namespace ui_action {
using Piece = score_core::DrumKitPiece;
using Articulation = score_core::DrumArticulation;

// Adds only static members and a function, so each struct stays an aggregate that can be
// brace-initialised with its payload alone. Name must be the enclosing struct: a defaulted
// comparison has to take its own class, so a line copied with the old name does not compile.
// Equality covers the payload only; two actions of a kind without payload are always equal. The
// macro leaves off the final semicolon, which each use supplies.
#define TOLVANE_ACTION(Name, Tag) static constexpr std::uint8_t kTag = Tag; static constexpr std::string_view kName = #Name; \
  bool operator==(const Name&) const = default

struct NewBlank { TOLVANE_ACTION(NewBlank, 0); };
struct OpenDemo { TOLVANE_ACTION(OpenDemo, 1); };
struct OpenAudio { bool drum_stem = false; TOLVANE_ACTION(OpenAudio, 2); };
struct ImportMidi { TOLVANE_ACTION(ImportMidi, 3); };
struct OpenProject { TOLVANE_ACTION(OpenProject, 4); };
// The path is a plain string here, while open_request::OpenPath keeps a filesystem path, so
// parking this request involves a conversion.
struct OpenPath { std::string path; TOLVANE_ACTION(OpenPath, 5); };
struct Save { TOLVANE_ACTION(Save, 6); };
struct SaveAs { TOLVANE_ACTION(SaveAs, 7); };
struct ExportPdf { TOLVANE_ACTION(ExportPdf, 8); };
struct ExportMidi { TOLVANE_ACTION(ExportMidi, 9); };
struct Quit { TOLVANE_ACTION(Quit, 10); };
// Carries no request of its own: what waits is in UiState::parked_request.
struct RunParkedRequest { TOLVANE_ACTION(RunParkedRequest, 11); };
struct DropParkedRequest { TOLVANE_ACTION(DropParkedRequest, 12); };
struct TogglePlayback { TOLVANE_ACTION(TogglePlayback, 13); };
struct Stop { TOLVANE_ACTION(Stop, 14); };
struct Seek { std::uint64_t position_ms = 0; TOLVANE_ACTION(Seek, 15); };
struct ToggleLoop { TOLVANE_ACTION(ToggleLoop, 16); };
// Nothing in the struct orders or limits the two ends, and both default to 0; fit_loop_to_length
// is the helper that does such checks on a LoopRegion.
struct SetLoop { std::uint64_t start_ms = 0; std::uint64_t end_ms = 0; TOLVANE_ACTION(SetLoop, 17); };
struct SetLoopStart { TOLVANE_ACTION(SetLoopStart, 18); };
struct SetLoopEnd { TOLVANE_ACTION(SetLoopEnd, 19); };
struct ClearLoop { TOLVANE_ACTION(ClearLoop, 20); };
struct SetSpeed { double speed = 1.0; TOLVANE_ACTION(SetSpeed, 21); };
struct ApplyMixPreset { std::uint8_t preset = 0; TOLVANE_ACTION(ApplyMixPreset, 22); };
struct ToggleMetronome { TOLVANE_ACTION(ToggleMetronome, 23); };
struct SetMetronomeVolume { float volume = 0.0f; TOLVANE_ACTION(SetMetronomeVolume, 24); };
struct Audition { std::uint8_t velocity = 0; Piece piece = Piece::Kick; Articulation articulation = Articulation::Normal; TOLVANE_ACTION(Audition, 25); };
struct SetMasterVolume { float volume = 0.0f; TOLVANE_ACTION(SetMasterVolume, 26); };
struct SetStemVolume { float volume = 0.0f; std::string stem_id; TOLVANE_ACTION(SetStemVolume, 27); };
struct ToggleStemMute { std::string stem_id; TOLVANE_ACTION(ToggleStemMute, 28); };
struct ToggleStemSolo { std::string stem_id; TOLVANE_ACTION(ToggleStemSolo, 29); };
struct SetSynthVolume { float volume = 0.0f; TOLVANE_ACTION(SetSynthVolume, 30); };
struct ToggleSynthMute { TOLVANE_ACTION(ToggleSynthMute, 31); };
struct ToggleSynthSolo { TOLVANE_ACTION(ToggleSynthSolo, 32); };
struct SetAutoSeparate { bool on = false; TOLVANE_ACTION(SetAutoSeparate, 33); };
struct SetSensitivity { float value = 0.0f; TOLVANE_ACTION(SetSensitivity, 34); };
// The enum's byte can hold values outside the grid table, so is_valid is the test to make before
// indexing with it.
struct SetGrid { QuantizeGrid grid = QuantizeGrid::Quarter; TOLVANE_ACTION(SetGrid, 35); };
struct SetQuantizeStrength { float value = 0.0f; TOLVANE_ACTION(SetQuantizeStrength, 36); };
struct Transcribe { TOLVANE_ACTION(Transcribe, 37); };
struct CancelJob { TOLVANE_ACTION(CancelJob, 38); };
struct QuantizeScore { TOLVANE_ACTION(QuantizeScore, 39); };
// Positional initialisation follows this member order, with velocity first and time last:
// AddHit{104, Piece::Snare, Articulation::Normal, 500} is a snare hit at 500 ms.
struct AddHit { std::uint8_t velocity = 0; Piece piece = Piece::Kick; Articulation articulation = Articulation::Normal; std::uint64_t time_ms = 0; TOLVANE_ACTION(AddHit, 40); };
// HitIds keeps order and duplicates, unlike the set in UiState::selection, so lists with the same
// ids in another order compare unequal.
struct DeleteHits { HitIds ids; TOLVANE_ACTION(DeleteHits, 41); };
struct MoveHits { std::vector<HitMove> moves; TOLVANE_ACTION(MoveHits, 42); };
struct SetHitPiece { Piece piece = Piece::Kick; HitIds ids; TOLVANE_ACTION(SetHitPiece, 43); };
struct SetHitArticulation { Articulation articulation = Articulation::Normal; HitIds ids; TOLVANE_ACTION(SetHitArticulation, 44); };
// `gesture` numbers the press-to-release drag that records it every frame (0: a single edit).
struct SetHitVelocity { std::uint8_t velocity = 0; HitIds ids; std::uint64_t gesture = 0; TOLVANE_ACTION(SetHitVelocity, 45); };
// Signed, unlike the unsigned hit times, so one kind serves both directions; a sum with a time
// near 0 can fall below it.
struct NudgeHits { std::int64_t delta_ms = 0; HitIds ids; TOLVANE_ACTION(NudgeHits, 46); };
struct ShiftHitsAcrossPieces { std::int32_t steps = 0; HitIds ids; TOLVANE_ACTION(ShiftHitsAcrossPieces, 47); };
struct ClearBar { std::uint64_t measure = 0; TOLVANE_ACTION(ClearBar, 48); };
struct DuplicateHits { HitIds ids; TOLVANE_ACTION(DuplicateHits, 49); };
struct CopyHits { HitIds ids; TOLVANE_ACTION(CopyHits, 50); };
struct PasteHits { TOLVANE_ACTION(PasteHits, 51); };
// `bar_one_ms`: where bar 1 begins, as the score reads it before the change; none keeps it.
struct SetTempoAndMeter { float bpm = 0.0f; std::uint8_t numerator = 4; std::uint8_t denominator = 4; std::optional<std::uint64_t> bar_one_ms = std::nullopt; TOLVANE_ACTION(SetTempoAndMeter, 52); };
struct Undo { TOLVANE_ACTION(Undo, 53); };
struct Redo { TOLVANE_ACTION(Redo, 54); };
struct SelectAll { TOLVANE_ACTION(SelectAll, 55); };
struct SetThemePreference { ThemePreference theme = ThemePreference::System; TOLVANE_ACTION(SetThemePreference, 56); };
struct SetAccent { SettingsAccent accent = SettingsAccent::Orange; TOLVANE_ACTION(SetAccent, 57); };
struct SetLanguage { std::uint8_t language = 0; TOLVANE_ACTION(SetLanguage, 58); };
struct SetPaperStyle { PaperStyle style = PaperStyle::MatchTheme; TOLVANE_ACTION(SetPaperStyle, 59); };
struct ToggleAutoScroll { TOLVANE_ACTION(ToggleAutoScroll, 60); };
struct OpenSettings { TOLVANE_ACTION(OpenSettings, 61); };
struct OpenAbout { TOLVANE_ACTION(OpenAbout, 62); };
// The tag steps from 62 to 64 here, so from this kind on it is one more than the place in the
// variant.
struct OpenTempoModal { TOLVANE_ACTION(OpenTempoModal, 64); };
struct DismissError { TOLVANE_ACTION(DismissError, 65); };
// Names the toast by its id rather than its place, since places shift when older toasts are
// dropped.
struct DismissToast { std::uint64_t toast_id = 0; TOLVANE_ACTION(DismissToast, 66); };
struct DismissNotice { TOLVANE_ACTION(DismissNotice, 67); };

#undef TOLVANE_ACTION
}  // namespace ui_action

using UiAction = std::variant<
    ui_action::NewBlank, ui_action::OpenDemo, ui_action::OpenAudio, ui_action::ImportMidi, ui_action::OpenProject,
    ui_action::OpenPath, ui_action::Save, ui_action::SaveAs, ui_action::ExportPdf, ui_action::ExportMidi,
    ui_action::Quit, ui_action::RunParkedRequest, ui_action::DropParkedRequest, ui_action::TogglePlayback,
    ui_action::Stop, ui_action::Seek, ui_action::ToggleLoop, ui_action::SetLoop, ui_action::SetLoopStart,
    ui_action::SetLoopEnd, ui_action::ClearLoop, ui_action::SetSpeed, ui_action::ApplyMixPreset,
    ui_action::ToggleMetronome, ui_action::SetMetronomeVolume, ui_action::Audition, ui_action::SetMasterVolume,
    ui_action::SetStemVolume, ui_action::ToggleStemMute, ui_action::ToggleStemSolo, ui_action::SetSynthVolume,
    ui_action::ToggleSynthMute, ui_action::ToggleSynthSolo, ui_action::SetAutoSeparate, ui_action::SetSensitivity,
    ui_action::SetGrid, ui_action::SetQuantizeStrength, ui_action::Transcribe, ui_action::CancelJob,
    ui_action::QuantizeScore, ui_action::AddHit, ui_action::DeleteHits, ui_action::MoveHits, ui_action::SetHitPiece,
    ui_action::SetHitArticulation, ui_action::SetHitVelocity, ui_action::NudgeHits, ui_action::ShiftHitsAcrossPieces,
    ui_action::ClearBar, ui_action::DuplicateHits, ui_action::CopyHits, ui_action::PasteHits,
    ui_action::SetTempoAndMeter, ui_action::Undo, ui_action::Redo, ui_action::SelectAll,
    ui_action::SetThemePreference, ui_action::SetAccent, ui_action::SetLanguage, ui_action::SetPaperStyle,
    ui_action::ToggleAutoScroll, ui_action::OpenSettings, ui_action::OpenAbout, ui_action::OpenTempoModal,
    ui_action::DismissError, ui_action::DismissToast, ui_action::DismissNotice>;

namespace ui_action_detail {
// The tag the numbering leaves out: no action may take it, and the tags after it are one above
// their place in the list.
inline constexpr std::uint8_t kUnusedTag = 63;

// Index 62 gives 62, index 63 gives 64 and index 66 gives 67, so 63 never comes out. The cast
// loses nothing while the variant stays under the size limit asserted below.
constexpr std::uint8_t tag_at(std::size_t index) {
  return static_cast<std::uint8_t>(index < kUnusedTag ? index : index + 1);
}
// A function per action, so that a failed check names the offending Action and Index in the
// compiler's message.
template <class Action, std::size_t Index>
constexpr bool tag_in_place() {
  // An action that took tag 63 fails at every index, because tag_at never returns it.
  static_assert(Action::kTag == tag_at(Index), "this UiAction's tag is not its place in the list");
  // A mismatch stops the build above, so the value exists only to feed the fold.
  return true;
}
// The pointer serves only to deduce the list of actions; it is null and never read, so no UiAction
// has to be built. Both packs expand together and must be equally long, which is why the index
// sequence is made from the variant's size.
template <class... Actions, std::size_t... I>
constexpr bool tags_in_place(const std::variant<Actions...>*, std::index_sequence<I...>) {
  return (tag_in_place<Actions, I>() && ...);
}
}  // namespace ui_action_detail

// Tags are the list's order from 0, skipping 63: each is unique and none is left out by mistake.
static_assert(ui_action_detail::tags_in_place(static_cast<const UiAction*>(nullptr),
                                              std::make_index_sequence<std::variant_size_v<UiAction>>{}));
// At the largest size allowed, 254 kinds, the last index is 253 and its tag 254, so the extra step
// over 63 still fits the byte.
static_assert(std::variant_size_v<UiAction> < 255, "a tag is one byte");

using ActionList = std::vector<UiAction>;

// Not interchangeable with the variant's index(): OpenTempoModal has index 63 but tag 64.
std::uint8_t action_tag(const UiAction& action);
// The kName texts are string literals, so a view of one stays valid after the action is gone.
std::string_view action_name(const UiAction& action);
// The payload-free default of the kind with that name ("Save", "AddHit", ...), or none.
std::optional<UiAction> action_from_name(std::string_view name);
// Appends to the list the current pass collects; recording order is dispatch order.
void push_ui_action(ActionList& actions, UiAction action);

}  // namespace tolvane_app_core
