#include "app_catalog_tables.hpp"

namespace tolvane_views::app_tables {

// Simplified Chinese.
extern const std::array<CatalogEntry, kAppKeyCount> kSimplifiedChinese{{
    {"kit.kick", "底鼓"},
    {"kit.snare", "军鼓"},
    {"kit.closed_hat", "闭镲"},
    {"kit.open_hat", "开镲"},
    {"kit.pedal_hat", "踩镲"},
    {"kit.ride", "叮叮镲"},
    {"kit.crash", "吊镲"},
    {"kit.low_tom", "落地嗵鼓"},
    {"kit.mid_tom", "中嗵鼓"},
    {"kit.high_tom", "高嗵鼓"},
    {"grid.velocity", "力度"},
    {"wave.hint", "点击定位 · Shift+拖动设置 A/B 循环"},
}};

}  // namespace tolvane_views::app_tables
