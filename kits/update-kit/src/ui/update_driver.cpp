/*
 * Runs one product's updater from inside the window's frame loop. A frame finds or creates the
 * shared record, decides under its mutex whether the daily check is due, and draws the dialog from
 * a copy of the state. The actions the dialog returns are carried out after drawing, and slow work
 * goes to threads that write their outcome into the same record and ask for a repaint. Service
 * calls other than reading the clock are made without the mutex, so the window and the tasks do
 * not hold each other up. Dropping the record's entry from the context's memory stops the tasks.
 */
#include "update_kit/update_driver.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "update_kit_release/update_platform.hpp"
#include "wenlo_kit/ui/context.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace update_kit {
namespace {

namespace rel = update_kit_release;

// The window's memory keeps one record per product, under the product's own ids (asked every
// frame, so derived without building a string).
wenlo_kit::WidgetId plugin_id(const ProductInfo& product) {
  return wenlo_kit::WidgetId::from_string(product.id_prefix).child("record");
}
wenlo_kit::WidgetId services_id(const ProductInfo& product) {
  return wenlo_kit::WidgetId::from_string(product.id_prefix).child("services");
}

// Stops the record's download when the last copy of the plug-in goes, with the context.
struct TaskStopper {
  explicit TaskStopper(UpdateHandle s) : shared(std::move(s)) {}
  TaskStopper(const TaskStopper&) = delete;
  TaskStopper& operator=(const TaskStopper&) = delete;
  ~TaskStopper() { stop_update_tasks(*shared); }
  UpdateHandle shared;
};

// Copies share one stopper, so only the last one to go joins threads. Tasks hold the record's
// handle but not the stopper: a running task keeps the record alive without holding back the stop.
struct UpdatePlugin {
  UpdateHandle shared;
  std::shared_ptr<TaskStopper> stopper;
};

// Services left by set_update_services are taken out of memory here, so they must be put there
// before the first frame. No lock is needed, as no other thread has the record yet.
UpdateHandle create_record(wenlo_kit::Context& ctx, const ProductInfo& product, std::string_view current_version) {
  auto shared = std::make_shared<UpdateShared>();
  shared->product = product;
  shared->current_version = std::string(current_version);
  shared->platform = rel::kThisPlatform;
  shared->services = ctx.memory().take<UpdateServices>(services_id(product)).value_or(system_update_services());
  shared->repaint = &ctx.repaint_signal();

  auto reconciled = shared->services.reconcile_pending(product, current_version);
  if (!reconciled) {
    // With automatic off, the daily rule starts no check. Otherwise a last check of 0 would count
    // as long past and a new check would replace this error at once.
    shared->prefs = Prefs{false, 0, std::nullopt};
    shared->state = state::Failed{reconciled.error()};
  } else {
    auto& [prefs, cleared] = *reconciled;
    if (cleared) shared->services.remove_cached_installer(product, *cleared, shared->platform);
    shared->prefs = prefs;
    if (prefs.pending) {
      shared->state = state::Incomplete{};
    } else {
      shared->state = state::Idle{};
    }
  }
  // Only an unfinished hand-off opens the dialog unasked; a failed reconcile waits until the user
  // opens it.
  shared->dialog_open = std::holds_alternative<state::Incomplete>(shared->state);
  ctx.memory().put(plugin_id(product), UpdatePlugin{shared, std::make_shared<TaskStopper>(shared)});
  return shared;
}

// Other states are left out because a check overwrites the state with Checking, which would lose
// an offered or finished download or disturb a running task.
bool daily_check_may_start(const UpdateState& state) {
  return std::holds_alternative<state::Idle>(state) || std::holds_alternative<state::UpToDate>(state) ||
         std::holds_alternative<state::Failed>(state);
}

void carry_out(const UpdateHandle& shared, const UpdateAction& action, const UpdateState& snapshot) {
  UpdateShared& s = *shared;
  if (auto* set = std::get_if<action::SetAutomatic>(&action)) {
    auto prefs = s.services.set_automatic(s.product, set->value);
    std::lock_guard lock(s.mutex);
    if (prefs) {
      s.prefs = std::move(*prefs);
    } else {
      s.state = state::Failed{prefs.error()};
    }
  } else if (std::holds_alternative<action::CheckNow>(action)) {
    start_update_check(shared, false);
  } else if (auto* download = std::get_if<action::Download>(&action)) {
    {
      // Set before the thread starts; set afterwards, it could overwrite a progress report or even
      // the final outcome.
      std::lock_guard lock(s.mutex);
      s.state = state::Downloading{0, download->download.size};
    }
    spawn_update_download(DownloadTask{download->download, shared, {}});
  } else if (auto* install = std::get_if<action::Install>(&action)) {
    {
      std::lock_guard lock(s.mutex);
      s.state = state::Installing{};
    }
    spawn_update_install(InstallTask{install->download, install->installer_path, shared});
  } else if (auto* reveal = std::get_if<action::RevealInstaller>(&action)) {
    auto revealed = s.services.reveal_installer(reveal->installer_path);
    // Only a failed reveal changes the state, adding its error text to the download the dialog was
    // showing.
    auto* downloaded = std::get_if<state::Downloaded>(&snapshot);
    if (!revealed && downloaded != nullptr) {
      std::lock_guard lock(s.mutex);
      s.state = state::Downloaded{downloaded->download, downloaded->installer_path, revealed.error()};
    }
  }
}

// Dismissing the did-not-complete notice forgets the recorded hand-off.
void close_dialog(const UpdateHandle& shared) {
  UpdateShared& s = *shared;
  std::optional<std::string> pending;
  {
    std::lock_guard lock(s.mutex);
    s.dialog_open = false;
    if (std::holds_alternative<state::Incomplete>(s.state)) {
      s.state = state::Idle{};
      // Taken out under the lock, so the slower clear_pending can run after the lock is released.
      pending = std::exchange(s.prefs.pending, std::nullopt);
    }
  }
  if (!pending) return;
  if (auto prefs = s.services.clear_pending(s.product, *pending)) {
    std::lock_guard lock(s.mutex);
    s.prefs = std::move(*prefs);
  }
}

}  // namespace

