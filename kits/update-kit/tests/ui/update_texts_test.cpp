/*
 * Checks the texts of the update window in two ways. The first test asks for each table by
 * language and compares chosen entries with literals written here, so rewording one of those
 * entries means changing it in both places. The second goes through a harness context, whose
 * current language picks the table.
 */
#include <gtest/gtest.h>

#include "update_kit/update_texts.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit_testing/harness.hpp"

using update_kit::update_texts;
using wenlo_kit::CatalogLanguage;

TEST(UpdateTexts, EachLanguageHasItsOwnTable) {
  struct Case {
    CatalogLanguage language;
    std::string_view title;
    std::string_view failed;
  };
  // The two Chinese rows share the failure text, so only their titles (软件更新, 軟體更新) tell the tables
  // apart in the loop.
  const Case cases[] = {
      {CatalogLanguage::English, "Software Update", "Update did not complete"},
      {CatalogLanguage::German, "Softwareupdate", "Update fehlgeschlagen"},
      {CatalogLanguage::French, "Mises à jour", "Échec de la mise à jour"},
      {CatalogLanguage::Spanish, "Actualizaciones", "No se pudo actualizar"},
      {CatalogLanguage::Portuguese, "Atualizações", "Falha na atualização"},
      {CatalogLanguage::Japanese, "ソフトウェア更新", "更新できませんでした"},
      {CatalogLanguage::Korean, "소프트웨어 업데이트", "업데이트를 완료할 수 없습니다"},
      {CatalogLanguage::Russian, "Обновление программы", "Не удалось обновить"},
      {CatalogLanguage::SimplifiedChinese, "软件更新", "更新未完成"},
      {CatalogLanguage::TraditionalChinese, "軟體更新", "更新未完成"},
  };
  for (const Case& c : cases) {
    // Every row fails at the same source line; the trace adds the language's enum number to tell
    // which.
    SCOPED_TRACE(static_cast<int>(c.language));
    const auto& t = update_texts(c.language);
    EXPECT_EQ(t.title, c.title);
    EXPECT_EQ(t.failed_message, c.failed);
  }
  // Slot order: the installer button comes before the install button.
  EXPECT_EQ(update_texts(CatalogLanguage::English).show_installer_button, "Show downloaded installer");
  EXPECT_EQ(update_texts(CatalogLanguage::English).install_button, "Install update");
  // Compared exactly: the apostrophe is ’ and the ellipsis the single character …, so ' or ...
  // would fail.
  EXPECT_EQ(update_texts(CatalogLanguage::French).installing_label, "Préparation de l’installation…");
  EXPECT_EQ(update_texts(CatalogLanguage::SimplifiedChinese).up_to_date,
            update_texts(CatalogLanguage::TraditionalChinese).up_to_date);
  EXPECT_NE(update_texts(CatalogLanguage::SimplifiedChinese).new_version,
            update_texts(CatalogLanguage::TraditionalChinese).new_version);
}

TEST(UpdateTexts, FollowTheWindowLanguageOnEveryCall) {
  wenlo_kit_testing::Harness h;
  EXPECT_EQ(update_texts(h.ctx()).title, "Software Update");
  h.frame([](wenlo_kit::Ui& ui) { wenlo_kit::i18n::window::set_language(ui.ctx(), CatalogLanguage::German); });
  // The lookup is repeated after the switch, so a title kept from the first call would fail here.
  EXPECT_EQ(update_texts(h.ctx()).title, "Softwareupdate");
  EXPECT_EQ(update_texts(h.ctx()).checking_label, "Suche läuft…");
}
