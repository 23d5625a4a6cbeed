/*
 * Writes the accessibility node of a text field and checks the label, the invalid flag and the
 * description recorded for the frame. The cases share one harness, so the context keeps its state
 * between frames and leftovers of an earlier message would show up.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/components/text_field_node.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;
using wenlo_kit_testing::HarnessOptions;

TEST(TextFieldNode, MessagesSetAndClearTheInvalidStateAndDescription) {
  // The kind decides the invalid flag and the message decides the description. An empty error
  // therefore still marks the field invalid but gives no description, while help text never marks
  // it.
  struct Case {
    const char* name;
    FieldMessageKind kind;
    const char* message;
    bool invalid;
    std::optional<std::string> description;
  };
  const Case cases[] = {
      {"error", FieldMessageKind::Error, "Please enter a name.", true, "Please enter a name."},
      {"empty error", FieldMessageKind::Error, "", true, std::nullopt},
      {"help", FieldMessageKind::Help, "Up to 40 characters", false, "Up to 40 characters"},
      {"empty help", FieldMessageKind::Help, "", false, std::nullopt},
      {"cleared", FieldMessageKind::None, "", false, std::nullopt},
  };
  Harness h;
  const WidgetId field = WidgetId::from_string("name-field");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case follows a frame with an error, so a message that went away must leave the node.
    h.frame([&](Ui& ui) { write_text_field_node(ui.ctx(), field, "Name", FieldMessageKind::Error, "x"); });
    const auto& f = h.frame([&](Ui& ui) { write_text_field_node(ui.ctx(), field, "Name", c.kind, c.message); });
    // The write of the preceding frame must not pile up, so one node is expected and not two.
    ASSERT_EQ(f.access_nodes.size(), 1u);
    EXPECT_EQ(f.access_nodes[0].label, "Name");
    EXPECT_EQ(f.access_nodes[0].invalid, c.invalid);
    // An empty message has to give an absent description, which is not equal to an empty string
    // here.
    EXPECT_EQ(f.access_nodes[0].description, c.description);
  }
  // With no assistive technology listening, the same call records no node.
  Harness quiet(HarnessOptions{.listen_access = false});
  const auto& f = quiet.frame([&](Ui& ui) { write_text_field_node(ui.ctx(), field, "Name", FieldMessageKind::Error, "x"); });
  EXPECT_TRUE(f.access_nodes.empty());
}
