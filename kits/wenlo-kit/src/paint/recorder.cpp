/*
 * Gathers paint records in paint order, where reserve holds a place for shapes known only later,
 * fill puts them there, and take hands over the list and leaves the recorder empty.
 */
#include "wenlo_kit/paint/recorder.hpp"

#include <utility>

namespace wenlo_kit {

void Recorder::add(WidgetId layer, const Rect& clip, Shape shape) {
  records_.push_back(PaintRecord{layer, clip, std::move(shape)});
}

std::size_t Recorder::reserve(WidgetId layer, const Rect& clip) {
  records_.push_back(PaintRecord{layer, clip, EmptyShape{}});
  return records_.size() - 1;
}

// The first shape replaces the placeholder and the rest go right behind it: three shapes for slot
// 2 land at 2, 3 and 4. Later records move up by two, so higher slots must be filled first.
void Recorder::fill(std::size_t slot, std::vector<Shape> shapes) {
  if (slot >= records_.size() || shapes.empty()) return;
  const PaintRecord base = records_[slot];
  records_[slot].shape = std::move(shapes[0]);
  std::vector<PaintRecord> rest;
  for (std::size_t i = 1; i < shapes.size(); ++i) rest.push_back(PaintRecord{base.layer, base.clip, std::move(shapes[i])});
  records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(slot) + 1, std::make_move_iterator(rest.begin()),
                  std::make_move_iterator(rest.end()));
}

void Recorder::append(std::vector<PaintRecord> records) {
  records_.insert(records_.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
}

std::vector<PaintRecord> Recorder::take() { return std::exchange(records_, {}); }

}  // namespace wenlo_kit
