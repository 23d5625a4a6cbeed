// The manifest's JSON form. Read straight from the entry's text with record rules: unknown keys
// skipped, a key given twice refused, errors carrying the reader's " at line L column C".
#include <set>

#include "json_core/parse.hpp"
#include "json_core/read.hpp"
#include "json_core/write.hpp"
#include "tolvane_engine/project/bundle_format.hpp"

namespace tolvane_engine {
namespace {

using json_core::Error;
using json_core::Read;
using json_core::Value;

// The key names must stay identical to those asset_from_json looks for, or written bundles could
// not be read back.
json_core::Value asset_to_json(const TolvaneBundleAsset& a) {
  Value v = Value::object();
  v.push("entry", Value::string(a.entry));
  v.push("originalName", Value::string(a.original_name));
  v.push("mediaType", Value::string(a.media_type));
  v.push("sizeBytes", Value::u64(a.size_bytes));
  v.push("sha256", Value::string(a.sha256));
  return v;
}

// Walks an object's members in document order, refusing repeated keys of the record.
template <class Visit>
Read<void> visit_fields(const json_core::Object& members, std::initializer_list<std::string_view> known,
                        Visit&& visit) {
  // Holds views of the members' keys, which stay valid because the object outlives this call.
  std::set<std::string_view> seen;
  for (const auto& m : members) {
    bool is_known = false;
    for (auto k : known) is_known = is_known || m.key == k;
    // Unknown keys leave before the duplicate test, so a repeated unknown key is no error here.
    if (!is_known) continue;
    // Tested before the visit, so the second value of a repeated key is never decoded and cannot
    // overwrite the first.
    if (!seen.insert(m.key).second) return base_core::unexpected(json_core::duplicate_field(m.key, m));
    auto ok = visit(m);
    if (!ok) return ok;
  }
  return {};
}

// Collects the fields in optionals so that an absent key can be told from an empty string or a
// size of 0. Missing keys are reported in the fixed order below, whatever order the JSON has.
Read<TolvaneBundleAsset> asset_from_json(const Value& value) {
  const json_core::Object* members = TRY(json_core::read_object(value, "struct TolvaneBundleAsset"));
  std::optional<std::string> entry, original_name, media_type, sha256;
  std::optional<std::uint64_t> size_bytes;
  TRY_VOID(visit_fields(*members, {"entry", "originalName", "mediaType", "sizeBytes", "sha256"},
                        [&](const json_core::Member& m) -> Read<void> {
                          // TRY returns from the lambda, not from asset_from_json; visit_fields
                          // then stops and hands the error on.
                          if (m.key == "entry") entry = TRY(json_core::read_string(m.value));
                          else if (m.key == "originalName") original_name = TRY(json_core::read_string(m.value));
                          else if (m.key == "mediaType") media_type = TRY(json_core::read_string(m.value));
                          else if (m.key == "sizeBytes") size_bytes = TRY(json_core::read_u64(m.value));
                          else sha256 = TRY(json_core::read_string(m.value));
                          return {};
                        }));
  if (!entry) return base_core::unexpected(json_core::missing_field("entry", value));
  if (!original_name) return base_core::unexpected(json_core::missing_field("originalName", value));
  if (!media_type) return base_core::unexpected(json_core::missing_field("mediaType", value));
  if (!size_bytes) return base_core::unexpected(json_core::missing_field("sizeBytes", value));
  if (!sha256) return base_core::unexpected(json_core::missing_field("sha256", value));
  return TolvaneBundleAsset{*entry, *original_name, *media_type, *size_bytes, *sha256};
}

// Treats the object as a map, not a record: any key is taken as a stem id, and
// validate_bundle_manifest later refuses all but "drums" and "other".
Read<std::map<std::string, TolvaneBundleAsset>> stems_from_json(const Value& value) {
  const json_core::Object* members = TRY(json_core::read_object(value, "a map"));
  std::map<std::string, TolvaneBundleAsset> stems;
  // If a key appears twice among the members, the later asset replaces the earlier one, unlike the
  // record fields handled by visit_fields.
  for (const auto& m : *members) stems.insert_or_assign(m.key, TRY(asset_from_json(m.value)));
  return stems;
}

Read<TolvaneBundleManifest> manifest_from_json(const Value& value) {
  const json_core::Object* members = TRY(json_core::read_object(value, "struct TolvaneBundleManifest"));
  TolvaneBundleManifest out;
  // The manifest's plain fields cannot show whether they were set, so the keys met are noted here
  // for the check after the walk.
  std::set<std::string_view> present;
  TRY_VOID(visit_fields(*members,
                        {"bundleVersion", "product", "projectSchemaVersion", "projectEntry", "projectSizeBytes",
                         "projectSha256", "source", "stems"},
                        [&](const json_core::Member& m) -> Read<void> {
                          present.insert(m.key);
                          if (m.key == "bundleVersion") out.bundle_version = TRY(json_core::read_u32(m.value));
                          else if (m.key == "product") out.product = TRY(json_core::read_string(m.value));
                          else if (m.key == "projectSchemaVersion")
                            out.project_schema_version = TRY(json_core::read_u32(m.value));
                          else if (m.key == "projectEntry") out.project_entry = TRY(json_core::read_string(m.value));
                          else if (m.key == "projectSizeBytes")
                            out.project_size_bytes = TRY(json_core::read_u64(m.value));
                          else if (m.key == "projectSha256") out.project_sha256 = TRY(json_core::read_string(m.value));
                          else if (m.key == "source") out.source = TRY(json_core::read_optional(m.value, asset_from_json));
                          else out.stems = TRY(stems_from_json(m.value));
                          return {};
                        }));
  // "source" and "stems" are left out on purpose: a manifest without them is readable, and their
  // fields stay as constructed. The first absent key in this order is the one reported.
  for (std::string_view key : {"bundleVersion", "product", "projectSchemaVersion", "projectEntry",
                               "projectSizeBytes", "projectSha256"})
    if (!present.count(key)) return base_core::unexpected(json_core::missing_field(key, value));
  return out;
}

}  // namespace

// Produces the text parse_bundle_manifest reads. It does not validate, so a manifest with bad
// values is written as it stands.
std::string write_bundle_manifest(const TolvaneBundleManifest& manifest) {
  Value v = Value::object();
  v.push("bundleVersion", Value::u64(manifest.bundle_version));
  v.push("product", Value::string(manifest.product));
  v.push("projectSchemaVersion", Value::u64(manifest.project_schema_version));
  v.push("projectEntry", Value::string(manifest.project_entry));
  v.push("projectSizeBytes", Value::u64(manifest.project_size_bytes));
  v.push("projectSha256", Value::string(manifest.project_sha256));
  // The key is omitted altogether when there is no source, whereas "stems" is written even when
  // empty. The reader accepts both forms.
  if (manifest.source) v.push("source", asset_to_json(*manifest.source));
  Value stems = Value::object();
  // Stems follow the map's key order, so equal manifests give equal text.
  for (const auto& [id, asset] : manifest.stems) stems.push(id, asset_to_json(asset));
  v.push("stems", std::move(stems));
  return json_core::write_pretty(v);
}

// Works in two stages, text to JSON tree and tree to record, and flattens the errors of both into
// a string. Success means only that the shape is right; versions, sizes, digests and names are
// judged by validate_bundle_manifest.
base_core::expected<TolvaneBundleManifest, std::string> parse_bundle_manifest(std::string_view bytes) {
  auto tree = json_core::parse(bytes);
  if (!tree) return base_core::unexpected(tree.error().to_string());
  auto manifest = manifest_from_json(*tree);
  if (!manifest) return base_core::unexpected(manifest.error().to_string());
  return std::move(manifest).value();
}

}  // namespace tolvane_engine
