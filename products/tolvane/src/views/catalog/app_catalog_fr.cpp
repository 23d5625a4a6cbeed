#include "app_catalog_tables.hpp"

namespace tolvane_views::app_tables {

// French.
extern const std::array<CatalogEntry, kAppKeyCount> kFrench{{
    {"kit.kick", "Grosse caisse"},
    {"kit.snare", "Caisse claire"},
    {"kit.closed_hat", "Charleston fermée"},
    {"kit.open_hat", "Charleston ouverte"},
    {"kit.pedal_hat", "Charleston au pied"},
    {"kit.ride", "Ride"},
    {"kit.crash", "Crash"},
    {"kit.low_tom", "Tom basse"},
    {"kit.mid_tom", "Tom médium"},
    {"kit.high_tom", "Tom aigu"},
    {"grid.velocity", "VÉLOCITÉ"},
    {"wave.hint", "Cliquer pour se placer · Maj+glisser pour définir la boucle A/B"},
}};

}  // namespace tolvane_views::app_tables
