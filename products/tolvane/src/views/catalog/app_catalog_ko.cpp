#include "app_catalog_tables.hpp"

namespace tolvane_views::app_tables {

// Korean.
extern const std::array<CatalogEntry, kAppKeyCount> kKorean{{
    {"kit.kick", "킥"},
    {"kit.snare", "스네어"},
    {"kit.closed_hat", "클로즈드 하이햇"},
    {"kit.open_hat", "오픈 하이햇"},
    {"kit.pedal_hat", "페달 하이햇"},
    {"kit.ride", "라이드"},
    {"kit.crash", "크래시"},
    {"kit.low_tom", "플로어 탐"},
    {"kit.mid_tom", "미드 탐"},
    {"kit.high_tom", "하이 탐"},
    {"grid.velocity", "벨로시티"},
    {"wave.hint", "클릭하여 이동 · Shift+드래그로 A/B 루프 설정"},
}};

}  // namespace tolvane_views::app_tables
