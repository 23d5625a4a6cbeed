#pragma once
// Pages of `tolvane-dev kit-gallery`. A page file registers itself with a static
// `tolvane_dev::GalleryPage`; its function draws the page into the window's root ui. A page
// may take options of its own (`--theme dark`), which kit-gallery accepts only for that page.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_dev {

struct GalleryOption {
  std::string_view name;  // "--theme"
  bool flag = false;      // takes no value
  std::vector<std::string_view> choices = {};  // the values it takes (empty: any)
};

struct GalleryPageInfo {
  std::string_view name;
  std::function<void(wenlo_kit::Ui&)> draw;
  std::vector<GalleryOption> options;
};

std::vector<GalleryPageInfo>& gallery_pages();

// The running page's options as given: name to value ("1" for a flag).
std::map<std::string, std::string>& gallery_option_values();
// One option of the running page, absent when not given.
std::optional<std::string> gallery_option(std::string_view name);

struct GalleryPage {
  GalleryPage(std::string_view name, std::function<void(wenlo_kit::Ui&)> draw, std::vector<GalleryOption> options = {}) {
    gallery_pages().push_back(GalleryPageInfo{name, std::move(draw), std::move(options)});
  }
};

}  // namespace tolvane_dev
