#include "app_catalog_tables.hpp"

namespace tolvane_views::app_tables {

// Japanese.
extern const std::array<CatalogEntry, kAppKeyCount> kJapanese{{
    {"kit.kick", "キック"},
    {"kit.snare", "スネア"},
    {"kit.closed_hat", "クローズドハイハット"},
    {"kit.open_hat", "オープンハイハット"},
    {"kit.pedal_hat", "ペダルハイハット"},
    {"kit.ride", "ライド"},
    {"kit.crash", "クラッシュ"},
    {"kit.low_tom", "フロアタム"},
    {"kit.mid_tom", "ミッドタム"},
    {"kit.high_tom", "ハイタム"},
    {"grid.velocity", "ベロシティ"},
    {"wave.hint", "クリックで移動 · Shift+ドラッグで A/B ループを設定"},
}};

}  // namespace tolvane_views::app_tables
