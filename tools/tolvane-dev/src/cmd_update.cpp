// update-check, update-download and update-prefs: the updater's release feed, verified download
// and preference file, without the window.
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base_core/version.hpp"
#include "command.hpp"
#include "tolvane_app_shell/update_product.hpp"
#include "update_kit_release/download.hpp"
#include "update_kit_release/prefs.hpp"
#include "update_kit_release/release_check.hpp"

namespace {

using nlohmann::json;
namespace ukr = update_kit_release;

// Prints to standard output, so a reader of the JSON finds either an error key or a result on the
// same stream.
int fail(const std::string& text) {
  std::cout << json{{"error", text}}.dump(2) << "\n";
  return 1;
}

struct Options {
  std::vector<std::string> positional;
  // Starts as this build's version. --current-version replaces it, so the feed can be asked as
  // though another version were installed.
  std::string current_version{base_core::kProductVersion};
  bool automatic = false;
  ukr::UpdateNetSeam seam;
  // The last unrecognised "--" argument, including a value option that came last with nothing
  // after it. Each command refuses to run while this is set.
  std::string bad;
};

// --ca-file and --resolve point the client at a developer's own HTTPS server; verification stays on.
Options parse_options(std::span<const std::string> args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--current-version" && has_value) o.current_version = args[++i];
    else if (a == "--ca-file" && has_value) o.seam.ca_file = args[++i];
    else if (a == "--resolve" && has_value) o.seam.connect_to.push_back(args[++i]);
    else if (a == "--automatic") o.automatic = true;
    else if (a.starts_with("--")) o.bad = a;
    else o.positional.push_back(a);
  }
  return o;
}

json download_json(const ukr::Download& d) {
  return json{{"version", d.version}, {"fileName", d.file_name}, {"size", d.size},       {"sha256", d.sha256},
              {"url", d.url},         {"platform", d.platform},  {"arch", d.arch},       {"kind", d.kind}};
}

// pending is written as null when there is none, so the key is present in either case.
json prefs_json(const ukr::Prefs& p) {
  return json{{"automatic", p.automatic}, {"last_check", p.last_check},
              {"pending", p.pending ? json(*p.pending) : json(nullptr)}};
}

const ukr::ProductInfo& product() { return tolvane_app_shell::update_product(); }

// The result has two layers: the outer one fails when the check itself failed, and the inner
// optional is empty when there is nothing to install.
int update_check(std::span<const std::string> args) {
  const Options o = parse_options(args);
  if (!o.bad.empty() || !o.positional.empty())
    return fail("usage: update-check [--current-version V] [--ca-file FILE] [--resolve HOST:443:127.0.0.1:PORT]");
  const auto outcome = ukr::check_for_updates(product(), o.current_version, ukr::kThisPlatform, o.seam);
  if (!outcome) return fail(outcome.error().to_string());
  // Built from the same product, version and platform as the check above, so the report shows
  // which address those arguments lead to.
  json out{{"url", ukr::feed_url(product(), o.current_version, ukr::kThisPlatform)}};
  if (!outcome->has_value()) out["outcome"] = "up_to_date";
  else out.update({{"outcome", "available"}, {"download", download_json(**outcome)}});
  std::cout << out.dump(2) << "\n";
  return 0;
}

// Runs the same check as update_check and downloads what it found. Having nothing to download is a
// success: it prints up_to_date and returns 0.
int update_download(std::span<const std::string> args) {
  const Options o = parse_options(args);
  if (!o.bad.empty() || !o.positional.empty())
    return fail("usage: update-download [--current-version V] [--ca-file FILE] [--resolve HOST:443:127.0.0.1:PORT]");
  const auto outcome = ukr::check_for_updates(product(), o.current_version, ukr::kThisPlatform, o.seam);
  if (!outcome) return fail(outcome.error().to_string());
  if (!outcome->has_value()) {
    std::cout << json{{"outcome", "up_to_date"}}.dump(2) << "\n";
    return 0;
  }
  // Refers into outcome, which must stay alive and unchanged until the report has been printed.
  const ukr::Download& record = **outcome;
  ukr::DownloadProgress progress;
  json reports = json::array();
  // Each call appends a two-number array, for example [1024, 4096] for 1024 of 4096 bytes. The
  // callback holds reports by reference, so reports has to outlive the download call, and it is
  // printed only after that call returns.
  progress.report = [&](std::uint64_t done, std::uint64_t total) { reports.push_back({done, total}); };
  const auto path = ukr::download_update(product(), record, progress, o.seam);
  if (!path) return fail(path.error().to_string());
  std::cout << json{{"outcome", "downloaded"}, {"path", path->string()}, {"download", download_json(record)},
                    {"reports", reports}}
                   .dump(2)
            << "\n";
  return 0;
}

