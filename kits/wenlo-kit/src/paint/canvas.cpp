/*
 * Turns shapes into ImGui draw list geometry. Canvas::draw sets the clip rectangle, hands the
 * shape to the code for its kind and restores the clip. Slots let something be painted beneath
 * content drawn earlier: open_slot splits the list into two channels, and fill_slot paints into
 * the lower one and merges them. Open slots nest like a stack, so the newest is merged first, and
 * those left unfilled have to go through close_slots before the list is rendered.
 */
#include <algorithm>
#include <cmath>

#include "imgui.h"
#include "imgui_internal.h"
#include "wenlo_kit/paint/painter.hpp"
#include "wenlo_kit/paint/text_layout.hpp"

namespace wenlo_kit {

namespace {

ImVec2 im(Vec2 v) { return {v.x, v.y}; }

// Leaves the outline in the list's path, clockwise from the top left; the caller has to finish it
// with a fill or stroke call, which also empties the path. The arc arguments count twelfths of a
// circle, so 6 to 9 runs from the left to the top.
void path_rounded_rect(ImDrawList& l, const Rect& r, const CornerRadius& cr) {
  // Radii stop at half the shorter side so that neighbouring corners cannot overlap: a 10 by 4
  // rectangle with radius 8 gets 2.
  const float limit = std::max(0.0f, std::min(r.width(), r.height()) * 0.5f);
  auto clamp = [&](std::uint8_t v) { return std::min(static_cast<float>(v), limit); };
  const float nw = clamp(cr.nw), ne = clamp(cr.ne), se = clamp(cr.se), sw = clamp(cr.sw);
  if (nw < 0.5f) l.PathLineTo(im(r.min)); else l.PathArcToFast({r.min.x + nw, r.min.y + nw}, nw, 6, 9);
  if (ne < 0.5f) l.PathLineTo({r.max.x, r.min.y}); else l.PathArcToFast({r.max.x - ne, r.min.y + ne}, ne, 9, 12);
  if (se < 0.5f) l.PathLineTo(im(r.max)); else l.PathArcToFast({r.max.x - se, r.max.y - se}, se, 0, 3);
  if (sw < 0.5f) l.PathLineTo({r.min.x, r.max.y}); else l.PathArcToFast({r.min.x + sw, r.max.y - sw}, sw, 3, 6);
}

// A soft shadow as a mesh: the shape's outline is where the colour is at half strength; it
// fades to nothing blur / 2 outside it and is full blur / 2 inside it. Every contour point
// moves along its corner's own direction, so the ring never folds over itself, however small
// the shape is against the blur (ImGui's anti-aliasing fringe, widened, does fold).
void draw_blurred_rect(ImDrawList& l, const Rect& r, const CornerRadius& cr, float blur, Color32 fill) {
  constexpr int kSteps = 8;  // segments per corner
  constexpr float kPi = 3.14159265f;
  const float limit = std::max(0.0f, std::min(r.width(), r.height()) * 0.5f);
  const float half = blur * 0.5f;
  // With blur 8, half is 4. A rectangle 4 wide has a limit of 2, so the inset is 2 and the colour
  // keeps 2 / 4 of its strength.
  const float inset = std::min(half, limit);
  // A shape thinner than the blur never reaches full strength.
  const Color32 c = inset < half ? fill.gamma_multiply(inset / half) : fill;
  const ImU32 solid = c.to_imgui();
  // The colour bits stay and alpha goes to zero, so the blend across the ring fades without
  // drifting toward black.
  const ImU32 clear = solid & ~IM_COL32_A_MASK;
  struct Corner {
    Vec2 sharp;
    float sx, sy, radius, angle;
  };
  auto radius = [&](std::uint8_t v) { return std::min(static_cast<float>(v), limit); };
  const Corner corners[4] = {
      {r.min, 1, 1, radius(cr.nw), kPi},
      {{r.max.x, r.min.y}, -1, 1, radius(cr.ne), kPi * 1.5f},
      {r.max, -1, -1, radius(cr.se), 0.0f},
      {{r.min.x, r.max.y}, 1, -1, radius(cr.sw), kPi * 0.5f},
  };
  constexpr int kPoints = 4 * (kSteps + 1);
  // The counts must match the writes below exactly: 36 contour points give 72 vertices, and 36 * 6
  // ring indices plus 34 * 3 for the inside give 318.
  l.PrimReserve(kPoints * 6 + (kPoints - 2) * 3, kPoints * 2);
  const ImVec2 uv = l._Data->TexUvWhitePixel;
  // Read after PrimReserve, which may start a new vertex offset and reset this index, and before
  // PrimWriteVtx, which advances it.
  const auto base = static_cast<ImDrawIdx>(l._VtxCurrentIdx);
  for (const Corner& k : corners) {
    // With radius 2 and inset 4 the inner arc shrinks to one point, 4 in from both edges, while
    // the outer arc keeps its centre 2 in. Both still get nine points, so the ring pairs them one
    // to one.
    const float inner_offset = std::max(k.radius, inset);
    const ImVec2 inner_c{k.sharp.x + k.sx * inner_offset, k.sharp.y + k.sy * inner_offset};
    const ImVec2 outer_c{k.sharp.x + k.sx * k.radius, k.sharp.y + k.sy * k.radius};
    const float inner_r = std::max(k.radius - inset, 0.0f);
    const float outer_r = k.radius + half;
    for (int i = 0; i <= kSteps; ++i) {
      const float a = k.angle + kPi * 0.5f * static_cast<float>(i) / kSteps;
      const float dx = std::cos(a), dy = std::sin(a);
      l.PrimWriteVtx({inner_c.x + dx * inner_r, inner_c.y + dy * inner_r}, uv, solid);
      l.PrimWriteVtx({outer_c.x + dx * outer_r, outer_c.y + dy * outer_r}, uv, clear);
    }
  }
  for (int i = 0; i < kPoints; ++i) {
    // The modulo joins the last contour point to the first and closes the ring. Even offsets from
    // base are inner vertices, odd ones outer.
    const int j = (i + 1) % kPoints;
    const auto in_i = static_cast<ImDrawIdx>(base + 2 * i), out_i = static_cast<ImDrawIdx>(base + 2 * i + 1);
    const auto in_j = static_cast<ImDrawIdx>(base + 2 * j), out_j = static_cast<ImDrawIdx>(base + 2 * j + 1);
    l.PrimWriteIdx(in_i), l.PrimWriteIdx(out_i), l.PrimWriteIdx(out_j);
    l.PrimWriteIdx(in_i), l.PrimWriteIdx(out_j), l.PrimWriteIdx(in_j);
  }
  // The inner contour is convex, so a fan from its first vertex fills it.
  for (int i = 1; i + 1 < kPoints; ++i) {
    l.PrimWriteIdx(base), l.PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 * i)),
        l.PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 * (i + 1)));
  }
}

