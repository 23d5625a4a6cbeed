// The whole updater in one window against a loopback stand-in for the maker's service: the
// daily check, the dialog's download and install buttons, the real feed, download, preference
// file and hand-off.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base_core/sha256.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "update_kit/update_dialog.hpp"
#include "update_kit_testing/service.hpp"
#include "update_kit_testing/user_dirs.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

namespace {

using namespace update_kit;
using Answer = tolvane_testing::LoopbackServer::Answer;
using wenlo_kit_testing::FrameRecord;

namespace rt = update_kit_release::testing;

const ProductInfo& kProduct = rt::test_product();

constexpr wenlo_kit::ThemeKey kStill =
    wenlo_kit::make_theme_key(wenlo_kit::KitAccent::Blue, wenlo_kit::ThemePreference::Dark, true, true);

const std::string kFile = "tolvane-0.1.13-linux-x64.AppImage";
const std::string kInstallerPath = "/downloads/tolvane/" + kFile;

// Holds the check until the test has seen it running.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;

  void release() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    cv.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex);
    cv.wait_for(lock, std::chrono::seconds(60), [&] { return open; });
  }
};

class Window {
public:
  explicit Window(UpdateServices services) {
    wenlo_kit::theme::apply_key(kStill, h.ctx());
    set_update_services(h.ctx(), kProduct, std::move(services));
  }
  ~Window() { close_updates(h.ctx(), kProduct); }

  const FrameRecord& frame() {
    return h.frame([&](wenlo_kit::Ui& ui) { update_dialog_ui(ui, kProduct, "0.1.12"); });
  }
  std::size_t state_tag() {
    auto r = find_update_record(h.ctx(), kProduct);
    std::lock_guard lock(r->mutex);
    return r->state.index();
  }
  std::string failure() {
    auto r = find_update_record(h.ctx(), kProduct);
    std::lock_guard lock(r->mutex);
    auto* failed = std::get_if<state::Failed>(&r->state);
    return failed ? failed->message : "";
  }
  // Frames until the record reaches the state, bounded generously for a loaded machine.
  bool run_until(std::size_t tag) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
      frame();
      if (state_tag() == tag) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Two frames (the first may size the dialog), then a click on the footer's button so labelled.
  bool click(std::string_view label) {
    frame();
    const FrameRecord& f = frame();
    for (const auto* r : f.access_with_role(wenlo_kit::WidgetRole::Button)) {
      if (r->info.label != label) continue;
      h.click(r->rect.center());
      frame();
      return true;
    }
    return false;
  }

  wenlo_kit_testing::Harness h;
};

// A host the request never reaches is told in the application's words, naming it, not the
// client's "error sending request for url (...)".
TEST(UpdateLoopback, AnUnreachedHostIsToldInTheApplicationsWords) {
  rt::UserDirs dirs;
  tolvane_testing::LoopbackServer server{rt::maker_hosts()};
  ASSERT_TRUE(server.started()) << "loopback HTTPS server did not start";
  update_kit_release::UpdateNetSeam seam = rt::seam_for(server);
  // Port 1 of the loopback: nothing listens there, so the connection is refused.
  seam.connect_to = {kProduct.update_host + ":443:127.0.0.1:1", kProduct.download_host + ":443:127.0.0.1:1"};
  const UpdateServices services = system_update_services(seam);
  const auto checked =
      services.check(kProduct, "0.1.12", update_kit_release::UpdatePlatform::LinuxX64, base_core::CancelToken());
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(),
            "Could not connect to " + kProduct.update_host + ". Check the internet connection and try again.");

  update_kit_release::Download download;
  download.version = "0.1.13";
  download.file_name = kFile;
  download.size = 10;
  download.sha256 = std::string(64, 'a');
  download.url = "https://" + kProduct.download_host + kInstallerPath;
  update_kit_release::DownloadProgress progress;
  progress.last_report = std::chrono::steady_clock::now();
  const auto fetched = services.download(kProduct, download, progress);
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error(),
            "Could not connect to " + kProduct.download_host + ". Check the internet connection and try again.");
}

TEST(UpdateLoopback, TheDailyCheckFindsAReleaseThatIsDownloadedVerifiedAndHandedOff) {
  rt::UserDirs dirs;
  tolvane_testing::LoopbackServer server{rt::maker_hosts()};
  ASSERT_TRUE(server.started()) << "loopback HTTPS server did not start";
  // A harmless stand-in installer. The hand-off's shell waits for this process to end and then
  // finds the temporary folder gone: its "cannot open" on stderr after the test is expected.
  const std::string installer = "#!/bin/sh\nexit 0\n" + std::string(200'000, '#') + "\n";
  const std::string url = "https://" + kProduct.download_host + kInstallerPath;
  server.answer(rt::kFeedPath,
                Answer{.body = R"({"product":"tolvane","currentVersion":"0.1.12","latestVersion":"0.1.13",)"
                               R"("channel":"stable","updateAvailable":true,"download":{"version":"0.1.13",)"
                               R"("fileName":")" + kFile + R"(","size":)" + std::to_string(installer.size()) +
                               R"(,"sha256":")" + base_core::sha256_hex(installer) + R"(","url":")" + url +
                               R"(","platform":"linux-x64","arch":"x86_64","kind":"appimage"}})"});
  server.answer(kInstallerPath, Answer{.body = installer});

  UpdateServices services = system_update_services(rt::seam_for(server));
  auto gate = std::make_shared<Gate>();
  services.check = [gate, check = services.check](const ProductInfo& product, std::string_view version,
                                                  update_kit_release::UpdatePlatform platform,
                                                  const base_core::CancelToken& stop) {
    gate->pass();
    return check(product, version, platform, stop);
  };
  Window w(std::move(services));

  // No preference file: automatic checking is on and a check is due at once.
  w.frame();
  EXPECT_EQ(w.state_tag(), UpdateState(state::Checking{}).index());
  gate->release();
  ASSERT_TRUE(w.run_until(UpdateState(state::Available{}).index())) << w.failure();
  // An automatic check that finds a release opens the dialog.
  ASSERT_TRUE(w.click("Download update"));
  ASSERT_TRUE(w.run_until(UpdateState(state::Downloaded{}).index())) << w.failure();
  EXPECT_EQ(tolvane_testing::read_file(dirs.cache() / kFile), installer);
  ASSERT_TRUE(w.click("Install update"));
  ASSERT_TRUE(w.run_until(UpdateState(state::Ready{}).index())) << w.failure();
  w.frame();
  const FrameRecord& ready = w.frame();
  bool shown = false;
  for (const auto* t : ready.shapes<wenlo_kit::TextShape>()) {
    shown |= t->layout->text == "Update ready. Save your work, quit the app normally, then reopen it.";
  }
  EXPECT_TRUE(shown);

  const std::string prefs = tolvane_testing::read_file(dirs.config() / "updates.json");
  EXPECT_NE(prefs.find("\"pending\":\"0.1.13\""), std::string::npos) << prefs;
  EXPECT_EQ(server.log(),
            "/api/products/tolvane/updates/latest?currentVersion=0.1.12&platform=linux-x64&arch=x86_64&channel=stable\n" +
                kInstallerPath + "\n");
}

}  // namespace
