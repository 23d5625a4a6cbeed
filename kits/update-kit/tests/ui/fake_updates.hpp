/*
 * Lets update tests run the real per-frame driver while the services behind it answer from one
 * shared, scripted state. A test sets results, delays or errors in that state, runs frames through
 * a window, and then looks at the driver's record, the stored preferences or the noted calls.
 * Services may run on threads the driver starts, so the shared state and the record each have a
 * mutex. Frames advance only when the test asks for one, while the worker threads go on between
 * them.
 */
#pragma once
// Stand-ins for the preference file, the service, the download, the hand-off, the reveal and
// thread creation, and a headless window that runs the per-frame driver with a scripted dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "update_kit/update_driver.hpp"
#include "update_kit_testing/test_product.hpp"
#include "wenlo_kit_testing/harness.hpp"

namespace update_kit_test {

using namespace update_kit;
using update_kit_release::SemVer;

// The fake clock starts here and stands still unless a test moves it, so recorded check times can
// be compared exactly.
inline constexpr std::uint64_t kNow = 1'800'000'000;
inline const ProductInfo& kProduct = update_kit_release::testing::test_product();

// The values follow the field order of Download, so a change of that order has to be repeated
// here. The size of 10 makes the fake download report 5 of 10.
inline Download release(std::string version = "0.1.13") {
  return Download{version, "Tolvane-" + version + "-x86_64.AppImage", 10, std::string(64, 'a'),
                  "https://downloads.test/" + version, "linux-x64", "x86_64", "appimage"};
}

struct FakeWorld {
  // Guards the fields below while service threads may be running. It can't be locked twice by one
  // thread, so code that holds it must not call note or change.
  std::mutex mutex;
  Prefs file;  // updates.json as the fakes keep it
  std::uint64_t now = kNow;
  std::optional<std::string> reconcile_error;
  std::optional<SemVer> reconcile_cleared;
  std::vector<std::string> removed_installers;
  std::optional<std::string> prefs_error;  // every change fails with it
  // When false, recording a check succeeds but leaves last_check alone and hands back false beside
  // the preferences.
  bool record_proceeds = true;
  TextResult<std::optional<Download>> check_result = std::optional<Download>{};
  std::chrono::milliseconds check_delay{0};  // how long the check takes
  bool check_blocks = false;                 // the check waits for its stop
  // The download: reports half, then gives this; or waits for the stop when blocking.
  TextResult<std::filesystem::path> download_result = std::filesystem::path("/cache/installer");
  bool download_blocks = false;
  // Set just before the fake download returns, whether it finished or was stopped, so a test can
  // see that the worker got out of it.
  bool download_returned = false;
  std::optional<std::string> launch_error;
  std::optional<std::string> reveal_error;
  std::optional<std::string> thread_error;
  // Holds checks, recorded checks and cleared pending versions, in the order they came. The other
  // services leave no entry.
  std::vector<std::string> calls;

  void note(std::string call) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
  }
  // Runs the change under the lock and returns what it returns. A set prefs_error comes back
  // before the change runs, so the stored preferences stay as they were. Callers name T
  // themselves, because it can't be deduced from a lambda.
  template <class T>
  TextResult<T> change(const std::function<T(Prefs&)>& fn) {
    std::lock_guard lock(mutex);
    if (prefs_error) return base_core::unexpected(*prefs_error);
    return fn(file);
  }
};

