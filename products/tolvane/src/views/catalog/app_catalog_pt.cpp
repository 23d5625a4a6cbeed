#include "app_catalog_tables.hpp"

namespace tolvane_views::app_tables {

// Portuguese (Brazilian usage).
extern const std::array<CatalogEntry, kAppKeyCount> kPortuguese{{
    {"kit.kick", "Bumbo"},
    {"kit.snare", "Caixa"},
    {"kit.closed_hat", "Chimbal fechado"},
    {"kit.open_hat", "Chimbal aberto"},
    {"kit.pedal_hat", "Chimbal no pedal"},
    {"kit.ride", "Condução"},
    {"kit.crash", "Ataque"},
    {"kit.low_tom", "Surdo"},
    {"kit.mid_tom", "Tom médio"},
    {"kit.high_tom", "Tom agudo"},
    {"grid.velocity", "INTENSIDADE"},
    {"wave.hint", "Clique para posicionar · Shift+arrastar define o loop A/B"},
}};

}  // namespace tolvane_views::app_tables
