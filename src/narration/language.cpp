/*
 * Settles on Japanese or English from a short code, the process's environment or a browser's tags.
 * The environment and the tags go through one test of the language part, and what fails it gives
 * English; only the short code can yield no language.
 */
#include "narration/language.h"

#include <cstdlib>

namespace quindaro {

namespace {

bool set(const char* value) { return value != nullptr && *value != '\0'; }

// A locale or a tag names Japanese when its language part is "ja": "ja", "ja_JP.UTF-8",
// "ja-JP", "ja@euro"; never "jam" or "jv".
bool namesJapanese(std::string_view value) {
  if (!value.starts_with("ja")) return false;
  // A size other than 2 is at least 3 here, so `value[2]` exists.
  return value.size() == 2 || value[2] == '_' || value[2] == '-' || value[2] == '.' ||
         value[2] == '@';
}

}  // namespace

std::optional<Language> languageNamed(std::string_view code) {
  if (code == "ja") return Language::Japanese;
  if (code == "en") return Language::English;
  return std::nullopt;
}

Language languageFromEnvironment(const char* language, const char* lcAll, const char* lcMessages,
                                 const char* lang) {
  const char* locale = set(lcAll) ? lcAll : set(lcMessages) ? lcMessages : lang;
  // `lang` is picked unchecked and may be null, which a string_view must not be built from.
  const std::string_view localeName = set(locale) ? std::string_view(locale) : std::string_view();
  // gettext ignores LANGUAGE in the C locale, where messages are never translated.
  const bool plain = localeName.empty() || localeName == "C" || localeName.starts_with("C.") ||
                     localeName == "POSIX";
  if (set(language) && !plain) {
    const std::string_view list(language);
    // Without a colon, find() gives npos and substr() keeps the whole list. "en:ja" gives English:
    // later entries are not looked at.
    return namesJapanese(list.substr(0, list.find(':'))) ? Language::Japanese : Language::English;
  }
  return namesJapanese(localeName) ? Language::Japanese : Language::English;
}

Language userLanguage() {
  return languageFromEnvironment(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                 std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

Language languageFromTags(const std::vector<std::string_view>& tags) {
  for (std::string_view tag : tags) {
    // The first non-empty tag decides alone: "", "en-GB", "ja" gives English.
    if (!tag.empty()) return namesJapanese(tag) ? Language::Japanese : Language::English;
  }
  return Language::English;
}

std::string_view languageCode(Language language) {
  return language == Language::Japanese ? "ja" : "en";
}

}  // namespace quindaro
