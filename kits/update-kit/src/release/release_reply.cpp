/*
 * Turns the service's JSON text into a Reply, with the offered Download nested inside it. Each
 * record is described by a list of fields that write straight into a local struct, which is
 * returned once read_record has accepted the value. Only shape and types are settled here; whether
 * the values agree with each other and with the request is for check_release.
 */
#include "release_reply.hpp"

#include "json_core/parse.hpp"
#include "record_reader.hpp"

namespace update_kit_release {
namespace {

using json_core::Read;
using json_core::Value;

Read<Download> read_download(const Value& v) {
  Download d;
  // The fields hold references into d, so d has to be declared first and stay in place until
  // read_record is done. Their order matters too, because a record may also arrive as a plain
  // array of values.
  const json::Field fields[] = {
      json::field("version", d.version, json_core::read_string),
      json::field("fileName", d.file_name, json_core::read_string),
      json::field("size", d.size, json_core::read_u64),
      json::field("sha256", d.sha256, json_core::read_string),
      json::field("url", d.url, json_core::read_string),
      json::field("platform", d.platform, json_core::read_string),
      json::field("arch", d.arch, json_core::read_string),
      json::field("kind", d.kind, json_core::read_string),
  };
  TRY_VOID(json::read_record(v, "Download", fields));
  return d;
}

}  // namespace

Read<Reply> read_reply(std::string_view body) {
  const Value tree = TRY(json_core::parse(body));
  Reply r;
  // The download is the one field that may be missing, and r.download then stays empty. A missing
  // updateAvailable is an error, not a false.
  const json::Field fields[] = {
      json::field("product", r.product, json_core::read_string),
      json::field("currentVersion", r.current_version, json_core::read_string),
      json::field("latestVersion", r.latest_version, json_core::read_string),
      json::field("channel", r.channel, json_core::read_string),
      json::field("updateAvailable", r.update_available, json_core::read_bool),
      json::field(
          "download", r.download, [](const Value& v) { return json_core::read_optional(v, read_download); }, false),
  };
  TRY_VOID(json::read_record(tree, "Reply", fields));
  return r;
}

}  // namespace update_kit_release
