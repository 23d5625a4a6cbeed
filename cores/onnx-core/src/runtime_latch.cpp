/*
 * Keeps at most one ONNX Runtime library bound per process and publishes its API table and
 * environment through ort_api and ort_env. bind_onnx_runtime opens the file, hashes it through
 * that descriptor, then takes the latch's mutex and either accepts the same location again,
 * refuses another, or loads from the descriptor. Both getters give null until a bind succeeds, so
 * binding has to come before code that uses them. verify_onnx_runtime does just the measuring half
 * and leaves the latch alone.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <atomic>
#include <mutex>

#include "file_identity.hpp"
#include "onnx_core/ort_api.hpp"
#include "onnx_core/runtime_location.hpp"

namespace onnx_core {
namespace {

// Set only once a library has loaded, so a failed load leaves the way open for another.
struct ExactRuntimeLatch {
  std::mutex mutex;
  std::optional<OnnxRuntimeLocation> bound;
};

ExactRuntimeLatch& latch() {
  static ExactRuntimeLatch instance;
  return instance;
}

// Written once under the latch's mutex, before `bound` is set; read after a bind succeeded.
std::atomic<const OrtApi*> g_api{nullptr};
std::atomic<OrtEnv*> g_env{nullptr};

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string integrity_text(const OnnxRuntimeLocation& location, const FileIdentity& actual) {
  return "exact ONNX Runtime integrity failed at " + location.library_path.string() + ": expected " +
         std::to_string(location.expected_size) + " bytes/" + location.expected_sha256 + ", actual " +
         std::to_string(actual.size) + " bytes/" + actual.sha256;
}

// Closes a loaded library unless it is kept: a failed load leaves nothing mapped.
class LibraryHandle {
 public:
  explicit LibraryHandle(void* handle) : handle_(handle) {}
  ~LibraryHandle() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  LibraryHandle(const LibraryHandle&) = delete;
  LibraryHandle& operator=(const LibraryHandle&) = delete;
  void* get() const { return handle_; }
  // The process keeps the runtime mapped until it ends.
  void keep() { handle_ = nullptr; }

 private:
  void* handle_;
};

// dlopen through /proc/self/fd so the loader maps the bytes we just hashed, not whatever
// the path names a moment later.
base_core::expected<bool, ModelRuntimeError> load_from_descriptor(int fd, const std::filesystem::path& path) {
  // Opening this path gives the loader its own offset at 0, so it does not matter that hashing
  // moved the offset of fd. The descriptor has to stay open until dlopen returns.
  const std::string fd_path = "/proc/self/fd/" + std::to_string(fd);
  const auto fail = [&](const std::string& why) {
    return base_core::unexpected(ModelRuntimeError::unavailable(
        "ONNX Runtime failed to load exact library " + path.string() + ": " + why));
  };
  // RTLD_NOW makes unresolved functions fail here instead of at some later call; RTLD_LOCAL keeps
  // the library's symbols out of the lookups of libraries loaded afterwards.
  LibraryHandle handle(::dlopen(fd_path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (handle.get() == nullptr) {
    const char* why = ::dlerror();
    return fail(why != nullptr ? why : "dlopen failed");
  }
  using GetApiBase = const OrtApiBase* (*)();
  auto get_api_base = reinterpret_cast<GetApiBase>(::dlsym(handle.get(), "OrtGetApiBase"));
  if (get_api_base == nullptr) return fail("OrtGetApiBase is missing");
  const OrtApiBase* base = get_api_base();
  // GetApi gives null when the library is too old for the requested API version, which becomes the
  // version error below.
  const OrtApi* api = base != nullptr ? base->GetApi(ORT_API_VERSION) : nullptr;
  if (api == nullptr) return fail("the library does not offer C API version " + std::to_string(ORT_API_VERSION));
  // False rather than an error text, so the caller can word this case itself; the handle closes
  // the library on the way out.
  if (g_env.load() != nullptr) return false;
  OrtEnv* env = nullptr;
  if (OrtStatus* status = api->CreateEnv(ORT_LOGGING_LEVEL_WARNING, "tolvane", &env)) {
    // The text belongs to the status, so it is copied before the release.
    std::string why = api->GetErrorMessage(status);
    api->ReleaseStatus(status);
    return fail(why);
  }
  // From here on no return may unmap the library, because the API table stored next lives inside
  // it.
  handle.keep();
  g_api.store(api);
  g_env.store(env);
  return true;
}

}  // namespace

const OrtApi* ort_api() { return g_api.load(); }
OrtEnv* ort_env() { return g_env.load(); }

base_core::expected<void, ModelRuntimeError> bind_onnx_runtime(const OnnxRuntimeLocation& location) {
  Descriptor fd(::open(location.library_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return base_core::unexpected(ModelRuntimeError::io(std::strerror(errno)));
  // Measured before the latch is looked at, so even a repeated bind hashes the file again, and a
  // slow hash does not hold the mutex.
  auto actual = identify_descriptor(fd.get());
  if (!actual) return base_core::unexpected(ModelRuntimeError::io(actual.error()));
  if (actual->size != location.expected_size || actual->sha256 != location.expected_sha256) {
    return base_core::unexpected(ModelRuntimeError::unavailable(integrity_text(location, *actual)));
  }

  auto& l = latch();
  // Held through the load, so two threads cannot both find the latch empty and load.
  std::lock_guard lock(l.mutex);
  if (l.bound) {
    // All three fields count: a byte-for-byte copy at another path is a different library here.
    if (l.bound->expected_size == location.expected_size && l.bound->library_path == location.library_path &&
        l.bound->expected_sha256 == location.expected_sha256) {
      return {};
    }
    return base_core::unexpected(ModelRuntimeError::unavailable(
        "ONNX Runtime is already bound to " + l.bound->library_path.string() + "; refusing different exact library " +
        location.library_path.string()));
  }
  auto created = load_from_descriptor(fd.get(), location.library_path);
  if (!created) return base_core::unexpected(created.error());
  if (!*created) {
    return base_core::unexpected(ModelRuntimeError::unavailable(
        "ONNX Runtime was initialized outside the exact runtime boundary before " + location.library_path.string()));
  }
  l.bound = location;
  return {};
}

// Success speaks only for the moment of the check, which is why bind_onnx_runtime measures again
// for itself.
base_core::expected<void, ModelRuntimeError> verify_onnx_runtime(const OnnxRuntimeLocation& location) {
  Descriptor fd(::open(location.library_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return base_core::unexpected(ModelRuntimeError::io(std::strerror(errno)));
  auto actual = identify_descriptor(fd.get());
  if (!actual) return base_core::unexpected(ModelRuntimeError::io(actual.error()));
  if (actual->size != location.expected_size || actual->sha256 != location.expected_sha256) {
    return base_core::unexpected(ModelRuntimeError::unavailable(integrity_text(location, *actual)));
  }
  return {};
}

// Takes over the status and frees it. A null status returns early without touching ort_api(),
// which is null until a bind has succeeded.
std::string take_status_message(OrtStatus* status) {
  if (status == nullptr) return {};
  std::string message = ort_api()->GetErrorMessage(status);
  ort_api()->ReleaseStatus(status);
  return message;
}

// Null means success in the C API. A failure status is consumed here, so the caller must not
// release it again.
base_core::expected<void, std::string> ort_check(OrtStatus* status) {
  if (status == nullptr) return {};
  return base_core::unexpected(take_status_message(status));
}

}  // namespace onnx_core

#if defined(__SANITIZE_ADDRESS__)
// The runtime is mapped from /proc/self/fd/N, so LeakSanitizer names its exit-time leaks by
// that path rather than by the library's file name.
extern "C" const char* __lsan_default_suppressions() { return "leak:libonnxruntime\nleak:/proc/self/fd/\n"; }
#endif
