#include "app_catalog_tables.hpp"

namespace tolvane_views::app_tables {

// German.
extern const std::array<CatalogEntry, kAppKeyCount> kGerman{{
    {"kit.kick", "Bassdrum"},
    {"kit.snare", "Snare"},
    {"kit.closed_hat", "Hi-Hat geschlossen"},
    {"kit.open_hat", "Hi-Hat offen"},
    {"kit.pedal_hat", "Hi-Hat Pedal"},
    {"kit.ride", "Ride"},
    {"kit.crash", "Crash"},
    {"kit.low_tom", "Standtom"},
    {"kit.mid_tom", "Mitteltom"},
    {"kit.high_tom", "Hochtom"},
    {"grid.velocity", "ANSCHLAG"},
    {"wave.hint", "Klicken zum Springen · Umschalt+Ziehen setzt die A/B-Schleife"},
}};

}  // namespace tolvane_views::app_tables
