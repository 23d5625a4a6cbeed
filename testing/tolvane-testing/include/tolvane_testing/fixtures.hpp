#pragma once
// Test fixtures: a temporary folder that cleans up after itself, running tools, files.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane_testing {

class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

struct CommandResult {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs a shell command line; standard input is /dev/null.
CommandResult run(const std::string& command_line);
// Quotes a text for a POSIX shell.
std::string shell_quote(std::string_view text);
// Runs Debian's python3 (the one with onnx and numpy) on a script text.
CommandResult run_python(const std::string& script, const std::vector<std::string>& args = {});

std::string read_file(const std::filesystem::path& path);
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

// Paths of the tree and of the build.
std::filesystem::path source_dir();
std::filesystem::path bin_dir();
std::filesystem::path deps_cache();
std::string python();

}  // namespace tolvane_testing
