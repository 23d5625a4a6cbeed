#pragma once
// The kit's interface language: what it detects at start and what it currently shows. Values
// are the ten language bytes (0 English ... 9 Russian).
#include <cstdint>

namespace tolvane_app_core {

class LanguagePort {
 public:
  virtual ~LanguagePort() = default;
  // The start-up language: a stored choice, else the system's preferred languages, else English.
  virtual std::uint8_t detect_startup_language() = 0;
  virtual std::uint8_t current_language() = 0;
  virtual void set_language(std::uint8_t language) = 0;
};

// Until the kit's detection is plugged in: English at start, and remembers what it is told.
class EnglishLanguage final : public LanguagePort {
 public:
  std::uint8_t detect_startup_language() override { return 0; }
  std::uint8_t current_language() override { return current_; }
  void set_language(std::uint8_t language) override { current_ = language; }

 private:
  std::uint8_t current_ = 0;
};

}  // namespace tolvane_app_core
