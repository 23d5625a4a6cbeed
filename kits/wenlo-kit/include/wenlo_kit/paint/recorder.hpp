#pragma once
// Records what painters draw: the oracle of headless tests and of `tolvane-dev kit-icon`.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "wenlo_kit/core/widget_id.hpp"
#include "wenlo_kit/paint/shapes.hpp"

namespace wenlo_kit {

struct PaintRecord {
  WidgetId layer;  // the layer painted into (none for a bare painter)
  Rect clip;
  Shape shape;
};

class Recorder {
public:
  void add(WidgetId layer, const Rect& clip, Shape shape);
  // A slot that a later call fills (a frame's background painted once its content is known).
  // Slots are filled innermost first, so filling one never moves a slot still open.
  std::size_t reserve(WidgetId layer, const Rect& clip);
  void fill(std::size_t slot, std::vector<Shape> shapes);

  const std::vector<PaintRecord>& records() const { return records_; }
  std::vector<PaintRecord> take();
  void append(std::vector<PaintRecord> records);
  void clear() { records_.clear(); }
  std::size_t size() const { return records_.size(); }

  // Records of one shape type, in painting order.
  template <class S>
  std::vector<const S*> of() const;

private:
  std::vector<PaintRecord> records_;
};

// The shapes of one type among records, in painting order.
template <class S>
std::vector<const S*> shapes_of(const std::vector<PaintRecord>& records) {
  std::vector<const S*> out;
  for (const auto& r : records) {
    if (const S* s = std::get_if<S>(&r.shape)) out.push_back(s);
  }
  return out;
}

template <class S>
std::vector<const S*> Recorder::of() const {
  return shapes_of<S>(records_);
}

}  // namespace wenlo_kit