CornerRadius grow(const CornerRadius& c, float d) {
  auto g = [&](std::uint8_t v) {
    // A sharp corner stays sharp even when the outline is expanded; other radii change by d, so 4
    // with d = -1 gives 3.
    if (v == 0) return std::uint8_t{0};
    return static_cast<std::uint8_t>(std::clamp(std::lround(static_cast<float>(v) + d), 0L, 255L));
  };
  return {g(c.nw), g(c.ne), g(c.sw), g(c.se)};
}

void draw_path(ImDrawList& l, const PathShape& p) {
  const int n = static_cast<int>(p.points.size());
  if (n < 2) return;
  l._Path.resize(0);
  for (const auto& v : p.points) l._Path.push_back(im(v));
  // The fill is correct for convex outlines only. Both calls read the points without clearing the
  // path, hence the resize at the end, without which the next path would start with these points.
  if (p.closed && n >= 3 && p.fill.a > 0) l.AddConvexPolyFilled(l._Path.Data, n, p.fill.to_imgui());
  if (!p.stroke.is_empty()) {
    l.AddPolyline(l._Path.Data, n, p.stroke.color.to_imgui(), p.closed ? ImDrawFlags_Closed : ImDrawFlags_None,
                  p.stroke.width);
  }
  l._Path.resize(0);
}

