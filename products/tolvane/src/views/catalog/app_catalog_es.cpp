#include "app_catalog_tables.hpp"

namespace tolvane_views::app_tables {

// Spanish.
extern const std::array<CatalogEntry, kAppKeyCount> kSpanish{{
    {"kit.kick", "Bombo"},
    {"kit.snare", "Caja"},
    {"kit.closed_hat", "Hi-hat cerrado"},
    {"kit.open_hat", "Hi-hat abierto"},
    {"kit.pedal_hat", "Hi-hat de pedal"},
    {"kit.ride", "Ride"},
    {"kit.crash", "Crash"},
    {"kit.low_tom", "Tom de piso"},
    {"kit.mid_tom", "Tom medio"},
    {"kit.high_tom", "Tom agudo"},
    {"grid.velocity", "VELOCIDAD"},
    {"wave.hint", "Clic para ir · Mayús+arrastrar para fijar el bucle A/B"},
}};

}  // namespace tolvane_views::app_tables