// Only create_record reads this entry, so a call made while a record exists does not change that
// record's services.
void set_update_services(wenlo_kit::Context& ctx, const ProductInfo& product, UpdateServices services) {
  ctx.memory().put(services_id(product), std::move(services));
}

// Null before the first run_update_frame and again after close_updates.
UpdateHandle find_update_record(const wenlo_kit::Context& ctx, const ProductInfo& product) {
  auto plugin = ctx.memory().get<UpdatePlugin>(plugin_id(product));
  return plugin ? plugin->shared : nullptr;
}

void close_updates(wenlo_kit::Context& ctx, const ProductInfo& product) {
  // Taking the plug-in out drops the last copy, whose stopper joins the download.
  (void)ctx.memory().take<UpdatePlugin>(plugin_id(product));
}

void run_update_frame(wenlo_kit::Ui& ui, const ProductInfo& product, std::string_view current_version,
                      const DrawUpdateDialog& draw) {
  wenlo_kit::Context& ctx = ui.ctx();
  UpdateHandle shared = find_update_record(ctx, product);
  if (!shared) shared = create_record(ctx, product, current_version);

  // The state is copied only for the dialog: most frames have none open and copy nothing.
  UpdateState snapshot;
  bool automatic = false;
  bool may_check = false;
  bool dialog_open = false;
  std::uint64_t remaining = 0;
  {
    std::lock_guard lock(shared->mutex);
    std::uint64_t now = shared->services.now();
    automatic = shared->prefs.automatic;
    may_check = daily_check_may_start(shared->state);
    dialog_open = shared->dialog_open && draw;
    if (dialog_open) snapshot = shared->state;
    std::uint64_t last = shared->prefs.last_check;
    // A last check in the future means the clock was turned back: check now.
    if (now >= last && now - last <= rel::kCheckIntervalSecs) remaining = rel::kCheckIntervalSecs - (now - last);
  }

  if (automatic && may_check) {
    if (remaining == 0) {
      start_update_check(shared, true);
    } else {
      // A window that draws only on demand may have no frame when the check falls due, so one is
      // requested for that moment.
      ctx.request_repaint_after(static_cast<double>(remaining));
    }
  }

  if (!dialog_open) return;
  UpdateDialogResult result = draw(ui, UpdateDialogView{snapshot, shared->current_version, automatic});
  for (const UpdateAction& action : result.actions) carry_out(shared, action, snapshot);
  // Closing comes last and sees the state the actions left: if a new check has replaced the
  // Incomplete notice, the recorded hand-off is kept.
  if (result.closed) close_dialog(shared);
}

}  // namespace update_kit
