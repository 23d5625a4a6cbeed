/*
 * Builds one sentence for the user from a verb, a file and a reason, trimming the reason and
 * adjusting its first letter and closing mark.
 */
#include "tolvane_engine/worker/failure_text.hpp"

#include "base_core/utf8.hpp"

namespace tolvane_engine {

std::string file_failure_text(std::string_view verb, const std::filesystem::path& path, std::string_view reason) {
  while (!reason.empty() && (reason.back() == ' ' || reason.back() == '\n')) reason.remove_suffix(1);
  std::string name = base_core::utf8_lossy(path.filename().native());
  // A path that ends in a separator has no filename, so the whole path is shown instead.
  if (name.empty()) name = base_core::utf8_lossy(path.native());
  std::string text = "Could not " + std::string(verb) + " " + name;
  if (reason.empty()) return text + ".";
  std::string clause(reason);
  const auto is_upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  // "The file …" reads on after the colon; "MIDI …" or "HTDemucs …" keep their capitals.
  if (is_upper(clause[0]) && (clause.size() == 1 || !is_upper(clause[1]))) clause[0] = static_cast<char>(clause[0] - 'A' + 'a');
  const char last = clause.back();
  // "open", "a.wav" and "The file does not exist" give "Could not open a.wav: the file does not
  // exist."
  if (last != '.' && last != '!' && last != '?') clause += '.';
  return text + ": " + clause;
}

}  // namespace tolvane_engine
