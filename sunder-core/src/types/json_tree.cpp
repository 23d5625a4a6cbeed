/*
 * Parses JSON text into a Value tree and words values for error messages. parse drives the
 * library's SAX parser, whose events reach TreeBuilder; it writes each value into the place that
 * slot picks and keeps a stack of the containers still open. Going through events instead of the
 * library's own tree is what preserves repeated keys.
 */
#include "json_tree.hpp"

#include <nlohmann/json.hpp>

namespace sunder_core::json {
namespace {

class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
  Value root;
  std::string error;

  bool null() override { return put(Value{}); }
  bool boolean(bool v) override { Value x; x.type = Value::Type::Bool; x.boolean = v; return put(std::move(x)); }
  bool number_integer(number_integer_t v) override {
    Value x; x.type = Value::Type::Int; x.int_value = v; return put(std::move(x));
  }
  bool number_unsigned(number_unsigned_t v) override {
    Value x; x.type = Value::Type::UInt; x.uint_value = v; return put(std::move(x));
  }
  bool number_float(number_float_t v, const string_t&) override {
    Value x; x.type = Value::Type::Float; x.float_value = v; return put(std::move(x));
  }
  bool string(string_t& v) override { Value x; x.type = Value::Type::String; x.text = v; return put(std::move(x)); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { Value x; x.type = Value::Type::Object; return open(std::move(x)); }
  // Appends a null member that the following value overwrites through slot. A repeated key simply
  // adds another member.
  bool key(string_t& k) override { stack_.back()->members.emplace_back(k, Value{}); return true; }
  bool end_object() override { stack_.pop_back(); return true; }
  bool start_array(std::size_t) override { Value x; x.type = Value::Type::Array; return open(std::move(x)); }
  bool end_array() override { stack_.pop_back(); return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

private:
  // Open containers, outermost first. The pointers stay valid because only the innermost container
  // grows; its parents' vectors are untouched until it is popped.
  std::vector<Value*> stack_;
  bool placed_root_ = false;

  // Picks where the next value goes. For {"a":[1]} that is root for the object, the member a for
  // the array, then a new item for 1.
  Value* slot() {
    if (stack_.empty()) { placed_root_ = true; return &root; }
    Value* top = stack_.back();
    if (top->type == Value::Type::Array) { top->items.emplace_back(); return &top->items.back(); }
    return &top->members.back().second;
  }
  bool put(Value v) { *slot() = std::move(v); return true; }
  // The value is stored before its address is pushed, as slot reads the type of the stack's top.
  bool open(Value v) {
    Value* target = slot();
    *target = std::move(v);
    stack_.push_back(target);
    return true;
  }
};

}  // namespace

base_core::expected<Value, std::string> parse(std::string_view text) {
  TreeBuilder builder;
  bool ok = false;
  // Syntax errors arrive through parse_error; this catches what is thrown besides, such as a
  // failed allocation.
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception& ex) {
    return base_core::unexpected(std::string(ex.what()));
  }
  // The error text is empty when a callback stopped the parse by returning false without
  // parse_error.
  if (!ok) return base_core::unexpected(builder.error.empty() ? std::string("invalid JSON") : builder.error);
  return std::move(builder.root);
}

std::string describe(const Value& value) {
  switch (value.type) {
    case Value::Type::Null: return "null";
    case Value::Type::Bool: return value.boolean ? "boolean `true`" : "boolean `false`";
    case Value::Type::Int: return "integer `" + std::to_string(value.int_value) + "`";
    case Value::Type::UInt: return "integer `" + std::to_string(value.uint_value) + "`";
    case Value::Type::Float: return "floating point `" + nlohmann::json(value.float_value).dump() + "`";
    // dump adds the quotes and escapes, and throws on invalid UTF-8, which the parser has already
    // refused in parsed text.
    case Value::Type::String: return "string " + nlohmann::json(value.text).dump();
    case Value::Type::Array: return "sequence";
    case Value::Type::Object: return "map";
  }
  return "value";
}

}  // namespace sunder_core::json
