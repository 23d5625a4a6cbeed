/*
 * Builds the inputs for bundle tests: a source WAV, a document describing it, a short stem, and
 * altered copies of a saved bundle. The WAV has to be made before the document, which reads the
 * file's size and time from disk. Altering works on a copy: a Python script loads the entries of
 * one archive, changes them as the action says and writes another, and some actions then change
 * bytes in the finished file.
 */
#include "bundle_fixtures.hpp"

#include <sys/stat.h>

#include "tolvane_testing/fixtures.hpp"
#include "tolvane_testing/hostile_files.hpp"

namespace tolvane_engine::testing {

// The source must already exist, because its size and modification time are copied into the
// document. The 200 ms, 44100 Hz and two channels are fixed values that match what make_source_wav
// produces, not values read from the file.
TolvaneProjectDocument audio_document(const std::filesystem::path& source) {
  struct stat st{};
  ::stat(source.c_str(), &st);
  TolvaneProjectDocument d;
  auto& s = d.project.session;
  s.input_kind = InputKind::AudioMix;
  s.source_path = source.string();
  s.source_name = source.filename().string();
  // Whole seconds and nanoseconds are joined into milliseconds: 5 s and 250,000,000 ns give 5250.
  // The fraction below a millisecond is dropped.
  s.source_modified_unix_ms = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  s.audio_metadata = AudioMetadata{source.string(), 200, 44100, 2, "wav", static_cast<std::uint64_t>(st.st_size),
                                   s.source_modified_unix_ms};
  s.score = score_core::DrumScore::default_score();
  s.mixer.stems.push_back(MixerStemState{"drums", "drums", "Drums", 0.8f, false, true, 200, 0.5f});
  s.mixer.stems.push_back(MixerStemState{"full_mix", "full_mix", "Full mix", 1.0f, false, false, 200, {}});
  return d;
}

// A sawtooth of 2000 interleaved samples, which is 1000 stereo frames or about 23 ms. The values
// climb from -1.0 to 0.96 and restart every 50 samples, so they stay within full scale.
StemTrack drums_stem() {
  pcm_core::AudioBuffer audio;
  audio.layout = pcm_core::ChannelLayout::stereo();
  audio.sample_rate = 44100;
  for (int i = 0; i < 2000; ++i) audio.samples.push_back(static_cast<float>((i % 50) - 25) / 25.0f);
  return StemTrack::create("drums", "drums", "Drums", std::move(audio), 0.5f);
}

void make_source_wav(const std::filesystem::path& path) {
  tolvane_testing::run("sox -n -r 44100 -c 2 -b 16 " + tolvane_testing::shell_quote(path.string()) +
                       " synth 0.2 sine 440");
}

// Returns an empty string on success, otherwise what Python wrote to its error stream. An action
// the script doesn't know counts as a failure, and "copy" rewrites the entries unchanged.
std::string tamper_bundle(const std::filesystem::path& in, const std::filesystem::path& out, const std::string& action) {
  // Entry edits are made before writing, so zipfile computes matching CRCs for them;
  // "source-paths" also updates the manifest's size and digest. "torn-document" and "stem-crc" act
  // on the written file, leaving the stored CRC as it was. Entry data starts after a 30-byte local
  // header, the name and the extra field: with a 12-byte name and no extra field, at offset 42.
  // XOR with a nonzero value always changes the byte.
  static const char* kScript = R"PY(
import sys, zipfile, json, hashlib
src, dst, action = sys.argv[1], sys.argv[2], sys.argv[3]
zin = zipfile.ZipFile(src)
entries = [(i, zin.read(i)) for i in zin.infolist()]
def info(name, like=None, method=zipfile.ZIP_STORED, mode=0o100600):
    z = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
    z.compress_type = method
    z.external_attr = mode << 16
    z.create_system = 3
    return z
def find(name):
    return [k for k, (i, _) in enumerate(entries) if i.filename == name][0]
def set_bytes(name, data):
    k = find(name)
    entries[k] = (entries[k][0], data)
def manifest():
    return json.loads(entries[find('manifest.json')][1])
def put_manifest(m):
    set_bytes('manifest.json', json.dumps(m, indent=2).encode())
if action == 'too-many':
    for n in range(5):
        entries.append((info('extra%d' % n), b'x'))
elif action == 'dotdot':
    entries.append((info('a/../b'), b'x'))
elif action == 'directory':
    entries.append((info('assets/', mode=0o40755), b''))
elif action == 'symlink':
    entries.append((info('assets/link', mode=0o120777), b'target'))
elif action == 'duplicate':
    entries.append((info('project.json', method=zipfile.ZIP_DEFLATED), entries[find('project.json')][1]))
elif action == 'deflated-wav':
    k = find('assets/stems/drums.wav')
    entries[k] = (info('assets/stems/drums.wav', method=zipfile.ZIP_DEFLATED), entries[k][1])
elif action == 'flipped-stem':
    data = bytearray(entries[find('assets/stems/drums.wav')][1]); data[100] ^= 1
    set_bytes('assets/stems/drums.wav', bytes(data))
elif action == 'wrong-size':
    m = manifest(); m['stems']['drums']['sizeBytes'] += 1; put_manifest(m)
elif action == 'extra-entry':
    entries.append((info('notes.txt'), b'hello'))
elif action == 'source-paths':
    doc = json.loads(entries[find('project.json')][1])
    doc['project']['session']['sourcePath'] = '/etc/passwd'
    data = json.dumps(doc, indent=2).encode()
    set_bytes('project.json', data)
    m = manifest(); m['projectSizeBytes'] = len(data); m['projectSha256'] = hashlib.sha256(data).hexdigest(); put_manifest(m)
elif action == 'big-manifest':
    m = manifest(); m['padding'] = 'x' * (16 * 1024 * 1024); put_manifest(m)
elif action == 'uppercase-digests':
    m = manifest(); m['projectSha256'] = m['projectSha256'].upper(); put_manifest(m)
elif action == 'lost-project':
    del entries[find('project.json')]
elif action == 'lying-source':
    m = manifest(); m['source']['sizeBytes'] = 1 << 30; put_manifest(m)
elif action not in ('copy', 'torn-document', 'stem-crc'):
    sys.exit('unknown action ' + action)
with zipfile.ZipFile(dst, 'w') as zout:
    for i, data in entries:
        zout.writestr(i, data, compress_type=i.compress_type)
# Damage as a disk or a transfer makes it: bytes changed where they lie, nothing recomputed.
def damage(name, at):
    z = zipfile.ZipFile(dst); i = z.getinfo(name); z.close()
    b = bytearray(open(dst, 'rb').read())
    start = i.header_offset + 30 + int.from_bytes(b[i.header_offset + 26:i.header_offset + 28], 'little') \
        + int.from_bytes(b[i.header_offset + 28:i.header_offset + 30], 'little')
    b[start + at(i)] ^= 0x5A
    open(dst, 'wb').write(b)
if action == 'torn-document':
    damage('project.json', lambda i: i.compress_size // 2)
elif action == 'stem-crc':
    damage('assets/stems/drums.wav', lambda i: i.compress_size - 1)
if action == 'lying-source':
    print(manifest()['source']['entry'])
)PY";
  auto r = tolvane_testing::run_python(kScript, {in.string(), out.string(), action});
  if (r.exit_code != 0) return r.err;
  // The central directory and the local header of the source claim 1 GiB, stored.
  if (action == "lying-source") {
    // The script prints the source entry's name for this action only. Its newline has to go, or
    // the name would not match the entry.
    std::string entry = r.out;
    while (!entry.empty() && entry.back() == '\n') entry.pop_back();
    // Must follow the script, which writes the archive being patched. The manifest already states
    // the same 1,073,741,824 bytes, so the sizes agree with each other but not with the data.
    tolvane_testing::claim_entry_size(out, entry, std::uint32_t{1} << 30);
  }
  return {};
}

}  // namespace tolvane_engine::testing
