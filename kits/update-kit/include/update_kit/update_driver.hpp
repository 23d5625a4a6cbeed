#pragma once
// The updater's work on the GUI thread each frame: the record on first use, the daily automatic
// check, the dialog's actions and its closing.
#include <functional>
#include <string_view>
#include <vector>

#include "update_kit/update_services.hpp"
#include "update_kit/update_shared.hpp"
#include "update_kit/update_state.hpp"

namespace wenlo_kit {
class Context;
class Ui;
}  // namespace wenlo_kit

namespace update_kit {

// What the dialog draws from: a copy, never the record itself.
struct UpdateDialogView {
  const UpdateState& state;
  std::string_view current_version;
  bool automatic = false;
};

// The user's actions in the order they were made this frame, and whether the dialog closed.
struct UpdateDialogResult {
  std::vector<UpdateAction> actions;
  bool closed = false;
};

using DrawUpdateDialog = std::function<UpdateDialogResult(wenlo_kit::Ui& ui, const UpdateDialogView& view)>;

// The operations the product's record is made with on first use (the system's when none were
// set).
void set_update_services(wenlo_kit::Context& ctx, const ProductInfo& product, UpdateServices services);

// Once per frame: makes the product's record on first use, starts the daily check when due
// (else asks for a repaint when it falls due) and, while the dialog is open, draws it and
// carries out what it returns.
void run_update_frame(wenlo_kit::Ui& ui, const ProductInfo& product, std::string_view current_version,
                      const DrawUpdateDialog& draw);

// The window's record of the product, or null before the first frame made it.
UpdateHandle find_update_record(const wenlo_kit::Context& ctx, const ProductInfo& product);

// Stops and joins a running download and drops the record; for quitting. Dropping the context
// does the same.
void close_updates(wenlo_kit::Context& ctx, const ProductInfo& product);

}  // namespace update_kit
