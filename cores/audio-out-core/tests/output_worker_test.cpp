/*
 * Starts output workers against a fake audio host and checks what the caller gets back: a ready
 * description of the stream, or an error with its exact text. The fixture records the thread count
 * before a case and installs its host and promotion hook through free setters, so a case installs
 * its device first and then spawns the worker. The fake host shares its streams with the test,
 * which can then pump, break or inspect them from outside. Comparing the thread count with the
 * baseline tells whether a worker was joined or is still running.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

#include "audio_out_core/fake_host.hpp"
#include "audio_out_core/output_worker.hpp"
#include "audio_out_core/promotion.hpp"
#include "test_renderers.hpp"
#include "tolvane_testing/threads.hpp"

namespace audio_out_core {
namespace {

using namespace std::chrono_literals;
using testing::ConstantRenderer;

// Scaled down from the real 5 s so the cases stay quick; OneRealBudget runs the real one.
constexpr auto kBudget = 1000ms;
// Far beyond any start on a loaded machine; only bounds a wait for an event.
constexpr auto kGenerous = 60000ms;

// Atomic because a paced stream runs its callbacks on its own thread while the test reads the
// count. It lives at namespace scope because the hook is a plain function and cannot carry a
// fixture pointer.
std::atomic<int> promotions{0};
bool counting_hook(std::uint32_t, std::uint32_t) {
  promotions.fetch_add(1);
  return true;
}

class OutputWorkerTest : public ::testing::Test {
protected:
  // The baseline is taken before a host or worker exists, so a later equal count means that none
  // of their threads remain. The promotion count outlives a case and has to be zeroed here.
  void SetUp() override {
    baseline_ = tolvane_testing::settled_thread_count();
    promotions = 0;
    set_promotion_hook(&counting_hook);
  }
  // Host and hook are set outside the fixture object, so they would leak into the next case if
  // they stayed installed.
  void TearDown() override {
    set_default_output_host(nullptr);
    set_promotion_hook(nullptr);
  }

  // Makes a host with a single device the default and keeps a shared reference for the test, which
  // reads the opened streams from it. A second call replaces the host, which the table of failed
  // starts relies on.
  std::shared_ptr<FakeHost> install(FakeDeviceSpec spec) {
    auto host = std::make_shared<FakeHost>(std::vector<FakeDeviceSpec>{std::move(spec)});
    set_default_output_host(host);
    return host;
  }

  // A renderer startup that takes `preparing` and owns all it uses.
  static RendererStartup constant_startup(std::chrono::milliseconds preparing = 0ms) {
    // The delay is captured by value, so the closure stays valid on a worker that outlives the
    // call which spawned it.
    return [preparing](const StreamReady&) -> std::unique_ptr<OutputRenderer> {
      std::this_thread::sleep_for(preparing);
      return std::make_unique<ConstantRenderer>(0.25f, -0.25f);
    };
  }

  // Polls up to the generous limit, for workers that may end after the caller has moved on. Cases
  // that expect a join compare the count directly instead, since waiting would hide a thread that
  // was still ending.
  bool threads_back() const { return tolvane_testing::wait_for_thread_count(baseline_, kGenerous); }

  std::size_t baseline_ = 0;
};

// Preparing takes 4 × 1000 = 4000 ms, well past the 1000 ms budget, while the open takes 200 ms.
// Success therefore means the budget runs over the open and not over the renderer's preparation.
TEST_F(OutputWorkerTest, PreparationIsNotCountedButOpeningIs) {
  FakeDeviceSpec spec;
  spec.build_delay = kBudget / 5;
  spec.default_config = StreamConfiguration{6, 44100, BufferSizeRange{64, 4096}, SampleFormat::I16};
  auto host = install(spec);
  auto worker = spawn_output_worker({}, constant_startup(4 * kBudget), kBudget);
  ASSERT_TRUE(worker) << worker.error().to_string();
  EXPECT_EQ(worker->ready().device_name, "fake");
  EXPECT_EQ(worker->ready().sample_rate, 44100u);
  EXPECT_EQ(worker->ready().buffer_frames, 512u);
  EXPECT_EQ(worker->ready().channels, 6);
  auto stream = host->last_stream();
  ASSERT_TRUE(stream);
  EXPECT_TRUE(stream->playing());
  // The default request leads to a fixed buffer of 512 frames, which lies within the device's
  // range of 64 to 4096.
  EXPECT_EQ(stream->request().fixed_frames, std::optional<std::uint32_t>(512));
  EXPECT_EQ(stream->format(), SampleFormat::I16);
  worker->stop();
  EXPECT_TRUE(stream->dropped());
  EXPECT_TRUE(threads_back());
}

// The open takes 1200 ms against a budget of 1000 ms, so the caller gives up while the worker is
// still inside it.
TEST_F(OutputWorkerTest, SlowOpeningTimesOutAndTheWorkerEndsOnceTheOpenReturns) {
  FakeDeviceSpec spec;
  spec.build_delay = kBudget * 6 / 5;
  auto host = install(spec);
  auto worker = spawn_output_worker({}, constant_startup(), kBudget);
  ASSERT_FALSE(worker);
  EXPECT_EQ(worker.error().to_string(), "audio stream start timed out after 1000 ms");
  EXPECT_TRUE(threads_back()) << "the late worker ends by itself";
  // Fetched after the threads are back, because until then the open may not have returned and
  // there may be no stream to look at.
  auto stream = host->last_stream();
  ASSERT_TRUE(stream) << "the open did return";
  EXPECT_TRUE(stream->dropped());
}

// Omitting the last argument selects the default budget. The open lasts 6000 ms against the 5000
// ms named in the error.
TEST_F(OutputWorkerTest, OneRealBudget) {
  FakeDeviceSpec spec;
  spec.build_delay = kStartupBudget * 6 / 5;
  install(spec);
  auto worker = spawn_output_worker({}, constant_startup());
  ASSERT_FALSE(worker);
  EXPECT_EQ(worker.error().to_string(), "audio stream start timed out after 5000 ms");
  EXPECT_TRUE(threads_back());
}

TEST_F(OutputWorkerTest, RefusedFixedBufferFallsBackToTheDefaultWithoutAnError) {
  FakeDeviceSpec spec;
  spec.refuse_fixed_buffer = true;
  spec.default_buffer_frames = 1024;
  auto host = install(spec);
  auto worker = spawn_output_worker({}, constant_startup(), kBudget);
  ASSERT_TRUE(worker) << worker.error().to_string();
  EXPECT_EQ(worker->ready().buffer_frames, 512u) << "the size asked for, not the device's";
  auto stream = host->last_stream();
  // An empty fixed size shows that the stream which got opened is the second attempt, made with
  // the device's default buffer.
  EXPECT_FALSE(stream->request().fixed_frames);
  // The device's 1024-frame period is rendered in 512-frame chunks of the scratch.
  std::vector<float> out(2 * 1024);
  ASSERT_TRUE(stream->pump(std::span(out)));
  // Samples are interleaved, so indices 2046 and 2047 are the left and right of frame 1023.
  // Checking the last frame shows that the second 512-frame chunk was rendered too, not just the
  // first.
  EXPECT_FLOAT_EQ(out[2 * 1023], 0.25f);
  EXPECT_FLOAT_EQ(out[2 * 1023 + 1], -0.25f);
}

TEST_F(OutputWorkerTest, FailedStartsAreJoinedWithTheirTexts) {
  struct Case {
    const char* what;
    FakeDeviceSpec spec;
    std::string error;
  };
  FakeDeviceSpec both;
  both.refuse_fixed_buffer = true;
  both.refuse_default_buffer = true;
  FakeDeviceSpec unplayable;
  unplayable.play_error = "fake device will not start";
  FakeDeviceSpec hidden;
  hidden.default_config.reset();
  const Case cases[] = {
      {"both builds refused", both,
       "audio stream error: output stream failed with fixed buffer (audio stream error: fake device refuses a fixed "
       "buffer of 512 frames); default buffer also failed: audio stream error: fake device refuses its default buffer"},
      {"play refused", unplayable, "audio stream error: could not start the output stream: fake device will not start"},
      {"format unreadable", hidden,
       "audio device error: could not read the default output format: fake device hides its default format"},
  };
  // The thread count is compared at once, without waiting, because a failed start has to join its
  // worker before returning. A start that failed before opening a stream leaves the inner loop
  // nothing to check.
  for (const Case& c : cases) {
    auto host = install(c.spec);
    auto worker = spawn_output_worker({}, constant_startup(), kBudget);
    ASSERT_FALSE(worker) << c.what;
    EXPECT_EQ(worker.error().to_string(), c.error) << c.what;
    EXPECT_EQ(tolvane_testing::thread_count(), baseline_) << c.what << ": joined before the error returned";
    for (const auto& stream : host->streams()) EXPECT_TRUE(stream->dropped()) << c.what;
  }
  // A host with no devices and no default name fails earlier than the table's cases, before there
  // is a device to ask.
  set_default_output_host(std::make_shared<FakeHost>(std::vector<FakeDeviceSpec>{}, std::nullopt));
  auto none = spawn_output_worker({}, constant_startup(), kBudget);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().to_string(), "audio device error: no default output device available");
  EXPECT_EQ(tolvane_testing::thread_count(), baseline_);
}

// An exception escaping a std::thread calls std::terminate, so the worker must contain this one.
// The caller then learns merely that the worker ended before reporting ready.
TEST_F(OutputWorkerTest, AWorkerEndingWithoutAWordIsJoined) {
  install({});
  RendererStartup throwing = [](const StreamReady&) -> std::unique_ptr<OutputRenderer> { throw std::bad_alloc(); };
  auto worker = spawn_output_worker({}, throwing, kBudget);
  ASSERT_FALSE(worker);
  EXPECT_EQ(worker.error().to_string(), "audio stream error: output worker exited before the stream became ready");
  EXPECT_EQ(tolvane_testing::thread_count(), baseline_);
}

// Missing or zero details get replacements: no name becomes "default", 0 channels become 1 and a
// request for 0 frames becomes 512.
TEST_F(OutputWorkerTest, DescribesTheStreamWhenTheDeviceSaysLittle) {
  FakeDeviceSpec spec;
  spec.name.reset();
  spec.default_config = StreamConfiguration{0, 22050, std::nullopt, SampleFormat::U8};
  auto host = install(spec);
  OutputRequest request;
  request.buffer_frames = 0;
  // Shared with the closure, so the string exists for as long as either side uses it.
  auto thread_name = std::make_shared<std::string>();
  RendererStartup startup = [thread_name](const StreamReady&) -> std::unique_ptr<OutputRenderer> {
    // Linux thread names take at most 16 bytes with the terminator; the 14 characters expected
    // below fit.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    *thread_name = name;
    return std::make_unique<ConstantRenderer>(0.0f, 0.0f);
  };
  auto worker = spawn_output_worker(request, startup, kBudget);
  ASSERT_TRUE(worker) << worker.error().to_string();
  EXPECT_EQ(worker->ready().device_name, "default");
  EXPECT_EQ(worker->ready().channels, 1);
  EXPECT_EQ(worker->ready().buffer_frames, 512u);
  EXPECT_EQ(host->last_stream()->request().channels, 1);
  // Reading this without a lock relies on the startup having finished before the worker reports
  // ready.
  EXPECT_EQ(*thread_name, "audio-core-out");
}

// This device is not paced, so callbacks happen when the test pumps. Three pumps succeed, and the
// one after the stop must fail and leave the count at 3.
TEST_F(OutputWorkerTest, NoCallbackRunsOnceStopped) {
  auto host = install({});
  auto worker = spawn_output_worker({}, constant_startup(), kBudget);
  ASSERT_TRUE(worker);
  auto stream = host->last_stream();
  std::vector<float> out(2 * 512);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(stream->pump(std::span(out)));
  worker->stop();
  EXPECT_FALSE(stream->pump(std::span(out)));
  EXPECT_EQ(stream->callbacks(), 3u);
  EXPECT_EQ(tolvane_testing::thread_count(), baseline_);
}

TEST_F(OutputWorkerTest, PacedStreamsCallBackOnTheirOwnThreadAndPromoteIt) {
  FakeDeviceSpec spec;
  spec.paced = true;
  auto host = install(spec);
  auto worker = spawn_output_worker({}, constant_startup(), kBudget);
  ASSERT_TRUE(worker);
  auto stream = host->last_stream();
  EXPECT_TRUE(stream->wait_for_callbacks(5, kGenerous));
  // Five callbacks but one promotion: the thread is promoted once, not on each callback.
  EXPECT_EQ(promotions.load(), 1);
  worker->stop();
  // Read after the stop, so the count should be final; it is compared again once the threads have
  // gone.
  const std::uint64_t seen = stream->callbacks();
  EXPECT_TRUE(threads_back());
  EXPECT_EQ(stream->callbacks(), seen) << "no callback after stop";

  OutputRequest plain;
  plain.realtime_priority = false;
  auto quiet = spawn_output_worker(plain, constant_startup(), kBudget);
  ASSERT_TRUE(quiet);
  // Waiting for callbacks first matters: an unchanged count proves nothing until the new stream's
  // thread has run.
  EXPECT_TRUE(host->last_stream()->wait_for_callbacks(5, kGenerous));
  EXPECT_EQ(promotions.load(), 1) << "no promotion without the real-time flag";
}

// The record moves from no error to other error to lost device. A later backend error must not
// overwrite the loss, so the second report is made after it.
TEST_F(OutputWorkerTest, StreamErrorsReachTheSharedRecordAndALostDeviceStaysLost) {
  auto host = install({});
  auto worker = spawn_output_worker({}, constant_startup(), kBudget);
  ASSERT_TRUE(worker);
  auto stream = host->last_stream();
  EXPECT_EQ(worker->stream_error_kind(), StreamStatus::kNoError);
  stream->report_backend_error();
  EXPECT_EQ(worker->stream_error_kind(), StreamStatus::kOtherError);
  stream->lose_device();
  EXPECT_TRUE(worker->device_lost());
  stream->report_backend_error();
  EXPECT_TRUE(worker->device_lost());
  std::vector<float> out(2 * 512);
  EXPECT_FALSE(stream->pump(std::span(out))) << "a lost device calls back no more";
}

}  // namespace
}  // namespace audio_out_core