// Each service holds its own share of the world, which therefore outlives the window for as long
// as a service is still kept.
inline UpdateServices fake_services(const std::shared_ptr<FakeWorld>& w) {
  UpdateServices s;
  s.now = [w] {
    std::lock_guard lock(w->mutex);
    return w->now;
  };
  s.reconcile_pending = [w](const ProductInfo&, std::string_view)
      -> TextResult<std::pair<Prefs, std::optional<SemVer>>> {
    std::lock_guard lock(w->mutex);
    if (w->reconcile_error) return base_core::unexpected(*w->reconcile_error);
    // Hands back what the test prepared and changes nothing: a version reported as cleared isn't
    // removed from the stored preferences here.
    return std::pair{w->file, w->reconcile_cleared};
  };
  s.remove_cached_installer = [w](const ProductInfo&, const SemVer& v, update_kit_release::UpdatePlatform p) {
    std::lock_guard lock(w->mutex);
    w->removed_installers.push_back(v.to_string() + "/" + std::to_string(static_cast<int>(p)));
  };
  s.set_automatic = [w](const ProductInfo&, bool value) {
    return w->change<Prefs>([&](Prefs& f) {
      f.automatic = value;
      return f;
    });
  };
  s.record_check = [w](const ProductInfo&, bool automatic) {
    // Noted before the change, so an attempt that then fails is in the list as well.
    w->note(automatic ? "record automatic" : "record manual");
    return w->change<std::pair<Prefs, bool>>([&](Prefs& f) {
      // Reads the time directly because the lock is already held; going through the now service
      // would lock it a second time.
      if (w->record_proceeds) f.last_check = w->now;
      return std::pair{f, w->record_proceeds};
    });
  };
  s.set_pending = [w](const ProductInfo&, const Download& d) {
    return w->change<Prefs>([&](Prefs& f) {
      f.pending = d.version;
      return f;
    });
  };
  s.clear_pending = [w](const ProductInfo&, std::string_view version) {
    w->note("clear " + std::string(version));
    return w->change<Prefs>([&](Prefs& f) {
      // Clears only the version that was named. With 0.1.14 pending, clearing 0.1.13 leaves it in
      // place.
      if (f.pending == version) f.pending.reset();
      return f;
    });
  };
  s.check = [w](const ProductInfo&, std::string_view, update_kit_release::UpdatePlatform,
                 const base_core::CancelToken& stop) -> TextResult<std::optional<Download>> {
    w->note("check");
    std::chrono::milliseconds delay;
    bool blocks = false;
    {
      // Copies the settings and lets go of the lock, so the test can still reach the world while
      // the check sleeps or blocks.
      std::lock_guard lock(w->mutex);
      delay = w->check_delay;
      blocks = w->check_blocks;
    }
    // A stop doesn't shorten this delay; it is looked at only in the blocking case below.
    std::this_thread::sleep_for(delay);
    if (blocks) {
      // A service that never answers: only the stop ends the wait.
      while (!stop.is_cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return base_core::unexpected(std::string("operation cancelled"));
    }
    std::lock_guard lock(w->mutex);
    // Read after the delay, so a result the test sets in the meantime is the one returned.
    return w->check_result;
  };
  s.download = [w](const ProductInfo&, const Download& d, update_kit_release::DownloadProgress& progress)
      -> TextResult<std::filesystem::path> {
    progress.report(d.size / 2, d.size);
    bool blocks = false;
    {
      std::lock_guard lock(w->mutex);
      blocks = w->download_blocks;
    }
    // Stays the answer when a blocking download sees its stop; the other paths replace it.
    TextResult<std::filesystem::path> result = base_core::unexpected(std::string("The download was stopped."));
    if (blocks) {
      // Bounds the wait, so a test whose stop never arrives ends with its own error text and
      // doesn't hang.
      auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!progress.stop.is_cancelled() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (!progress.stop.is_cancelled()) result = base_core::unexpected(std::string("never stopped"));
    } else {
      // This lock ends with the else block, before the same mutex is taken again below.
      std::lock_guard lock(w->mutex);
      result = w->download_result;
    }
    std::lock_guard lock(w->mutex);
    w->download_returned = true;
    return result;
  };
  s.launch_installer = [w](const ProductInfo&, const std::filesystem::path&, const Download&) -> TextResult<void> {
    std::lock_guard lock(w->mutex);
    if (w->launch_error) return base_core::unexpected(*w->launch_error);
    return {};
  };
  s.reveal_installer = [w](const std::filesystem::path&) -> TextResult<void> {
    std::lock_guard lock(w->mutex);
    if (w->reveal_error) return base_core::unexpected(*w->reveal_error);
    return {};
  };
  s.start_thread = [w](std::function<void()> body) -> TextResult<std::thread> {
    std::lock_guard lock(w->mutex);
    // The thread body is then never run, as if the system had refused the thread.
    if (w->thread_error) return base_core::unexpected(*w->thread_error);
    return std::thread(std::move(body));
  };
  return s;
}

// One window: the driver runs in every frame; the dialog fake hands back what the test queued.
class UpdateWindow {
public:
  explicit UpdateWindow(std::shared_ptr<FakeWorld> world = std::make_shared<FakeWorld>())
      : world_(std::move(world)) {
    // Puts the fakes in place before the first frame can ask for a service.
    update_kit::set_update_services(harness_.ctx(), kProduct, fake_services(world_));
  }

  // Gives the world without locking it. A test has to take its mutex while a service may be
  // running on another thread.
  FakeWorld& world() { return *world_; }
  wenlo_kit::Context& ctx() { return harness_.ctx(); }
  UpdateHandle record() { return find_update_record(harness_.ctx(), kProduct); }

  // Runs a frame; actions and close reach the dialog if it is open.
  const wenlo_kit_testing::FrameRecord& frame(std::vector<UpdateAction> actions = {}, bool close = false) {
    // Reset for each frame, so drawn() speaks of the latest one only.
    drawn_ = false;
    return harness_.frame([&](wenlo_kit::Ui& ui) {
      run_update_frame(ui, kProduct, "0.1.12", [&](wenlo_kit::Ui&, const UpdateDialogView& view) {
        drawn_ = true;
        drawn_state_ = view.state.index();
        // The actions are handed over from inside the dialog. If the driver doesn't draw it in
        // this frame they are lost, not kept for the next.
        return UpdateDialogResult{actions, close};
      });
    });
  }
  bool drawn() const { return drawn_; }

  // Returns a copy made under the record's lock, so the caller can look at it while workers go on.
  UpdateState state() {
    auto r = record();
    std::lock_guard lock(r->mutex);
    return r->state;
  }
  bool dialog_open() {
    auto r = record();
    std::lock_guard lock(r->mutex);
    return r->dialog_open;
  }
  Prefs prefs() {
    auto r = record();
    std::lock_guard lock(r->mutex);
    return r->prefs;
  }
  // Writes straight into the record and past the services, to start a test from a given state.
  // Without preferences the ones already there stay.
  void set(UpdateState s, std::optional<Prefs> prefs = std::nullopt) {
    auto r = record();
    std::lock_guard lock(r->mutex);
    r->state = std::move(s);
    if (prefs) r->prefs = *prefs;
  }
  // Waits (bounded generously: the machine may be loaded) until the state has that tag.
  bool wait_for(std::size_t tag) {
    // Runs no frames while it waits, so it sees only changes made by other threads. The lock is
    // taken afresh for each look, which leaves the workers room to write.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
      if (state().index() == tag) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

private:
  std::shared_ptr<FakeWorld> world_;
  wenlo_kit_testing::Harness harness_;
  bool drawn_ = false;
  std::size_t drawn_state_ = 0;
};

// Finds the tag from the type, so tests don't depend on the order of the states in the variant.
// The state type must be default constructible.
template <class S>
std::size_t tag_of() {
  return UpdateState(S{}).index();
}

}  // namespace update_kit_test
