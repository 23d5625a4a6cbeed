/*
 * Prefixes the message with words chosen by kind; a value outside the enum yields the bare
 * message.
 */
#include "onnx_core/runtime_error.hpp"

namespace onnx_core {

std::string ModelRuntimeError::to_string() const {
  switch (kind) {
    case Kind::Unavailable: return "model runtime unavailable: " + message;
    case Kind::Io: return "model runtime io error: " + message;
  }
  return message;
}

}  // namespace onnx_core
