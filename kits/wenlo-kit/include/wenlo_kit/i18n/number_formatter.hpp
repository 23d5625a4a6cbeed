#pragma once
// The number field's formatter: full precision while its editor has focus, the caller's text
// otherwise, both with the language's decimal separator.
#include <functional>
#include <optional>
#include <string>

#include "wenlo_kit/i18n/translation_catalog.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace wenlo_kit {

struct NumberRange {
  double min = 0;
  double max = 1;
};

using NumberFormatter = std::function<std::string(double value, NumberRange range)>;

class LocalizingFormatter {
public:
  LocalizingFormatter(const Context* ctx, NumberFormatter caller, std::optional<WidgetId> editor,
                      CatalogLanguage language)
      : ctx_(ctx), caller_(std::move(caller)), editor_(editor), language_(language) {}

  // The field edits an f32, so the focused text is the shortest that reads back as that f32.
  std::string operator()(double value, NumberRange range) const;

private:
  const Context* ctx_;
  NumberFormatter caller_;
  std::optional<WidgetId> editor_;
  CatalogLanguage language_;
};

}  // namespace wenlo_kit
