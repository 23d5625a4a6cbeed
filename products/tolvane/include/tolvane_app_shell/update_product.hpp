#pragma once
// Tolvane as the updater sees it: its id, its maker's folder and hosts, and the names its
// hand-off and window records go by.
#include "update_kit_release/product_info.hpp"

namespace tolvane_app_shell {

// The hosts are this build's (TOLVANE_UPDATE_HOST, TOLVANE_DOWNLOAD_HOST).
const update_kit_release::ProductInfo& update_product();

}  // namespace tolvane_app_shell
