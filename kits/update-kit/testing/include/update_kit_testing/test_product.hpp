#pragma once
// The product the updater's tests hand in: Tolvane's names, and hosts that only the loopback
// server answers for.
#include "update_kit_release/product_info.hpp"

namespace update_kit_release::testing {

inline const ProductInfo& test_product() {
  static const ProductInfo product{
      .product_id = "tolvane",
      .maker_folder = "ostrel-software",
      .update_host = "updates.ostrel-software.invalid",
      .download_host = "downloads.ostrel-software.invalid",
      .handoff_name = "tolvane-update",
      .id_prefix = "tolvane.update",
  };
  return product;
}

}  // namespace update_kit_release::testing
