#pragma once
// The error of finding, identifying and loading the ONNX Runtime library.
#include <string>

namespace onnx_core {

struct ModelRuntimeError {
  enum class Kind { Unavailable, Io };
  Kind kind = Kind::Unavailable;
  std::string message;

  static ModelRuntimeError unavailable(std::string message) { return {Kind::Unavailable, std::move(message)}; }
  static ModelRuntimeError io(std::string message) { return {Kind::Io, std::move(message)}; }
  // "model runtime unavailable: {}" or "model runtime io error: {}".
  std::string to_string() const;
};

}  // namespace onnx_core
