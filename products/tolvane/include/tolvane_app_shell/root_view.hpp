#pragma once
// The whole main window, once per pass: title bar and menus on top, the status strip at the
// bottom, the workspace page between them, the resize borders, the startup sheet and the modal
// layer with the toasts. The workspace's own views plug in as hooks.
#include <functional>

#include "tolvane_app_shell/app_keys.hpp"
#include "tolvane_app_shell/window_chrome.hpp"

namespace tolvane_app_shell {

using ViewHook = std::function<void(wenlo_kit::Ui& ui, const ViewModel& model, UiState& state, ActionList& actions)>;

struct ShellHooks {
  // The whole page between the title bar and the status strip (12 px from the window's sides,
  // 8 px from the bars). Without it the page is the shell's own workspace column: the transport
  // strip, the error callout, and the waveform above the editor in a split, from the three
  // hooks below.
  ViewHook page;
  ViewHook transport;
  ViewHook waveform;
  ViewHook editor;
  // The menu bar's row inside the title bar (default: the five headings).
  MenuRow menus;
  // Over the page: the startup sheet, then the modal dialogs under the toasts.
  ViewHook startup;
  ViewHook modals;
  // Runs after the dispatch of every pass the toolkit keeps (the updater's driver).
  std::function<void(wenlo_kit::Ui& root)> updater;
  // Who else holds the keyboard this frame (an open popup, a focused widget).
  std::function<app_keys::KeyOwners(wenlo_kit::Context& ctx)> key_owners;
};

// Draws the window; returns true when a view wants another frame.
bool root_view(wenlo_kit::Ui& root, const ViewModel& model, UiState& state, ActionList& actions, const ShellHooks& hooks);

}  // namespace tolvane_app_shell
