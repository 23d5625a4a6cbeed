#pragma once
// SIMD-aligned scratch for FFTW's new-array execute, which needs the planner's alignment.
#include <fftw3.h>

#include <cstddef>

namespace sunder_core {

template <class T>
class FftBuffer {
public:
  explicit FftBuffer(std::size_t count) : data_(static_cast<T*>(fftwf_malloc(sizeof(T) * (count == 0 ? 1 : count)))) {}
  ~FftBuffer() { fftwf_free(data_); }
  FftBuffer(const FftBuffer&) = delete;
  FftBuffer& operator=(const FftBuffer&) = delete;
  T* get() const { return data_; }

private:
  T* data_;
};

}  // namespace sunder_core
