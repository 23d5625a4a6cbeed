#pragma once
// Pages of `tolvane-dev kit-gallery`. A page file registers itself with a static
// `tolvane_dev::GalleryPage`; its function draws the page into the window's root ui.
#include <functional>
#include <string_view>
#include <vector>

#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_dev {

struct GalleryPageInfo {
  std::string_view name;
  std::function<void(wenlo_kit::Ui&)> draw;
};

std::vector<GalleryPageInfo>& gallery_pages();

struct GalleryPage {
  GalleryPage(std::string_view name, std::function<void(wenlo_kit::Ui&)> draw) {
    gallery_pages().push_back(GalleryPageInfo{name, std::move(draw)});
  }
};

}  // namespace tolvane_dev
