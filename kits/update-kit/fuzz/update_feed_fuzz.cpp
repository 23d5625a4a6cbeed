// libFuzzer entry: any body the release feed answers is an update, no update, or inconsistent
// release information: never a crash, hang or memory blow-up.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update_kit_release/release_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace update_kit_release;
  ProductInfo product;
  product.product_id = "tolvane";
  product.update_host = "updates.example.invalid";
  product.download_host = "downloads.example.invalid";
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  for (const UpdatePlatform platform : {UpdatePlatform::LinuxX64, UpdatePlatform::WindowsX64}) {
    auto outcome = check_release(body, product, "0.1.12", platform);
    if (!outcome) (void)outcome.error().to_string();
  }
  return 0;
}
