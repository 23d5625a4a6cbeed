#pragma once
// What the updater must know of the product it updates. The product holds the values and hands
// them in; the kit itself names no product, maker or host.
#include <string>

namespace update_kit_release {

struct ProductInfo {
  std::string product_id;     // "tolvane": the feed's product, installer names, per-user folders
  std::string maker_folder;   // "ostrel-software": the maker's folder in the user's config and cache
  std::string update_host;    // the update service
  std::string download_host;  // the server installers come from
  std::string handoff_name;   // the hand-off shell's process name, "tolvane-update"
  std::string id_prefix;      // the window-memory ids of the record and its services, "tolvane.update"
};

}  // namespace update_kit_release
