/*
 * Builds awkward input files for tests: pipes, very long silent audio, project bundles whose
 * stated sizes are false, and extreme MIDI files. Most are produced by small Python scripts or
 * ffmpeg run as child processes, with the values passed as arguments. Each maker returns the path
 * it wrote, and must turns a failed command into an exception that carries its error output. The
 * bundle makers share one Python writer, and the lying bundle is then patched by claim_entry_size.
 */
#include "tolvane_testing/hostile_files.hpp"

#include <sys/stat.h>

#include <stdexcept>
#include <vector>

#include "tolvane_testing/fixtures.hpp"

namespace tolvane_testing {
namespace {

void must(const CommandResult& r, const std::string& what) {
  if (r.exit_code != 0) throw std::runtime_error("could not make " + what + ": " + r.err);
}

}  // namespace

// A pipe has a name like a file, but a plain open for reading blocks until something opens it for
// writing. An existing name makes mkfifo fail, and so throws.
std::filesystem::path make_fifo(const std::filesystem::path& dir, const std::string& name) {
  const auto path = dir / name;
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("could not make " + path.string());
  return path;
}

std::filesystem::path make_silent_wav(const std::filesystem::path& dir, const std::string& name, std::uint32_t rate,
                                      std::uint32_t channels, std::uint64_t frames) {
  const auto path = dir / name;
  // Writes 16-bit PCM, so the data takes frames * channels * 2 bytes: one stereo frame gives 4
  // bytes and a RIFF size of 40. The sizes are 32-bit fields, so data above 4294967259 bytes makes
  // struct.pack fail and this function throw. The silence is built in memory before it is written.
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
  // Silence compresses to very little, but ten minutes at 192000 Hz in eight channels decode to
  // 921,600,000 samples. The small file therefore says nothing about the memory a full decode
  // needs.
  must(run("ffmpeg -v error -f lavfi -i anullsrc=r=192000:cl=7.1 -t 600 -c:a flac -y " + shell_quote(path.string())),
       path.string());
  return path;
}

std::filesystem::path make_silent_flac(const std::filesystem::path& dir, const std::string& name, std::uint32_t rate,
                                       std::uint32_t channels, std::uint64_t seconds) {
  const auto path = dir / name;
  // Only a count of 1 gives mono; every other value gives stereo.
  must(run("ffmpeg -v error -f lavfi -i anullsrc=r=" + std::to_string(rate) + ":cl=" + (channels == 1 ? "mono" : "stereo") +
           " -t " + std::to_string(seconds) + " -c:a flac -y " + shell_quote(path.string())),
       path.string());
  return path;
}

namespace {

// Writes a bundle of an audio-mix document from a source file and up to two stems (stored,
// digests right unless told; the source's bytes or a stem file's); the manifest's source size
// can be made to lie.
constexpr const char* kBundleWriter = R"PY(
import sys, json, zipfile, hashlib
out, source, stems, lie = sys.argv[1], sys.argv[2], sys.argv[3] == 'stems', int(sys.argv[4])
data = open(source, 'rb').read()
stem_data = open(sys.argv[5], 'rb').read() if len(sys.argv) > 5 else data
ext = source.rsplit('.', 1)[-1].lower()
def asset(entry, name, media, body):
    return {'entry': entry, 'originalName': name, 'mediaType': media, 'sizeBytes': len(body),
            'sha256': hashlib.sha256(body).hexdigest()}
def mixer_stem(id, label):
    return {'id': id, 'kind': id, 'label': label, 'volume': 1.0, 'muted': False, 'solo': False, 'durationMs': 0,
            'confidence': None}
doc = {'schemaVersion': 2, 'product': 'tolvane', 'appVersion': '0.1.12', 'createdAt': '0', 'savedAt': '0',
       'project': {'session': {'inputKind': 'audio_mix', 'sourceName': 'song.' + ext,
                               'mixerState': {'masterVolume': 1.0, 'stems':
                                   [mixer_stem('drums', 'Drums'), mixer_stem('other', 'Accompaniment')] if stems else []}}}}
doc_bytes = json.dumps(doc, indent=2).encode()
src_entry = 'assets/source.' + ext
manifest = {'bundleVersion': 1, 'product': 'tolvane', 'projectSchemaVersion': 2, 'projectEntry': 'project.json',
            'projectSizeBytes': len(doc_bytes), 'projectSha256': hashlib.sha256(doc_bytes).hexdigest(),
            'source': asset(src_entry, 'song.' + ext, 'audio/flac' if ext == 'flac' else 'audio/wav', data),
            'stems': {}}
if stems:
    for id in ('drums', 'other'):
        manifest['stems'][id] = asset('assets/stems/%s.wav' % id, id + '.wav', 'audio/wav', stem_data)
if lie:
    manifest['source']['sizeBytes'] = 1 << 30
def info(name, method):
    z = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
    z.compress_type = method
    z.external_attr = 0o100600 << 16
    z.create_system = 3
    return z
with zipfile.ZipFile(out, 'w') as z:
    z.writestr(info('manifest.json', zipfile.ZIP_DEFLATED), json.dumps(manifest, indent=2))
    z.writestr(info('project.json', zipfile.ZIP_DEFLATED), doc_bytes)
    z.writestr(info(src_entry, zipfile.ZIP_STORED), data)
    for id in manifest['stems']:
        z.writestr(info('assets/stems/%s.wav' % id, zipfile.ZIP_STORED), stem_data)
print(src_entry)
)PY";

}  // namespace

