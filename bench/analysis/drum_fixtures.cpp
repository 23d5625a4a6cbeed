#include "drum_fixtures.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "midi_core/smf.hpp"

namespace {

// Recordings rarely start on their first hit; the first frame has no previous one to rise from.
constexpr double kLeadInMs = 500;

// Adds a hit on step `step` of a grid of `steps_per_beat` at the groove's tempo.
void at(Groove& g, double bar, double step, int steps_per_beat, std::uint8_t key, std::uint8_t velocity) {
  const double beat_ms = 60000.0 / g.bpm;
  g.hits.push_back({kLeadInMs + (bar * 4 + step / steps_per_beat) * beat_ms, key, velocity});
}

Groove rock_eighths() {
  Groove g{"rock_eighths", 120, {}, 0};
  for (int bar = 0; bar < 4; ++bar) {
    for (int e = 0; e < 8; ++e) at(g, bar, e, 2, e == 0 && bar == 0 ? 49 : 42, e % 2 ? 70 : 96);
    for (int e : {0, 5}) at(g, bar, e, 2, 36, 110);
    for (int e : {2, 6}) at(g, bar, e, 2, 38, 112);
  }
  g.length_ms = kLeadInMs + 4 * 4 * 500 + 600;
  return g;
}

Groove ride_and_toms() {
  Groove g{"ride_and_toms", 100, {}, 0};
  for (int bar = 0; bar < 3; ++bar) {
    for (int q = 0; q < 4; ++q) at(g, bar, q, 1, 51, 92);
    at(g, bar, 0, 1, 36, 110);
    at(g, bar, 2, 1, 36, 104);
    at(g, bar, 1, 1, 38, 110);
    at(g, bar, 3, 1, 38, 110);
    at(g, bar, 7, 2, 46, 90);
  }
  const std::uint8_t fill[] = {50, 50, 48, 48, 47, 47, 45, 45};
  for (int i = 0; i < 8; ++i) at(g, 3, i, 2, fill[i], 108);
  at(g, 4, 0, 1, 49, 118);
  at(g, 4, 0, 1, 36, 112);
  g.length_ms = kLeadInMs + 4 * 4 * 600 + 1600;
  return g;
}

Groove funk_sixteenths() {
  Groove g{"funk_sixteenths", 96, {}, 0};
  for (int bar = 0; bar < 3; ++bar) {
    for (int s = 0; s < 16; ++s) {
      if (s == 14) at(g, bar, s, 4, 46, 88);
      else at(g, bar, s, 4, 42, s % 4 == 0 ? 96 : 64);
    }
    for (int s : {0, 3, 10}) at(g, bar, s, 4, 36, 108);
    for (int s : {4, 12}) at(g, bar, s, 4, 38, 114);
    for (int s : {7, 9}) at(g, bar, s, 4, 38, 40);
    at(g, bar, 8, 4, 44, 80);
  }
  g.length_ms = kLeadInMs + 3 * 4 * 625 + 700;
  return g;
}

Groove single_hits() {
  Groove g{"single_hits", 100, {}, 0};
  const std::uint8_t keys[] = {36, 38, 42, 46, 51, 49, 45, 47, 50, 44};
  int slot = 0;
  for (int round = 0; round < 2; ++round) {
    for (std::uint8_t k : keys) at(g, 0, 2 * slot++, 1, k, round ? 90 : 115);
  }
  g.length_ms = kLeadInMs + slot * 2 * 600 + 1500;
  return g;
}

// FluidR3's drum kits: 0 Standard, 8 Room, 16 Power, 24 Electronic, 32 Jazz, 40 Brush.
std::uint8_t kit_program() {
  const char* kit = std::getenv("TOLVANE_BENCH_KIT");
  return kit ? static_cast<std::uint8_t>(std::atoi(kit) & 0x7F) : 0;
}

std::vector<std::uint8_t> groove_midi(const Groove& g) {
  using namespace midi_core;
  struct Timed {
    std::uint32_t tick;
    SmfEvent e;
  };
  std::vector<Timed> timed;
  const double ticks_per_ms = 480.0 * g.bpm / 60000.0;
  for (const auto& h : g.hits) {
    const auto tick = static_cast<std::uint32_t>(std::lround(h.time_ms * ticks_per_ms));
    SmfEvent on;
    on.kind = SmfEventKind::NoteOn;
    on.channel = 9;
    on.key = h.key;
    on.velocity = h.velocity;
    SmfEvent off = on;
    off.kind = SmfEventKind::NoteOff;
    off.velocity = 0;
    timed.push_back({tick, on});
    timed.push_back({tick + 40, off});
  }
  std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
  SmfTrack track;
  SmfEvent program;
  program.kind = SmfEventKind::OtherChannel;
  program.data[0] = 0xC0;
  program.channel = 9;
  program.key = kit_program();
  track.push_back(program);
  SmfEvent tempo;
  tempo.kind = SmfEventKind::Tempo;
  tempo.value = static_cast<std::uint32_t>(std::lround(60'000'000.0 / g.bpm));
  track.push_back(tempo);
  std::uint32_t previous = 0;
  for (auto& t : timed) {
    t.e.delta = t.tick - previous;
    previous = t.tick;
    track.push_back(t.e);
  }
  SmfEvent end;
  end.kind = SmfEventKind::EndOfTrack;
  end.delta = static_cast<std::uint32_t>(std::lround(g.length_ms * ticks_per_ms)) - std::min(previous, static_cast<std::uint32_t>(std::lround(g.length_ms * ticks_per_ms)));
  track.push_back(end);
  const SmfHeader header{SmfFormat::SingleTrack, SmfTiming{false, 480, SmpteFps::Fps24, 0}};
  return encode_smf(header, std::span<const SmfTrack>(&track, 1)).value();
}

}  // namespace

std::vector<Groove> bench_grooves() { return {rock_eighths(), ride_and_toms(), funk_sixteenths(), single_hits()}; }

std::vector<float> render_groove(const Groove& g, const std::filesystem::path& dir) {
  const auto mid = dir / (g.name + ".mid");
  const auto raw = dir / (g.name + ".raw");
  const auto wav = dir / (g.name + ".wav");
  const auto bytes = groove_midi(g);
  std::ofstream(mid, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::string render = "fluidsynth -ni -q -R 0 -C 0 -g 0.8 -r 44100 -O s16 -T raw -F '" + raw.string() +
                             "' /usr/share/sounds/sf2/FluidR3_GM.sf2 '" + mid.string() + "' >/dev/null 2>&1";
  if (std::system(render.c_str()) != 0) throw std::runtime_error("fluidsynth failed for " + g.name);
  // Stems arrive mastered; the synthesizer renders about 6 dB below full scale.
  const std::string fmt = " -t raw -r 44100 -e signed -b 16 -c 2 ";
  const auto norm = dir / (g.name + ".norm.raw");
  const std::string convert = "sox --norm=-1" + fmt + "'" + raw.string() + "'" + fmt + "'" + norm.string() +
                              "' && sox" + fmt + "'" + norm.string() + "' '" + wav.string() + "'";
  if (std::system(convert.c_str()) != 0) throw std::runtime_error("sox failed for " + g.name);
  std::filesystem::rename(norm, raw);
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> mono(data.size() / 4);
  for (std::size_t i = 0; i < mono.size(); ++i) {
    std::int16_t l, r;
    std::memcpy(&l, &data[4 * i], 2);
    std::memcpy(&r, &data[4 * i + 2], 2);
    mono[i] = (static_cast<float>(l) + static_cast<float>(r)) / 2.0f / 32768.0f;
  }
  return mono;
}
