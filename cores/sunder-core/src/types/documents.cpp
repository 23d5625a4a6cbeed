// Readers of the manifest and registry documents.
#include <algorithm>

#include "json_core/parse.hpp"
#include "struct_reader.hpp"
#include "sunder_core/types.hpp"

namespace sunder_core {
namespace {

using json::Field;
using json::Status;
using json::Value;

// Builds the decoder for one field, choosing the reader from the target's type at compile time;
// the last branch takes string lists, so a target of another type fails to compile there. The
// lambda keeps a reference, so the target must outlive the read_struct call that uses it.
template <class T>
auto into(T& target) {
  return [&target](const Value& v) -> Status {
    if constexpr (std::is_same_v<T, std::string>) return json::read_string(v, target);
    else if constexpr (std::is_same_v<T, std::uint32_t>) return json::read_u32(v, target);
    else if constexpr (std::is_same_v<T, std::uint64_t>) return json::read_u64(v, target);
    else if constexpr (std::is_same_v<T, std::optional<std::uint32_t>>) return json::read_optional_u32(v, target);
    else return json::read_string_list(v, target);
  };
}

Status read_io_desc(const Value& v, IODesc& d) {
  return json::read_struct(v, "IODesc", {
      {"name", {}, true, into(d.name)},
      {"layout", {}, false, into(d.layout)},
      {"dtype", {}, false, into(d.dtype)},
      {"shape", {}, false, into(d.shape)},
  });
}

// All four keys must be present, yet size_bytes may be 0, which prepare_model takes as undeclared.
Status read_artifact(const Value& v, Artifact& a) {
  return json::read_struct(v, "Artifact", {
      {"file", {}, true, into(a.file)},
      {"sha256", {}, true, into(a.sha256)},
      {"size_bytes", {}, true, into(a.size_bytes)},
      {"url", {}, true, into(a.url)},
  });
}

Status read_registry_entry(const Value& v, RegistryEntry& e) {
  return json::read_struct(v, "RegistryEntry", {
      {"name", {}, true, into(e.name)},
      {"manifest", {}, true, into(e.manifest)},
  });
}

}  // namespace

// Parses the text into a tree, then fills the manifest from it and checks the stem names. Both
// stages report errors as text, and a failure at any point drops the partly filled manifest. Keys
// marked false may be absent and then leave the member at its default; sample_rate also accepts
// the key sample_rate_hz.
base_core::expected<ModelManifest, std::string> parse_model_manifest(std::string_view text) {
  auto tree = json_core::parse(text);
  if (!tree) return base_core::unexpected(tree.error().to_string());
  ModelManifest m;
  auto read = json::read_struct(*tree, "ModelManifest", {
      {"name", {}, true, into(m.name)},
      {"version", {}, false, into(m.version)},
      {"backend", {}, false, into(m.backend)},
      {"format", {}, false, into(m.format)},
      {"opset", {}, false, into(m.opset)},
      {"sample_rate", "sample_rate_hz", true, into(m.sample_rate)},
      {"window", {}, true, into(m.window)},
      {"hop", {}, true, into(m.hop)},
      {"stems", {}, false, into(m.stems)},
      {"input_layout", {}, false, into(m.input_layout)},
      {"output_layout", {}, false, into(m.output_layout)},
      {"inputs", {}, false, [&m](const Value& v) { return json::read_list(v, m.inputs, read_io_desc); }},
      {"outputs", {}, false, [&m](const Value& v) { return json::read_list(v, m.outputs, read_io_desc); }},
      {"artifacts", {}, false, [&m](const Value& v) { return json::read_list(v, m.artifacts, read_artifact); }},
      {"entry", {}, false, into(m.entry)},
      {"url", {}, false, into(m.url)},
      {"sha256", {}, false, into(m.sha256)},
      {"filesize", {}, false, into(m.filesize)},
  });
  if (!read) return base_core::unexpected(read.error().to_string());
  // Stem names become file names of the separated audio: plain words only, so none can climb out
  // of the folder they are written to.
  for (const std::string& stem : m.stems) {
    // Spelled-out ASCII ranges keep the answer independent of the locale. "bass_2" and "other-mix"
    // pass, while "../x" fails on its first dot; an empty name or one above 64 bytes fails as
    // well.
    const bool plain = !stem.empty() && stem.size() <= 64 && std::all_of(stem.begin(), stem.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (!plain) return base_core::unexpected("stem name \"" + stem + "\" is not a plain name");
  }
  return m;
}

// Both keys are required, but an empty models list is accepted here; whether the default names a
// listed model only shows when resolve_manifest_url looks for it.
base_core::expected<Registry, std::string> parse_registry(std::string_view text) {
  auto tree = json_core::parse(text);
  if (!tree) return base_core::unexpected(tree.error().to_string());
  Registry r;
  auto read = json::read_struct(*tree, "Registry", {
      {"default", {}, true, into(r.default_model)},
      {"models", {}, true, [&r](const Value& v) { return json::read_list(v, r.models, read_registry_entry); }},
  });
  if (!read) return base_core::unexpected(read.error().to_string());
  return r;
}

// Picks the one file to fetch. A non-empty artifacts list takes precedence over the url, sha256
// and filesize members: entry must then equal an artifact's file, and may be empty only when there
// is a single artifact. Among artifacts with the same file the first wins.
base_core::expected<Artifact, std::string> ModelManifest::resolve_artifact() const {
  if (!artifacts.empty()) {
    if (!entry.empty()) {
      for (const Artifact& a : artifacts)
        if (a.file == entry) return a;
      return base_core::unexpected("entry '" + entry + "' not found in artifacts[]");
    }
    if (artifacts.size() == 1) return artifacts.front();
    return base_core::unexpected(std::string("multiple artifacts present but no 'entry' specified"));
  }
  if (!url.empty() && !sha256.empty() && filesize != 0) {
    const auto slash = url.rfind('/');
    return Artifact{slash == std::string::npos ? url : url.substr(slash + 1), sha256, filesize, url};
  }
  return base_core::unexpected(std::string("manifest missing artifacts and legacy url/sha256/filesize"));
}

}  // namespace sunder_core