void claim_entry_size(const std::filesystem::path& zip, const std::string& entry, std::uint32_t size) {
  // Walks the central directory, stepping over each 46-byte header with its name, extra field and
  // comment. For a matching name it overwrites the compressed and uncompressed sizes there, then
  // follows the stored offset to do the same in the local header, so the two headers agree. The
  // data and its checksum are left alone. A name that matches nothing leaves the bytes as they
  // were and still counts as success.
  must(run_python(R"(
import sys, struct
path, name, size = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3])
raw = bytearray(open(path, 'rb').read())
at = raw.find(b'PK\x01\x02')
while at >= 0:
    n, extra, comment = struct.unpack('<HHH', raw[at + 28:at + 34])
    if raw[at + 46:at + 46 + n] == name:
        struct.pack_into('<II', raw, at + 20, size, size)
        local = struct.unpack('<I', raw[at + 42:at + 46])[0]
        struct.pack_into('<II', raw, local + 18, size, size)
    at = raw.find(b'PK\x01\x02', at + 46 + n + extra + comment)
open(path, 'wb').write(bytes(raw))
)",
                  {zip.string(), entry, std::to_string(size)}),
       zip.string());
}

std::filesystem::path make_flac_bundle(const std::filesystem::path& dir, const std::filesystem::path& flac,
                                       const std::filesystem::path& stem_flac) {
  // The bundle takes the source's base name: song.flac gives song.tolv, so two sources with the
  // same base name in one folder overwrite each other.
  const auto path = dir / (flac.stem().string() + ".tolv");
  std::vector<std::string> args = {path.string(), flac.string(), "stems", "0"};
  // The writer decides by the number of arguments. Without a fifth one both stems hold the
  // source's own bytes; an empty one would be opened as a path and fail.
  if (!stem_flac.empty()) args.push_back(stem_flac.string());
  must(run_python(kBundleWriter, args), path.string());
  return path;
}

std::filesystem::path make_lying_bundle(const std::filesystem::path& dir, std::uint64_t real_bytes) {
  const auto source = dir / "lying-source.wav";
  must(run_python("import sys\nopen(sys.argv[1], 'wb').write(bytes(int(sys.argv[2])))",
                  {source.string(), std::to_string(real_bytes)}),
       source.string());
  const auto path = dir / "lying.tolv";
  // The result is kept because the writer prints the name of the source entry, which is needed
  // below. The final "1" makes the manifest claim a source of 1 << 30 bytes, while its digest
  // still fits the real bytes.
  const auto written = run_python(kBundleWriter, {path.string(), source.string(), "none", "1"});
  must(written, path.string());
  // The newline that print adds has to go, or the name would match no entry and nothing would be
  // patched.
  std::string entry = written.out;
  while (!entry.empty() && entry.back() == '\n') entry.pop_back();
  // Comes after the zip is complete, since it edits finished headers. The manifest and the zip
  // headers now both claim 1,073,741,824 bytes, so comparing them shows no difference; only the
  // real_bytes zeros actually stored do.
  claim_entry_size(path, entry, std::uint32_t{1} << 30);
  return path;
}

std::filesystem::path make_many_note_midi(const std::filesystem::path& dir, std::uint64_t notes) {
  const auto path = dir / "many-notes.mid";
  // Running status lets each note after the first take 3 bytes instead of 4, so a track has 3 *
  // notes + 5 bytes with its end marker: 1000 notes make 3005. All notes fall on tick 0. A count
  // of 0 still writes one note, because Python repeats bytes a negative number of times as
  // nothing.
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
  // Each of the 64 notes waits 268,435,455 ticks, the largest delta that four bytes can hold.
  // Together they reach tick 17,179,869,120, which no longer fits in 32 bits, from a track of only
  // 452 bytes.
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
