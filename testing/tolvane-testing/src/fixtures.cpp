/*
 * Gives tests temporary folders, whole-file reads and writes, and shell or Python commands with
 * captured output. run_python writes its script to a TempDir and goes through run, which sends
 * output to files in a folder of its own and reads them back before that folder is removed.
 */
#include "tolvane_testing/fixtures.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace tolvane_testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-test-XXXXXX").string();
  // mkdtemp replaces the X characters inside the string itself, so the pattern is the real folder
  // name afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing, which matters in a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string shell_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    // A single quote can't be escaped inside single quotes, so the text is closed, an escaped
    // quote added and the text reopened: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  out += "'";
  return out;
}

CommandResult run(const std::string& command_line) {
  TempDir dir;
  auto out_path = dir / "out";
  auto err_path = dir / "err";
  // The parentheses make the redirections cover the whole command line, even when it joins several
  // commands.
  std::string full = "(" + command_line + ") </dev/null >" + shell_quote(out_path.string()) + " 2>" +
                     shell_quote(err_path.string());
  int status = std::system(full.c_str());
  CommandResult result;
  // Follows the shell's convention: an end by signal 9 gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

CommandResult run_python(const std::string& script, const std::vector<std::string>& args) {
  TempDir dir;
  auto script_path = dir / "script.py";
  write_file(script_path, script);
  std::string line = shell_quote(python()) + " " + shell_quote(script_path.string());
  for (const auto& a : args) line += " " + shell_quote(a);
  return run(line);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::string text = read_file(path);
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path source_dir() { return TOLVANE_SOURCE_DIR; }
std::filesystem::path bin_dir() { return TOLVANE_BIN_DIR; }
std::filesystem::path deps_cache() { return TOLVANE_DEPS_CACHE; }
std::string python() { return TOLVANE_PYTHON; }

}  // namespace tolvane_testing
