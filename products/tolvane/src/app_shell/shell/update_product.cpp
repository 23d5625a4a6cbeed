/*
 * Describes this product to the update code; the two hosts are fixed at build time by macros, and
 * a build without them stops at the #error lines.
 */
#include "tolvane_app_shell/update_product.hpp"

#include <string>

#include "base_core/version.hpp"

#ifndef TOLVANE_UPDATE_HOST
#error "TOLVANE_UPDATE_HOST names the update service host"
#endif
#ifndef TOLVANE_DOWNLOAD_HOST
#error "TOLVANE_DOWNLOAD_HOST names the download host"
#endif

namespace tolvane_app_shell {

const update_kit_release::ProductInfo& update_product() {
  // Built on the first call; the returned reference stays valid until the program exits.
  static const update_kit_release::ProductInfo product{
      .product_id = std::string(base_core::kProductId),
      .maker_folder = "ostrel-software",
      .update_host = TOLVANE_UPDATE_HOST,
      .download_host = TOLVANE_DOWNLOAD_HOST,
      .handoff_name = "tolvane-update",
      .id_prefix = "tolvane.update",
  };
  return product;
}

}  // namespace tolvane_app_shell
