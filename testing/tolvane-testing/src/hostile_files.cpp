#include "tolvane_testing/hostile_files.hpp"

#include <sys/stat.h>

#include <stdexcept>

#include "tolvane_testing/fixtures.hpp"

namespace tolvane_testing {
namespace {

void must(const CommandResult& r, const std::string& what) {
  if (r.exit_code != 0) throw std::runtime_error("could not make " + what + ": " + r.err);
}

}  // namespace

std::filesystem::path make_fifo(const std::filesystem::path& dir, const std::string& name) {
  const auto path = dir / name;
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("could not make " + path.string());
  return path;
}

std::filesystem::path make_silent_wav(const std::filesystem::path& dir, const std::string& name, std::uint32_t rate,
                                      std::uint32_t channels, std::uint64_t frames) {
  const auto path = dir / name;
  must(run_python(R"(
import sys, struct
rate, channels, frames = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
data = bytes(frames * channels * 2)
with open(sys.argv[1], 'wb') as f:
    f.write(b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ')
    f.write(struct.pack('<IHHIIHH', 16, 1, channels, rate, rate * channels * 2, channels * 2, 16))
    f.write(b'data' + struct.pack('<I', len(data)) + data)
)",
                  {path.string(), std::to_string(rate), std::to_string(channels), std::to_string(frames)}),
       path.string());
  return path;
}

std::filesystem::path make_silent_surround_flac(const std::filesystem::path& dir) {
  const auto path = dir / "surround.flac";
  must(run("ffmpeg -v error -f lavfi -i anullsrc=r=192000:cl=7.1 -t 600 -c:a flac -y " + shell_quote(path.string())),
       path.string());
  return path;
}

std::filesystem::path make_many_note_midi(const std::filesystem::path& dir, std::uint64_t notes) {
  const auto path = dir / "many-notes.mid";
  must(run_python(R"(
import sys, struct
notes = int(sys.argv[2])
# delta 0, note-on channel 10 key 42 velocity 90, then running status for the rest.
body = b'\x00\x99\x2a\x5a' + b'\x00\x2a\x5a' * (notes - 1) + b'\x00\xff\x2f\x00'
with open(sys.argv[1], 'wb') as f:
    f.write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480))
    f.write(b'MTrk' + struct.pack('>I', len(body)) + body)
)",
                  {path.string(), std::to_string(notes)}),
       path.string());
  return path;
}

std::filesystem::path make_huge_delta_midi(const std::filesystem::path& dir) {
  const auto path = dir / "huge-delta.mid";
  must(run_python(R"(
import sys, struct
big = b'\xff\xff\xff\x7f'  # 0x0FFFFFFF ticks
body = b''.join(big + b'\x99\x24\x64' for _ in range(64)) + b'\x00\xff\x2f\x00'
with open(sys.argv[1], 'wb') as f:
    f.write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480))
    f.write(b'MTrk' + struct.pack('>I', len(body)) + body)
)",
                  {path.string()}),
       path.string());
  return path;
}

}  // namespace tolvane_testing
