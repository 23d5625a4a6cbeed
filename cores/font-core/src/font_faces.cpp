/*
 * Looks up faces in raw TrueType or OpenType bytes, single font or collection, by the family names
 * stored in each face's "name" table. face_count and face_index_by_family both start from the
 * leading tag; the lookup then goes from a face's table directory to its name table and compares
 * the decoded strings. Offsets come from the data itself, so they are bounds-checked through
 * Reader first, and a truncated or lying file ends in zero, false or nullopt.
 */
#include "font_core/font_faces.hpp"

#include <cstring>
#include <string>

namespace font_core {
namespace {

// Big-endian reads that refuse to run past the data.
struct Reader {
  std::span<const std::uint8_t> data;

  bool has(std::size_t offset, std::size_t length) const {
    // The subtraction runs only once offset is known to fit, so it cannot wrap, whereas offset +
    // length could. With 10 bytes, has(8, 2) holds while has(8, 3) and has(11, 0) do not.
    return offset <= data.size() && length <= data.size() - offset;
  }
  std::optional<std::uint16_t> u16(std::size_t offset) const {
    if (!has(offset, 2)) return std::nullopt;
    return static_cast<std::uint16_t>((data[offset] << 8) | data[offset + 1]);
  }
  std::optional<std::uint32_t> u32(std::size_t offset) const {
    if (!has(offset, 4)) return std::nullopt;
    return (std::uint32_t{data[offset]} << 24) | (std::uint32_t{data[offset + 1]} << 16) |
           (std::uint32_t{data[offset + 2]} << 8) | std::uint32_t{data[offset + 3]};
  }
};

constexpr std::uint32_t kCollectionTag = 0x74746366;  // "ttcf"
constexpr std::uint32_t kNameTag = 0x6e616d65;        // "name"

bool is_single_font_tag(std::uint32_t tag) {
  return tag == 0x00010000 || tag == 0x4f54544f /* OTTO */ || tag == 0x74727565 /* true */;
}

// Offset and length of the "name" table of the face whose table directory starts at `dir`.
std::optional<std::pair<std::size_t, std::size_t>> name_table(const Reader& r, std::size_t dir) {
  auto tables = r.u16(dir + 4);
  if (!tables) return std::nullopt;
  for (std::size_t i = 0; i < *tables; ++i) {
    // Records of 16 bytes follow a 12-byte header; with dir 0 the third one (i = 2) starts at 44.
    const std::size_t record = dir + 12 + i * 16;
    auto tag = r.u32(record);
    auto offset = r.u32(record + 8);
    auto length = r.u32(record + 12);
    if (!tag || !offset || !length) return std::nullopt;
    if (*tag == kNameTag) {
      // Table offsets count from the start of the file, not from dir. face_has_family relies on
      // this check when it takes the subspan.
      if (!r.has(*offset, *length)) return std::nullopt;
      return std::pair<std::size_t, std::size_t>{*offset, *length};
    }
  }
  return std::nullopt;
}

// Decodes a name record: UTF-16BE on the Unicode and Windows platforms, bytes on the Mac one;
// non-ASCII code units become '?' (the families we compare are ASCII).
std::string name_text(std::span<const std::uint8_t> raw, std::uint16_t platform) {
  std::string out;
  if (platform == 0 || platform == 3) {
    // An odd last byte is dropped. The pair 00 41 gives 'A', and a surrogate pair gives two '?'.
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
      const unsigned unit = (unsigned{raw[i]} << 8) | raw[i + 1];
      out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
  } else {
    for (auto b : raw) out.push_back(b < 0x80 ? static_cast<char>(b) : '?');
  }
  return out;
}

bool face_has_family(const Reader& r, std::size_t dir, std::string_view family) {
  auto table = name_table(r, dir);
  if (!table) return false;
  // From here offsets are relative to the name table, and the narrower Reader keeps strings from
  // reaching into other tables.
  const Reader names{r.data.subspan(table->first, table->second)};
  auto count = names.u16(2);
  auto strings = names.u16(4);
  if (!count || !strings) return false;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::size_t record = 6 + i * 12;
    auto platform = names.u16(record);
    auto name_id = names.u16(record + 6);
    auto length = names.u16(record + 8);
    auto offset = names.u16(record + 10);
    if (!platform || !name_id || !length || !offset) return false;
    // Name ID 1 is the family and 16 the typographic family; a match on either is enough.
    if (*name_id != 1 && *name_id != 16) continue;
    const std::size_t start = std::size_t{*strings} + *offset;
    // A string outside the table costs only its own record, while a record that is itself cut off
    // ends the search.
    if (!names.has(start, *length)) continue;
    if (name_text(names.data.subspan(start, *length), *platform) == family) return true;
  }
  return false;
}

}  // namespace

std::uint32_t face_count(std::span<const std::uint8_t> font) {
  const Reader r{font};
  auto tag = r.u32(0);
  if (!tag) return 0;
  if (is_single_font_tag(*tag)) return 1;
  if (*tag != kCollectionTag) return 0;
  auto count = r.u32(8);
  // The whole offset list must be present: a 16-byte file claiming 2 faces needs 8 bytes after the
  // header, has 4, and counts as 0.
  if (!count || !r.has(12, std::size_t{*count} * 4)) return 0;
  return *count;
}

std::optional<std::uint32_t> face_index_by_family(std::span<const std::uint8_t> font, std::string_view family) {
  const Reader r{font};
  auto tag = r.u32(0);
  if (!tag) return std::nullopt;
  if (is_single_font_tag(*tag)) {
    if (face_has_family(r, 0, family)) return 0u;
    return std::nullopt;
  }
  const std::uint32_t faces = face_count(font);
  for (std::uint32_t i = 0; i < faces; ++i) {
    auto dir = r.u32(12 + std::size_t{i} * 4);
    // A face with a broken directory is passed over, so later faces can still match.
    if (dir && face_has_family(r, *dir, family)) return i;
  }
  return std::nullopt;
}

}  // namespace font_core
