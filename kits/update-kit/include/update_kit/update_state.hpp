#pragma once
// What the update dialog shows, what it asks for, and what a background task hands back.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "update_kit_release/release_record.hpp"

namespace update_kit {

using update_kit_release::Download;

namespace state {
struct Idle {
  bool operator==(const Idle&) const = default;
};
struct Checking {
  bool operator==(const Checking&) const = default;
};
struct UpToDate {
  bool operator==(const UpToDate&) const = default;
};
struct Available {
  Download download;
  bool operator==(const Available&) const = default;
};
struct Downloading {
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;  // the release record's size
  bool operator==(const Downloading&) const = default;
};
struct Downloaded {
  Download download;
  std::filesystem::path installer_path;
  std::optional<std::string> install_error;  // the last hand-off or reveal failure
  bool operator==(const Downloaded&) const = default;
};
struct Installing {
  bool operator==(const Installing&) const = default;
};
// The hand-off is armed and waits for the application to quit.
struct Ready {
  bool operator==(const Ready&) const = default;
};
struct Failed {
  std::string message;
  bool operator==(const Failed&) const = default;
};
// A recorded hand-off whose version is newer than the one running.
struct Incomplete {
  bool operator==(const Incomplete&) const = default;
};
}  // namespace state

// The alternatives in this order; the index is the state's tag.
using UpdateState = std::variant<state::Idle, state::Checking, state::UpToDate, state::Available, state::Downloading,
                                 state::Downloaded, state::Installing, state::Ready, state::Failed, state::Incomplete>;

namespace action {
struct SetAutomatic {
  bool value = false;
  bool operator==(const SetAutomatic&) const = default;
};
struct CheckNow {
  bool operator==(const CheckNow&) const = default;
};
struct Download {
  update_kit_release::Download download;
  bool operator==(const Download&) const = default;
};
struct Install {
  update_kit_release::Download download;
  std::filesystem::path installer_path;
  bool operator==(const Install&) const = default;
};
struct RevealInstaller {
  std::filesystem::path installer_path;
  bool operator==(const RevealInstaller&) const = default;
};
}  // namespace action

using UpdateAction =
    std::variant<action::SetAutomatic, action::CheckNow, action::Download, action::Install, action::RevealInstaller>;

// A task's result: a state (Idle, UpToDate, Available, Downloaded or Ready), or an error text
// that becomes Failed.
struct UpdateOutcome {
  std::variant<UpdateState, std::string> value;

  static UpdateOutcome error(std::string text) { return {std::move(text)}; }
};

// The state an outcome leaves.
UpdateState outcome_state(UpdateOutcome outcome);

}  // namespace update_kit
