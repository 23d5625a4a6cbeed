#include "app_catalog_tables.hpp"

namespace tolvane_views::app_tables {

// Traditional Chinese (Taiwan usage).
extern const std::array<CatalogEntry, kAppKeyCount> kTraditionalChinese{{
    {"kit.kick", "大鼓"},
    {"kit.snare", "小鼓"},
    {"kit.closed_hat", "閉合鈸"},
    {"kit.open_hat", "開放鈸"},
    {"kit.pedal_hat", "踩鈸"},
    {"kit.ride", "疊音鈸"},
    {"kit.crash", "碎音鈸"},
    {"kit.low_tom", "落地鼓"},
    {"kit.mid_tom", "中通鼓"},
    {"kit.high_tom", "高通鼓"},
    {"grid.velocity", "力度"},
    {"wave.hint", "點擊定位 · Shift+拖曳設定 A/B 循環"},
}};

}  // namespace tolvane_views::app_tables
