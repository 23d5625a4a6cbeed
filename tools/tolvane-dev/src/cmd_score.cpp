// demo-score: the built-in demo groove in the project's JSON form (the document's exact bytes).
#include <iostream>

#include "command.hpp"
#include "json_core/write.hpp"
#include "score_core/score_json.hpp"
#include "tolvane_engine/domain/demo_project.hpp"

namespace {

int demo_score(std::span<const std::string> args) {
  if (!args.empty()) {
    std::cerr << "usage: tolvane-dev demo-score\n";
    return 2;
  }
  std::cout << json_core::write_pretty(score_core::to_json(tolvane_engine::build_demo_score()));
  std::cout.flush();
  return std::cout ? 0 : 1;
}

const tolvane_dev::Registration reg{"demo-score", "demo-score", &demo_score};

}  // namespace
