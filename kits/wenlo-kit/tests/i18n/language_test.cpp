/*
 * Follows the interface language from start-up to a choice and back. Start-up takes a stored
 * choice first, then the first supported name in the system's list, then English. The choice lives
 * in the context's memory as a language tag, so the tests write, read and clear it there. The last
 * test covers a formatter that depends on both the language and the keyboard focus.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/i18n/kit_catalog.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/i18n/number_formatter.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

TEST(Language, EnglishUntilChosenThenTheSystemList) {
  Harness h;
  Context& ctx = h.ctx();
  EXPECT_EQ(i18n::window::current_language(ctx), CatalogLanguage::English);
  // No catalog speaks Swedish or Finnish, so the third name decides.
  i18n::init_language(ctx, {"sv-SE", "fi-FI", "ru-RU"});
  EXPECT_EQ(i18n::window::current_language(ctx), CatalogLanguage::Russian);
  EXPECT_EQ(i18n::window_label(ctx, "window.close"), "Закрыть");
  EXPECT_EQ(translate(kit_catalog(ctx), "action.cancel"), "Отмена");
  // Starting up records no choice.
  EXPECT_FALSE(ctx.memory().get_persistent<std::string>(WidgetId::from_string(kLanguageSelectionId)));
  // With no choice stored, a second start-up decides afresh: Russian does not linger, and a list
  // without a supported name gives English.
  i18n::init_language(ctx, {"sv-SE"});
  EXPECT_EQ(i18n::window::current_language(ctx), CatalogLanguage::English);
}

TEST(Language, AStoredChoiceBeatsTheSystemAndSurvivesAsText) {
  Harness h;
  Context& ctx = h.ctx();
  // Puts the tag in as text, the form a stored choice has, so start-up must parse "pt" before it
  // can prefer it to German.
  ctx.memory().put_serialized<std::string>(WidgetId::from_string(kLanguageSelectionId), "pt");
  i18n::init_language(ctx, {"de-DE"});
  EXPECT_EQ(i18n::window::current_language(ctx), CatalogLanguage::Portuguese);

  // Chosen inside a frame, so that the frame's own output can show the repaint request.
  h.frame([&](Ui& root) { i18n::window::set_language(root.ctx(), CatalogLanguage::TraditionalChinese); });
  EXPECT_TRUE(h.last().repaint());
  EXPECT_EQ(i18n::window::current_language(ctx), CatalogLanguage::TraditionalChinese);
  EXPECT_EQ(ctx.memory().serialized<std::string>(WidgetId::from_string(kLanguageSelectionId)), "zh-Hant");
  i18n::init_language(ctx, {"de-DE"});
  EXPECT_EQ(i18n::window::current_language(ctx), CatalogLanguage::TraditionalChinese);
  // The language in use goes with the memory: no new start-up is needed to be back at English.
  ctx.memory().clear();
  EXPECT_EQ(i18n::window::current_language(ctx), CatalogLanguage::English);
}

TEST(Language, TheEnvironmentDecidesAtStartUp) {
  Harness h;
  ::setenv("LANGUAGE", "sv:fi:ru", 1);
  // Without a list, start-up reads the process environment. The variable is shared by every test
  // in the process, so this one removes it at the end.
  i18n::init_language(h.ctx());
  EXPECT_EQ(i18n::window::current_language(h.ctx()), CatalogLanguage::Russian);
  ::setenv("LANGUAGE", "sv", 1);
  i18n::init_language(h.ctx());
  EXPECT_EQ(i18n::window::current_language(h.ctx()), CatalogLanguage::English);
  ::unsetenv("LANGUAGE");
}

TEST(LocalizingFormatter, FullPrecisionWhileEditingElseTheCallersText) {
  Harness h;
  const WidgetId editor = WidgetId::from_string("bpm-editor");
  const LocalizingFormatter format(&h.ctx(), [](double v, NumberRange) { return std::to_string(static_cast<int>(v)) + ".0 BPM"; },
                                   editor, CatalogLanguage::German);
  EXPECT_EQ(format(120.3f, {20, 300}), "120.0 BPM");  // not a plain number: the point stays
  // Focus on the editor's id switches from the caller's text to the value itself. It is written as
  // a float: the same value as a double would read 120,30000305175781.
  h.ctx().focus().give(editor);
  EXPECT_EQ(format(120.3f, {20, 300}), "120,3");
  // The editor still has the focus, so the empty caller's function plays no part in the text.
  const LocalizingFormatter english(&h.ctx(), {}, editor, CatalogLanguage::English);
  EXPECT_EQ(english(0.1f, {0, 1}), "0.1");
}
