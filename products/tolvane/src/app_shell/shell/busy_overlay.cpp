/*
 * Builds the texts of the progress window and shows it. busy_overlay_texts() picks a language
 * table and works out title, detail, status and stage list from the state of the job, without
 * touching the UI. busy_overlay_show() copies these into the kit's dialog and, when the dialog
 * reports a cancel, pushes a CancelJob action.
 */
#include "tolvane_app_shell/busy_overlay.hpp"

#include <array>

#include "tolvane_app_shell/shell_texts.hpp"

namespace tolvane_app_shell {
namespace {

using namespace wenlo_kit;
using tolvane_app_core::BusyOverlay;

// Puts a and then b into the first {} still left: "Window {} / {}" with 3 and 12 gives "Window 3 /
// 12". A number without a placeholder is dropped.
std::string fill2(std::string_view pattern, std::uint32_t a, std::uint32_t b) {
  std::string s(pattern);
  for (std::uint32_t v : {a, b}) {
    const auto at = s.find("{}");
    if (at != std::string::npos) s.replace(at, 2, std::to_string(v));
  }
  return s;
}

struct Words {
  // three names the stages of a job without separation, five those of a job with it.
  std::array<std::string_view, 3> three;
  std::array<std::string_view, 5> five;
  std::array<std::string_view, 5> status;  // kinds 0..4; kind 2 without window numbers
  std::string_view status_windows;
  std::string_view title, detail, window_note;
};

const Words kEnglish{
    {"Decode audio & waveform", "Detect drum hits & tempo", "Engrave drum score & grid"},
    {"Decode audio & waveform", "Load local HTDemucs drum model", "Separate drums & drumless backing",
     "Detect drum hits & tempo", "Engrave drum score & synth kit"},
    {"Decoding audio file & building waveform\xE2\x80\xA6", "Loading local HTDemucs drum separation model\xE2\x80\xA6",
     "Separating original drums & backing track\xE2\x80\xA6", "Detecting kick, snare, hats, toms & tempo\xE2\x80\xA6",
     "Engraving five-line score & switching to synth drums\xE2\x80\xA6"},
    "Separating drums & backing locally (window {} of {})\xE2\x80\xA6",
    "Local AI Drum Transcription", "Processing audio file", "Window {} / {}"};

const Words kChinese{
    {"解码音频并生成波形", "多频段识别鼓点与速度", "生成五线谱与节奏网格"},
    {"解码音频并生成波形", "加载本地 HTDemucs 鼓轨模型", "分离原曲鼓轨与无鼓伴奏", "多频段识别鼓点与速度", "生成五线谱并切换为合成鼓"},
    {"正在解码音频并生成实时波形…", "正在加载本地 HTDemucs 鼓轨分离模型…", "正在本地分离原曲鼓轨与伴奏…",
     "正在识别底鼓、军鼓、踩镲、通鼓与速度…", "正在生成五线谱并切换为合成鼓…"},
    "正在本地逐段分离原曲鼓轨与伴奏（第 {} / {} 段）…",
    "本地 AI 鼓轨分离与转谱", "正在处理音频文件", "分段 {} / {}"};

}  // namespace

BusyTexts busy_overlay_texts(const BusyOverlay& busy, const tolvane_app_core::ViewModel& model) {
  const Words& w = is_chinese(model.language) ? kChinese : kEnglish;
  BusyTexts t;
  t.title = std::string(w.title);
  // An empty detail counts as none: next in line is the project's source name, then the fixed
  // text.
  if (busy.detail && !busy.detail->empty()) {
    t.detail = *busy.detail;
  } else if (model.project != nullptr && model.project->source_name) {
    t.detail = *model.project->source_name;
  } else {
    t.detail = std::string(w.detail);
  }
  const auto& stage = busy.stage;
  // Window numbers appear only when the window count is above 0; until then the separation stage
  // shows its plain status text.
  if (stage.kind == tolvane_app_core::kStageSeparate && stage.windows > 0) {
    t.status = fill2(w.status_windows, stage.window, stage.windows);
    t.window_note = fill2(w.window_note, stage.window, stage.windows);
  } else if (stage.kind < w.status.size()) {
    t.status = std::string(w.status[stage.kind]);
  } else {
    // A kind beyond the table would read past its end, so the job's own label is shown.
    t.status = busy.label;
  }
  const std::uint32_t current = tolvane_app_core::BusyStage::current_index(stage, busy.separates);
  // A generic lambda, since the two lists are arrays of different size and therefore of different
  // type.
  const auto add = [&](auto& names) {
    for (std::uint32_t i = 0; i < names.size(); ++i) {
      // With current at 2, stages 0 and 1 are done, 2 is active and the later ones are pending.
      t.stages.emplace_back(std::string(names[i]), i < current ? StageState::Done : i == current ? StageState::Active : StageState::Pending);
    }
  };
  if (busy.separates) {
    add(w.five);
  } else {
    add(w.three);
  }
  return t;
}

void busy_overlay_show(Ui& ui, const BusyOverlay& busy, const tolvane_app_core::ViewModel& model,
                       tolvane_app_core::ActionList& actions) {
  const BusyTexts texts = busy_overlay_texts(busy, model);
  const Texts tr(model.language);
  std::vector<ProgressStage> stages;
  stages.reserve(texts.stages.size());
  for (const auto& [name, state] : texts.stages) stages.push_back({name, state});
  ProgressDialog d;
  d.progress = busy.fraction;
  d.id = WidgetId::from_string("tv-busy-modal");
  d.title = texts.title;
  d.status = texts.status;
  d.stages = stages;
  d.detail = texts.detail;
  if (texts.window_note) d.note = *texts.window_note;
  d.cancel_label = tr("dock.cancel");
  d.elapsed = busy.elapsed_s;
  d.width = 480.0f;
  d.cancellable = busy.cancellable;
  d.cancelling = false;
  d.icon = icon::kSparkle;
  if (d.show(ui.ctx())) tolvane_app_core::push_ui_action(actions, tolvane_app_core::ui_action::CancelJob{});
}

}  // namespace tolvane_app_shell