// Turns the arguments into one action, runs it and prints the resulting preferences with the
// file's path. Two actions add a key of their own: proceed for record-check and cleared for
// reconcile.
int update_prefs(std::span<const std::string> args) {
  const Options o = parse_options(args);
  const bool well_formed = o.bad.empty() && o.positional.size() <= 2;
  // Malformed arguments become an empty action, which matches no branch below and so ends in the
  // usage text. No arguments at all mean show.
  const std::string action = !well_formed ? "" : o.positional.empty() ? "show" : o.positional[0];
  const std::string value = o.positional.size() > 1 ? o.positional[1] : "";
  const auto path = ukr::update_prefs_path(product());
  if (!path) return fail(path.error().to_string());
  json out{{"path", path->string()}};
  // Only a starting value: each branch below either assigns prefs or returns.
  ukr::PrefsResult<ukr::Prefs> prefs = ukr::Prefs{};
  // The conditions test the number of arguments as well as the action, so "show extra" falls
  // through to the usage text and is not quietly accepted.
  if (action == "show" && o.positional.size() <= 1) {
    prefs = ukr::load_prefs(*path);
  } else if (action == "set-automatic" && (value == "on" || value == "off")) {
    prefs = ukr::prefs_set_automatic(product(), value == "on");
  } else if (action == "record-check" && o.positional.size() == 1) {
    // The call returns the preferences together with a yes or no on going ahead, printed as
    // proceed. --automatic tells it which kind of check is being recorded.
    const auto recorded = ukr::prefs_record_check(product(), o.automatic);
    if (!recorded) return fail(recorded.error().to_string());
    prefs = recorded->first;
    out["proceed"] = recorded->second;
  } else if (action == "set-pending" && !value.empty()) {
    // Only the version comes from the command line; the other fields of the record keep their
    // initial values.
    ukr::Download d;
    d.version = value;
    prefs = ukr::prefs_set_pending(product(), d);
  } else if (action == "clear-pending" && !value.empty()) {
    prefs = ukr::prefs_clear_pending(product(), value);
  } else if (action == "reconcile" && o.positional.size() == 1) {
    // Compares the pending update with the current version. When a pending entry was cleared, its
    // version comes back as the second value.
    const auto reconciled = ukr::reconcile_pending_update(product(), o.current_version);
    if (!reconciled) return fail(reconciled.error().to_string());
    prefs = reconciled->first;
    // Both arms are wrapped in json because the conditional operator needs a common type for a
    // string and null.
    out["cleared"] = reconciled->second ? json(reconciled->second->to_string()) : json(nullptr);
    // The cached installer is removed only for a version that was just cleared; with nothing
    // cleared, the cache is left alone.
    if (reconciled->second) ukr::remove_cached_installer(product(), *reconciled->second, ukr::kThisPlatform);
  } else {
    return fail(
        "usage: update-prefs [show | set-automatic on|off | record-check [--automatic] | set-pending VERSION | "
        "clear-pending VERSION | reconcile [--current-version V]]");
  }
  // Catches failures of the branches that assign prefs directly. record-check and reconcile have
  // already returned their own errors by now.
  if (!prefs) return fail(prefs.error().to_string());
  out["prefs"] = prefs_json(*prefs);
  std::cout << out.dump(2) << "\n";
  return 0;
}

// Defined at namespace scope, so constructing the object ties the command's name and usage text to
// its function; nothing else here refers to it.
const tolvane_dev::Registration check_reg{
    "update-check", "update-check [--current-version V] [--ca-file FILE] [--resolve HOST:443:127.0.0.1:PORT]",
    &update_check};
const tolvane_dev::Registration download_reg{
    "update-download", "update-download [--current-version V] [--ca-file FILE] [--resolve HOST:443:127.0.0.1:PORT]",
    &update_download};
const tolvane_dev::Registration prefs_reg{
    "update-prefs",
    "update-prefs [show | set-automatic on|off | record-check [--automatic] | set-pending V | clear-pending V | "
    "reconcile [--current-version V]]",
    &update_prefs};

}  // namespace
