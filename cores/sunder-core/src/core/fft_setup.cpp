/*
 * Supplies the window and the forward and inverse FFTW plans for a transform size, built on first
 * use and then shared from a process-wide cache. Callers run the plans on their own aligned
 * buffers.
 */
#include <fftw3.h>

#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <shared_mutex>

#include "sunder_core/dsp.hpp"

namespace sunder_core {
namespace {

// The FFTW planner is not thread-safe; every plan of this library is made under this lock.
std::mutex& planner_lock() {
  static std::mutex lock;
  return lock;
}

// Symmetric form with zero at both ends: n = 5 gives 0, 0.5, 1, 0.5, 0. Sizes 0 and 1 return
// early, as n - 1 could not divide.
std::vector<float> hann_window(std::size_t n) {
  if (n <= 1) return std::vector<float>(n, 1.0f);
  std::vector<float> w(n);
  const float denominator = static_cast<float>(n - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const float phase = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / denominator;
    w[i] = 0.5f - 0.5f * std::cos(phase);
  }
  return w;
}

std::shared_ptr<FftSetup> build_setup(std::size_t n) {
  auto setup = std::make_shared<FftSetup>();
  setup->n = n;
  setup->window = hann_window(n);
  if (n == 0) return setup;
  std::lock_guard guard(planner_lock());
  // FFTW_MEASURE overwrites these arrays, so they serve planning only and are freed afterwards.
  float* real = fftwf_alloc_real(n);
  fftwf_complex* half = fftwf_alloc_complex(n / 2 + 1);
  const int size = static_cast<int>(n);
  setup->forward = fftwf_plan_dft_r2c_1d(size, real, half, FFTW_MEASURE);
  setup->inverse = fftwf_plan_dft_c2r_1d(size, half, real, FFTW_MEASURE);
  fftwf_free(real);
  fftwf_free(half);
  return setup;
}

}  // namespace

FftSetup::~FftSetup() {
  std::lock_guard guard(planner_lock());
  if (forward != nullptr) fftwf_destroy_plan(forward);
  if (inverse != nullptr) fftwf_destroy_plan(inverse);
}

std::shared_ptr<const FftSetup> fft_setup_for(std::size_t n) {
  static std::shared_mutex lock;
  static std::map<std::size_t, std::shared_ptr<const FftSetup>> setups;
  {
    std::shared_lock read(lock);
    if (auto it = setups.find(n); it != setups.end()) return it->second;
  }
  std::unique_lock write(lock);
  // Another thread may have built this size between the two locks, so look again before planning.
  if (auto it = setups.find(n); it != setups.end()) return it->second;
  auto setup = build_setup(n);
  setups.emplace(n, setup);
  return setup;
}

}  // namespace sunder_core
