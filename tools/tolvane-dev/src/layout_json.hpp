#pragma once
// A ScoreLayout as the JSON that layout-demo and layout print.
#include "json_core/value.hpp"
#include "tolvane_engine/layout/score_layout.hpp"

namespace tolvane_dev {

json_core::Value layout_json(const tolvane_engine::ScoreLayout& layout);

}  // namespace tolvane_dev
