/*
 * Checks the widget memory as a store keyed by id and value type together, so one id can hold
 * several values. Entries may also be put in as text, which is parsed when get_persistent first
 * asks for them. Reading what is absent gives an empty optional.
 */
#include <gtest/gtest.h>

#include <string>

#include "wenlo_kit/ui/kit_memory.hpp"

using wenlo_kit::KitMemory;
using wenlo_kit::WidgetId;

TEST(KitMemory, TwoTypesUnderOneIdStayApart) {
  KitMemory m;
  const WidgetId id = WidgetId::from_string("dialog").child("decision");
  m.put<std::uint8_t>(id, 3);
  m.put<bool>(id, true);
  m.put<std::string>(id, "recent.tolv");
  EXPECT_EQ(m.get<std::uint8_t>(id), 3);
  EXPECT_EQ(m.get<bool>(id), true);
  EXPECT_EQ(m.get<std::string>(id), "recent.tolv");
  // take returns the value and removes it for this one type; the bool under the same id stays.
  EXPECT_EQ(m.take<std::uint8_t>(id), 3);
  EXPECT_FALSE(m.get<std::uint8_t>(id));
  EXPECT_EQ(m.get<bool>(id), true);
  EXPECT_FALSE(m.get<float>(id));
}

TEST(KitMemory, UpdateStoresTheChangeAndReturnsItsResult) {
  KitMemory m;
  const WidgetId id = WidgetId::from_string("counter");
  // 10 is the starting value for a missing entry: the first call makes it 11, the second finds
  // that 11 and ignores the 10.
  EXPECT_EQ(m.update<int>(id, 10, [](int& v) { return ++v; }), 11);
  EXPECT_EQ(m.update<int>(id, 10, [](int& v) { return ++v; }), 12);
  // False comes back both for a missing entry and for one the predicate refuses, and the refused
  // entry keeps its 12.
  EXPECT_FALSE(m.update_existing<int>(WidgetId::from_string("other"), [](const int&) { return true; }, [](int& v) { v = 0; }));
  EXPECT_FALSE(m.update_existing<int>(id, [](const int& v) { return v > 100; }, [](int& v) { v = 0; }));
  EXPECT_EQ(m.get<int>(id), 12);
  EXPECT_TRUE(m.update_existing<int>(id, [](const int&) { return true; }, [](int& v) { v = 0; }));
  EXPECT_EQ(m.get<int>(id), 0);
}

TEST(KitMemory, PersistentEntriesParseTheirTextOnFirstRead) {
  KitMemory m;
  const WidgetId id = WidgetId::from_string("wenlo.language.selection");
  m.put_persistent<std::string>(id, "de");
  EXPECT_EQ(m.serialized<std::string>(id), "de");
  m.put_serialized<float>(id, "1.5");
  EXPECT_EQ(m.get<float>(id), std::nullopt);  // text only until read as persistent
  EXPECT_EQ(m.get_persistent<float>(id), 1.5f);
  EXPECT_EQ(m.get<float>(id), 1.5f);
  m.put_serialized<int>(id, "not a number");
  EXPECT_EQ(m.get_persistent<int>(id), std::nullopt);
  EXPECT_EQ(m.serialized<int>(id), "not a number");  // left as it was
  m.clear();
  EXPECT_EQ(m.size(), 0u);
  EXPECT_EQ(m.get_persistent<std::string>(id), std::nullopt);
}
