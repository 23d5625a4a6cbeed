#pragma once
// Whether the desktop prefers a dark or a light appearance, asked of the XDG desktop portal
// (gdbus) or of GNOME's settings (gsettings), polled off the GUI thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "wenlo_kit/theme/theme.hpp"

namespace wenlo_kit {

// "(<<uint32 1>>,)" from Settings.Read (or "(<uint32 1>,)" from ReadOne): 1 dark, 2 light,
// 0 no preference.
std::optional<ThemeMode> parse_portal_color_scheme(std::string_view output);
// "'prefer-dark'", "'prefer-light'", "'default'".
std::optional<ThemeMode> parse_gsettings_color_scheme(std::string_view output);

struct DesktopThemeProbe {
  std::filesystem::path gdbus;      // empty: not asked
  std::filesystem::path gsettings;  // empty: not asked
  std::chrono::milliseconds deadline{1500};  // a program still running then is killed
};

// The first of /usr/bin and /bin that holds each program (never a PATH lookup).
DesktopThemeProbe default_desktop_theme_probe();

// Runs the portal query, then gsettings when the portal gave no answer; None when neither did.
std::optional<ThemeMode> query_desktop_theme(const DesktopThemeProbe& probe);

// Standard output of a program run with these arguments (no shell), or nothing when it could
// not start, failed, or outlived the deadline.
std::optional<std::string> run_program_output(const std::filesystem::path& program,
                                              const std::vector<std::string>& args,
                                              std::chrono::milliseconds deadline);

// Polls the desktop every `interval` on its own thread; current() is a lock-free read.
// `changed` (optional) runs on that thread when the answer differs from the one before.
class DesktopThemeWatcher {
public:
  explicit DesktopThemeWatcher(DesktopThemeProbe probe = default_desktop_theme_probe(),
                               std::chrono::milliseconds interval = std::chrono::seconds(2),
                               std::function<void()> changed = {});
  ~DesktopThemeWatcher();
  DesktopThemeWatcher(const DesktopThemeWatcher&) = delete;
  DesktopThemeWatcher& operator=(const DesktopThemeWatcher&) = delete;

  std::optional<ThemeMode> current() const {
    const std::uint8_t v = current_.load(std::memory_order_relaxed);
    if (v == 0) return std::nullopt;
    return v == 1 ? ThemeMode::Dark : ThemeMode::Light;
  }
  // Number of finished queries, so a caller can wait for the first answer.
  unsigned polls() const { return polls_.load(std::memory_order_acquire); }

private:
  void run();

  DesktopThemeProbe probe_;
  std::chrono::milliseconds interval_;
  std::function<void()> changed_;
  std::atomic<std::uint8_t> current_{0};  // 0 none, 1 dark, 2 light
  std::atomic<unsigned> polls_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace wenlo_kit
