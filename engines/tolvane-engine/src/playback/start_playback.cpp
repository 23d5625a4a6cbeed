/*
 * Starts playback and wraps the running worker in a handle for transport changes, seeks and
 * status. start_playback spawns the worker, collects the report that the renderer factory left in
 * a shared slot, and returns a handle only if the report has controls, no error, a playable track
 * and a pitch control. Each failure after the worker exists stops it before returning. stop
 * empties the handle's pointers, so the other methods test them first.
 */
#include "tolvane_engine/playback/start_playback.hpp"

#include "tolvane_engine/playback/playback_output.hpp"

namespace tolvane_engine {
namespace {

using playback_core::AudioOutputError;

AudioOutputError stream_error(const char* text) { return AudioOutputError::with_text(AudioOutputError::Kind::StreamError, text); }

}  // namespace

PlaybackHandle::PlaybackHandle(audio_out_core::OutputWorker worker,
                               sync_core::OwnedMailboxProducer<playback_core::TransportState> transport,
                               std::shared_ptr<playback_core::PlaybackShared> shared,
                               std::shared_ptr<playback_core::PitchShiftControl> pitch)
    : worker_(std::move(worker)), transport_(std::move(transport)), shared_(std::move(shared)), pitch_(std::move(pitch)) {}

void PlaybackHandle::publish_transport(playback_core::TransportState transport) {
  if (transport_) transport_->publish(std::move(transport));
}

void PlaybackHandle::set_position(std::uint64_t frame) noexcept {
  // Only leaves a request; status goes on showing published_frame until that value is updated.
  if (shared_) shared_->request_seek(frame);
}

PlaybackOutputStatus PlaybackHandle::status() const noexcept {
  PlaybackOutputStatus s;
  s.sample_rate = worker_.ready().sample_rate;
  if (shared_) {
    // These are separate relaxed loads, so a new position can appear beside an older playing flag.
    s.position = shared_->published_frame.load(std::memory_order_relaxed);
    s.playing = shared_->playing.load(std::memory_order_relaxed) != 0;
    s.finished = shared_->finished.load(std::memory_order_relaxed) != 0;
  }
  // A lost device calls back no more, so the renderer's flags stay where they were.
  if (worker_.device_lost()) {
    s.playing = false;
    s.error = std::string(audio_out_core::kDeviceLostText);
  }
  return s;
}

void PlaybackHandle::stop() {
  // The worker is stopped before the state it shares with the handle is released. Afterwards
  // transport changes and seeks do nothing, and status no longer reads a position or flags.
  worker_.stop();
  transport_.reset();
  shared_.reset();
  pitch_.reset();
}

base_core::expected<PlaybackHandle, AudioOutputError> start_playback(audio_out_core::OutputRequest request,
                                                                     std::vector<playback_core::PlaybackTrackInput> tracks,
                                                                     playback_core::TransportState transport,
                                                                     std::uint64_t start_frame) {
  // Tested up front, so a call without tracks never opens a device.
  if (tracks.empty()) {
    return base_core::unexpected(AudioOutputError::with_text(AudioOutputError::Kind::InvalidInput, "playback needs at least one track"));
  }
  auto slot = std::make_shared<ReportSlot>();
  // The fields are filled by position: the empty braces and nullopt mean that playback starts
  // without track effects or a silence schedule.
  PlaybackStartupRequest startup{std::move(transport), std::move(tracks), {}, std::nullopt, slot, start_frame};
  auto worker = spawn_playback_output_worker(std::move(request), std::move(startup));
  if (!worker) return base_core::unexpected(to_audio_output_error(worker.error()));

  std::optional<StartupReport> report;
  {
    std::lock_guard guard(slot->lock);
    report = std::move(slot->report);
    // A moved-from optional still holds a value, so the reset is what really empties the slot.
    slot->report.reset();
  }
  if (!report || !report->controls) {
    worker->stop();
    return base_core::unexpected(stream_error("playback renderer factory never reported back"));
  }
  // Comes before the check for playable tracks, so that the caller gets the cause of a failed
  // preparation and not just the lack of samples.
  if (report->error) {
    worker->stop();
    return base_core::unexpected(std::move(*report->error));
  }
  if (report->playable_tracks == 0) {
    worker->stop();
    return base_core::unexpected(
        AudioOutputError::with_text(AudioOutputError::Kind::InvalidInput, "the playback tracks contained no playable samples"));
  }
  PlaybackHandle handle(std::move(*worker), std::move(report->controls->transport), std::move(report->shared),
                        std::move(report->pitch));
  // The handle owns the worker by now, so the stop has to go through the handle.
  if (handle.pitch() == nullptr) {
    handle.stop();
    return base_core::unexpected(stream_error("pitch-shift control never reported back"));
  }
  return handle;
}

}  // namespace tolvane_engine
