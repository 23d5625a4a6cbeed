#pragma once
// The maker's update service and download host played by one loopback server whose certificate
// names both of the product's hosts.
#include <string>
#include <vector>

#include "tolvane_testing/loopback_server.hpp"
#include "update_kit_release/product_info.hpp"
#include "update_kit_release/update_net_seam.hpp"
#include "update_kit_testing/test_product.hpp"

namespace update_kit_release::testing {

inline std::vector<std::string> maker_hosts(const ProductInfo& product = test_product()) {
  return {product.update_host, product.download_host};
}

// The seam that trusts the server's CA and sends both hosts to it.
inline UpdateNetSeam seam_for(const tolvane_testing::LoopbackServer& server,
                              const ProductInfo& product = test_product()) {
  UpdateNetSeam seam;
  seam.ca_file = server.ca_file();
  for (const std::string& host : maker_hosts(product)) seam.connect_to.push_back(server.connect_to(host));
  return seam;
}

inline const std::string kFeedPath = "/api/products/tolvane/updates/latest";

}  // namespace update_kit_release::testing