void draw_rect(ImDrawList& l, const RectShape& s) {
  if (!s.rect.is_finite() || s.rect.width() < 0.0f || s.rect.height() < 0.0f) return;
  if (s.blur > 0.0f && s.fill.a > 0) {
    draw_blurred_rect(l, s.rect, s.radius, s.blur, s.fill);
  } else if (s.fill.a > 0) {
    path_rounded_rect(l, s.rect, s.radius);
    l.PathFillConvex(s.fill.to_imgui());
  }
  if (s.stroke.is_empty()) return;
  const float half = s.stroke.width * 0.5f;
  Rect r = s.rect;
  CornerRadius cr = s.radius;
  // PathStroke centres the line on the path, so the path moves by half the width. An inside stroke
  // of width 2 on radius 4 runs 1 further in with radius 3, which keeps the corner curves
  // concentric.
  if (s.stroke_kind == StrokeKind::Inside) {
    r = r.shrink(half);
    cr = grow(cr, -half);
  } else if (s.stroke_kind == StrokeKind::Outside) {
    r = r.expand(half);
    cr = grow(cr, half);
  }
  if (r.width() < 0.0f || r.height() < 0.0f) return;
  path_rounded_rect(l, r, cr);
  l.PathStroke(s.stroke.color.to_imgui(), ImDrawFlags_Closed, s.stroke.width);
}

void draw_mesh(ImDrawList& l, const MeshShape& m) {
  const auto vn = m.vertices.size();
  // Checks come before PrimReserve, because returning after it would leave reserved but unwritten
  // entries in the list. The vertex limit keeps indices within 16 bits.
  if (vn == 0 || m.indices.size() < 3 || vn >= (1u << 16)) return;
  // A trailing partial triangle is dropped: 7 indices draw as 6.
  const auto in = m.indices.size() - m.indices.size() % 3;
  for (std::size_t i = 0; i < in; ++i) {
    if (m.indices[i] >= vn) return;
  }
  l.PrimReserve(static_cast<int>(in), static_cast<int>(vn));
  const ImVec2 uv = l._Data->TexUvWhitePixel;
  const auto base = l._VtxCurrentIdx;
  for (const auto& v : m.vertices) l.PrimWriteVtx(im(v.pos), uv, v.color.to_imgui());
  for (std::size_t i = 0; i < in; ++i) l.PrimWriteIdx(static_cast<ImDrawIdx>(base + m.indices[i]));
}

void draw_text(ImDrawList& l, const TextShape& t, const Rect& clip) {
  if (!t.layout || t.layout->im_font == nullptr || t.color.a == 0) return;
  const TextLayout& lay = *t.layout;
  const ImVec4 clip4(clip.min.x, clip.min.y, clip.max.x, clip.max.y);
  const char* base = lay.text.data();
  for (const auto& row : lay.rows) {
    if (row.end <= row.begin) continue;
    // Rows hold byte offsets into the layout's text and are already broken, so the wrap width is
    // 0.
    lay.im_font->RenderText(&l, lay.draw_size, {t.pos.x + row.rect.min.x, t.pos.y + row.rect.min.y},
                            t.color.to_imgui(), clip4, base + row.begin, base + row.end, 0.0f, false);
  }
}

}  // namespace

