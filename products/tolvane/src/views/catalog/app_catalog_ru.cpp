#include "app_catalog_tables.hpp"

namespace tolvane_views::app_tables {

// Russian.
extern const std::array<CatalogEntry, kAppKeyCount> kRussian{{
    {"kit.kick", "Бочка"},
    {"kit.snare", "Малый барабан"},
    {"kit.closed_hat", "Закрытый хай-хэт"},
    {"kit.open_hat", "Открытый хай-хэт"},
    {"kit.pedal_hat", "Хай-хэт педалью"},
    {"kit.ride", "Райд"},
    {"kit.crash", "Крэш"},
    {"kit.low_tom", "Напольный том"},
    {"kit.mid_tom", "Средний том"},
    {"kit.high_tom", "Высокий том"},
    {"grid.velocity", "СИЛА УДАРА"},
    {"wave.hint", "Щелчок — переход · Shift+перетаскивание — петля A/B"},
}};

}  // namespace tolvane_views::app_tables
