/*
 * Derives widget ids from strings, parents and indices and checks that they are repeatable,
 * distinct and nonzero. Nothing is shared between the tests, since an id depends on its derivation
 * alone.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "wenlo_kit/core/widget_id.hpp"

using wenlo_kit::WidgetId;

TEST(WidgetId, SameDerivationSameIdAndNeverZero) {
  const WidgetId a = WidgetId::from_string("wenlo-theme");
  EXPECT_EQ(a, WidgetId::from_string("wenlo-theme"));
  EXPECT_NE(a.value(), 0u);
  EXPECT_EQ(a.child("complete"), a.child("complete"));
  EXPECT_NE(a.child("complete"), a);
  EXPECT_NE(a.child("seg", 0), a.child("seg", 1));
  // The order of derivation counts: b under a is another widget than a under b.
  EXPECT_NE(WidgetId::from_string("a").child("b"), WidgetId::from_string("b").child("a"));
  EXPECT_NE(a.imgui_id(), 0u);
}

TEST(WidgetId, ChildIdsOfManyIndicesDoNotCollide) {
  const WidgetId root = WidgetId::from_string("segments");
  std::unordered_set<std::uint64_t> seen;
  for (std::uint64_t i = 0; i < 10000; ++i) {
    const WidgetId id = root.child("seg", i);
    EXPECT_NE(id.value(), 0u);
    seen.insert(id.value());
  }
  // A set drops duplicates, so a single collision would leave fewer than 10000 entries.
  EXPECT_EQ(seen.size(), 10000u);
}