CornerRadius CornerRadius::from_float(float r) {
  // Tested before lround, which has no defined result for NaN or infinity. Finite values round and
  // saturate: 3.5 gives 4, 300 gives 255.
  if (!std::isfinite(r)) return {};
  return same(static_cast<std::uint8_t>(std::clamp(std::lround(r), 0L, 255L)));
}

Canvas::Canvas(ImDrawList* list) : list_(list) {}

// Does not merge open slots; close_slots has to be called for that.
Canvas::~Canvas() = default;

void Canvas::draw(const Shape& shape, const Rect& clip) {
  if (list_ == nullptr || std::holds_alternative<EmptyShape>(shape)) return;
  ImDrawList& l = *list_;
  // An infinite clip is cut to finite bounds. The false means the clip replaces the list's current
  // one instead of intersecting it, so the caller passes the complete clip.
  l.PushClipRect(im(clip.min.max(Vec2{-1e7f, -1e7f})), im(clip.max.min(Vec2{1e7f, 1e7f})), false);
  if (const auto* p = std::get_if<PathShape>(&shape)) {
    draw_path(l, *p);
  } else if (const auto* c = std::get_if<CircleShape>(&shape)) {
    if (std::isfinite(c->radius) && c->radius > 0.0f) {
      if (c->fill.a > 0) l.AddCircleFilled(im(c->center), c->radius, c->fill.to_imgui());
      if (!c->stroke.is_empty()) l.AddCircle(im(c->center), c->radius, c->stroke.color.to_imgui(), 0, c->stroke.width);
    }
  } else if (const auto* r = std::get_if<RectShape>(&shape)) {
    draw_rect(l, *r);
  } else if (const auto* s = std::get_if<LineShape>(&shape)) {
    if (!s->stroke.is_empty()) l.AddLine(im(s->a), im(s->b), s->stroke.color.to_imgui(), s->stroke.width);
  } else if (const auto* m = std::get_if<MeshShape>(&shape)) {
    draw_mesh(l, *m);
  } else if (const auto* t = std::get_if<TextShape>(&shape)) {
    draw_text(l, *t, clip);
  }
  l.PopClipRect();
}

std::size_t Canvas::open_slot() {
  // Ids advance even without a list and are not reused, so a stale id cannot match a newer slot.
  const std::size_t id = next_slot_++;
  if (list_ == nullptr) return id;
  auto splitter = std::make_unique<ImDrawListSplitter>();
  splitter->Split(list_, 2);
  // Content drawn from here on goes to the upper channel, leaving channel 0 empty for fill_slot.
  splitter->SetCurrentChannel(list_, 1);
  open_.push_back(std::move(splitter));
  open_ids_.push_back(id);
  return id;
}

void Canvas::fill_slot(std::size_t slot, const std::vector<Shape>& shapes, const Rect& clip) {
  if (list_ == nullptr) return;
  const auto it = std::find(open_ids_.begin(), open_ids_.end(), slot);
  if (it == open_ids_.end()) {
    // Filled out of order: the slot was merged already, so paint at the current position.
    for (const auto& s : shapes) draw(s, clip);
    return;
  }
  const auto k = static_cast<std::size_t>(it - open_ids_.begin());
  // Slots opened later live inside this one's upper channel and must be merged before it. With
  // slots 0, 1 and 2 open, filling 1 merges 2 first and leaves 0 open.
  while (open_.size() > k + 1) {
    open_.back()->Merge(list_);
    open_.pop_back();
    open_ids_.pop_back();
  }
  open_.back()->SetCurrentChannel(list_, 0);
  for (const auto& s : shapes) draw(s, clip);
  open_.back()->Merge(list_);
  open_.pop_back();
  open_ids_.pop_back();
}

void Canvas::close_slots() {
  // Unfilled slots merge with an empty lower channel, so they add nothing to the picture.
  while (!open_.empty()) {
    open_.back()->Merge(list_);
    open_.pop_back();
    open_ids_.pop_back();
  }
}

}  // namespace wenlo_kit
