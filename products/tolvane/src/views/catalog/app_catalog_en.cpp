#include "app_catalog_tables.hpp"

namespace tolvane_views::app_tables {

// English.
extern const std::array<CatalogEntry, kAppKeyCount> kEnglish{{
    {"kit.kick", "Kick"},
    {"kit.snare", "Snare"},
    {"kit.closed_hat", "Closed Hi-Hat"},
    {"kit.open_hat", "Open Hi-Hat"},
    {"kit.pedal_hat", "Pedal Hi-Hat"},
    {"kit.ride", "Ride"},
    {"kit.crash", "Crash"},
    {"kit.low_tom", "Floor Tom"},
    {"kit.mid_tom", "Mid Tom"},
    {"kit.high_tom", "High Tom"},
    {"grid.velocity", "VELOCITY"},
    {"wave.hint", "Click to seek · Shift+Drag to set A/B loop"},
}};

}  // namespace tolvane_views::app_tables
