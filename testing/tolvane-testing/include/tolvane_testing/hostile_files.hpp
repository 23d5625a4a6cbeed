#pragma once
// Files that hostile or merely unusual input would be, made at run time in a given folder:
// shared by the entry points' tests and the limits benchmark.
#include <cstdint>
#include <filesystem>
#include <string>

namespace tolvane_testing {

// A FIFO with no writer.
std::filesystem::path make_fifo(const std::filesystem::path& dir, const std::string& name);
// A 16-bit PCM WAV of silence with any rate and channel count the header can state.
std::filesystem::path make_silent_wav(const std::filesystem::path& dir, const std::string& name, std::uint32_t rate,
                                      std::uint32_t channels, std::uint64_t frames);
// Ten minutes of 7.1 silence at 192 kHz as FLAC: tiny on disk, 3.7 GB once decoded.
std::filesystem::path make_silent_surround_flac(const std::filesystem::path& dir);
// Silence of any length, rate and channel count as FLAC, which declares its length.
std::filesystem::path make_silent_flac(const std::filesystem::path& dir, const std::string& name, std::uint32_t rate,
                                       std::uint32_t channels, std::uint64_t seconds);
// A song bundle whose source and both stems are the same FLAC (stored, digests right): a few
// MB on disk that would decode to whatever the FLAC's length makes of them. With `stem_flac`
// the stems are that file instead.
std::filesystem::path make_flac_bundle(const std::filesystem::path& dir, const std::filesystem::path& flac,
                                       const std::filesystem::path& stem_flac = {});
// A song bundle whose central directory, local header and manifest say its source holds 1 GiB
// while the file holds `real_bytes` of it.
std::filesystem::path make_lying_bundle(const std::filesystem::path& dir, std::uint64_t real_bytes);
// Makes a zip's central directory and the local header say that the stored entry `entry`
// holds `size` bytes (below 4 GiB), whatever it holds.
void claim_entry_size(const std::filesystem::path& zip, const std::string& entry, std::uint32_t size);
// A type-0 MIDI file of `notes` closed-hat note-ons on channel 10, all at time zero.
std::filesystem::path make_many_note_midi(const std::filesystem::path& dir, std::uint64_t notes);
// A MIDI file whose two kicks lie the largest delta apart, again and again: days of silence.
std::filesystem::path make_huge_delta_midi(const std::filesystem::path& dir);

}  // namespace tolvane_testing
