#pragma once
// The PDF object model the writer serializes: scalars, names, strings, arrays, dictionaries with
// their key order kept, references and streams.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engrave_core::pdf {

struct Ref {
  std::uint32_t id = 0;
  bool operator==(const Ref&) const = default;
};
struct Name {
  std::string value;  // without the leading slash
};
struct LiteralString {
  std::string bytes;  // raw bytes; the writer escapes them
};

class Object;
using Array = std::vector<Object>;
using Dict = std::vector<std::pair<std::string, Object>>;  // key order is the written order
struct Stream {
  std::shared_ptr<Dict> extra;  // keys besides /Length (may be null)
  std::string data;
};

class Object {
public:
  Object() = default;  // null
  Object(bool b) : v_(b) {}
  Object(int n) : v_(static_cast<std::int64_t>(n)) {}
  Object(std::int64_t n) : v_(n) {}
  Object(float x) : v_(x) {}
  Object(Ref r) : v_(r) {}
  Object(Name n) : v_(std::move(n)) {}
  Object(LiteralString s) : v_(std::move(s)) {}
  Object(Array a) : v_(std::make_shared<Array>(std::move(a))) {}
  Object(Dict d) : v_(std::make_shared<Dict>(std::move(d))) {}
  Object(Stream s) : v_(std::move(s)) {}

  using Storage = std::variant<std::monostate, bool, std::int64_t, float, Ref, Name, LiteralString,
                               std::shared_ptr<Array>, std::shared_ptr<Dict>, Stream>;
  const Storage& storage() const { return v_; }

private:
  Storage v_;
};

}  // namespace engrave_core::pdf
