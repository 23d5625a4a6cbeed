// The kit's per-frame look costs: a steady theme::apply_key (the application calls it every
// frame) and one catalog lookup. Prints nanoseconds per call.
#include <cstdio>
#include <string_view>

#include "bench_common/timing.hpp"
#include "wenlo_kit/i18n/kit_catalog.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace {

using namespace wenlo_kit;

constexpr int kCalls = 1'000'000;

// Keeps the compiler from dropping the work.
volatile std::size_t sink = 0;

}  // namespace

int main() {
  Context ctx;
  const ThemeKey key = make_theme_key(KitAccent::Orange, ThemePreference::Dark, false, true);
  theme::apply_key(key, ctx);
  const StyleRef installed = ctx.style();
  const double apply = bench_common::best_seconds(5, [&] {
    for (int i = 0; i < kCalls; ++i) sink = sink + theme::apply_key(key, ctx).accent.r;
    return ctx.style().get() == installed.get();
  });

  // Keys from the start, the middle and the end of the table, in a language with an overlay.
  constexpr std::string_view keys[] = {"window.close", "transport.play", "roll.strip", "file.all"};
  const TranslationCatalog catalog = kit_catalog(CatalogLanguage::Russian);
  const double lookup = bench_common::best_seconds(5, [&] {
    for (int i = 0; i < kCalls; ++i) sink = sink + translate(catalog, keys[i & 3]).size();
    return true;
  });
  const TranslationCatalog english = kit_catalog(CatalogLanguage::English);
  const double missing = bench_common::best_seconds(5, [&] {
    for (int i = 0; i < kCalls; ++i) sink = sink + translate(english, "no.such.key").size();
    return true;
  });
  if (apply < 0) {
    std::printf("apply_key installed a new style on a steady theme\n");
    return 1;
  }
  std::printf("apply_key steady: %.1f ns per call (target < 1000)\n", apply * 1e9 / kCalls);
  std::printf("translate: %.1f ns per call (target < 500)\n", lookup * 1e9 / kCalls);
  std::printf("translate, key in no table: %.1f ns per call\n", missing * 1e9 / kCalls);
  return 0;
}
