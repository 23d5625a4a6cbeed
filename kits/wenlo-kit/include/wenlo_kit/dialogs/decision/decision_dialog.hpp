#pragma once
// The question about unsaved work: save, discard or keep editing. The caller describes it every
// frame and shows it; the outcome of a frame is what the user chose in it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wenlo_kit/i18n/dialog_texts.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace wenlo_kit {

struct DecisionKind {
  enum class Tag : std::uint8_t { Closing = 0, Opening = 1, NewDocument = 2, Switching = 3, Custom = 4 };
  Tag tag = Tag::Opening;
  std::string_view name;  // the product (closing) or the target (switching)
  std::string_view title;  // custom only
  std::string_view body;   // custom only

  static DecisionKind closing(std::string_view product) { return {Tag::Closing, product, {}, {}}; }
  static DecisionKind opening() { return {Tag::Opening, {}, {}, {}}; }
  static DecisionKind new_document() { return {Tag::NewDocument, {}, {}, {}}; }
  static DecisionKind switching(std::string_view target) { return {Tag::Switching, target, {}, {}}; }
  static DecisionKind custom(std::string_view title, std::string_view body) { return {Tag::Custom, {}, title, body}; }
};

enum class DecisionOutcome : std::uint8_t { None = 0, Save = 1, Discard = 2, KeepEditing = 3 };

struct DecisionTexts {
  std::string title;
  std::string_view body;
  std::string_view primary;
  std::string_view destructive;
  std::string_view cancel;
};

struct DecisionDialog {
  DecisionKind kind;
  WidgetId id;
  std::optional<std::string_view> detail;  // the document's name or path
  std::optional<std::string_view> note;
  std::optional<std::string_view> primary_label;
  std::optional<std::string_view> destructive_label;
  std::optional<std::string_view> cancel_label;
  bool can_save = false;  // three buttons instead of two
  bool save_as = false;
  bool busy = false;      // a save runs: buttons disabled, no way to close

  // Each sets its field only for a text that is not empty.
  DecisionDialog with_destructive_label(std::string_view text) const;
  DecisionDialog with_cancel_label(std::string_view text) const;
  DecisionDialog with_detail(std::string_view text) const;

  static DecisionTexts texts(const DialogTexts& t, const DecisionKind& kind, bool can_save, bool save_as,
                             std::optional<std::string_view> primary, std::optional<std::string_view> destructive,
                             std::optional<std::string_view> cancel);
  DecisionOutcome show(Context& ctx) const;
};

}  // namespace wenlo_kit
