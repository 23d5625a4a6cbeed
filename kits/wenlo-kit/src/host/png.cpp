/*
 * Writes and reads PNG images as tightly packed 8-bit RGBA through libpng's simplified API. Both
 * readers start from fresh_image, begin the read from a path or from memory, and share finish_read
 * for the pixels and the errors. Failures come back as a text, libpng's own message where it has
 * one.
 */
#include "wenlo_kit/host/png.hpp"

#include <png.h>

#include <cstring>

namespace wenlo_kit {

base_core::expected<void, std::string> write_png(const std::filesystem::path& path, const PngImage& image) {
  // The buffer must hold exactly four bytes per pixel, so 2 x 3 needs 24. The factors are widened
  // before multiplying so that the product is not computed in int.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    return base_core::unexpected(std::string("the image has no pixels"));
  }
  png_image out;
  std::memset(&out, 0, sizeof out);
  out.version = PNG_IMAGE_VERSION;
  out.width = static_cast<png_uint_32>(image.width);
  out.height = static_cast<png_uint_32>(image.height);
  out.format = PNG_FORMAT_RGBA;
  // The stride of 0 tells libpng that the rows follow each other without padding.
  if (!png_image_write_to_file(&out, path.c_str(), 0, image.rgba.data(), 0, nullptr)) {
    std::string reason = out.message[0] != '\0' ? out.message : "libpng failed";
    png_image_free(&out);
    return base_core::unexpected(std::move(reason));
  }
  return {};
}

namespace {

// Reads the pixels of an image whose header was read.
base_core::expected<PngImage, std::string> finish_read(png_image& in, bool begun) {
  if (!begun) {
    std::string reason = in.message[0] != '\0' ? in.message : "not a PNG file";
    png_image_free(&in);
    return base_core::unexpected(std::move(reason));
  }
  // Must be set between the two read steps: beginning the read stores the file's own format, and
  // PNG_IMAGE_SIZE below depends on this field.
  in.format = PNG_FORMAT_RGBA;
  PngImage image;
  image.width = static_cast<int>(in.width);
  image.height = static_cast<int>(in.height);
  image.rgba.resize(PNG_IMAGE_SIZE(in));
  if (!png_image_finish_read(&in, nullptr, image.rgba.data(), 0, nullptr)) {
    std::string reason = in.message[0] != '\0' ? in.message : "libpng failed";
    png_image_free(&in);
    return base_core::unexpected(std::move(reason));
  }
  return image;
}

png_image fresh_image() {
  png_image in;
  std::memset(&in, 0, sizeof in);
  in.version = PNG_IMAGE_VERSION;
  return in;
}

}  // namespace

base_core::expected<PngImage, std::string> read_png(const std::filesystem::path& path) {
  png_image in = fresh_image();
  return finish_read(in, png_image_begin_read_from_file(&in, path.c_str()) != 0);
}

base_core::expected<PngImage, std::string> decode_png(std::span<const std::uint8_t> bytes) {
  png_image in = fresh_image();
  // Empty input never reaches libpng, so no message is set and the error is "not a PNG file".
  return finish_read(in, !bytes.empty() && png_image_begin_read_from_memory(&in, bytes.data(), bytes.size()) != 0);
}

}  // namespace wenlo_kit
