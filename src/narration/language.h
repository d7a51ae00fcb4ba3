#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace quindaro {

// The language the narration speaks: Japanese for a Japanese user, English for everyone else.
enum class Language : unsigned char { Japanese, English };

// The language named by a short code, "ja" or "en" (an explicit choice); nothing for any
// other text.
std::optional<Language> languageNamed(std::string_view code);

// The user's language as a POSIX program learns it: LANGUAGE (a list, its first entry) unless
// the locale is C or POSIX, then LC_ALL, LC_MESSAGES and LANG, the first that is set and not
// empty. Null or empty values count as unset. Japanese when that value names Japanese
// ("ja", "ja_JP.UTF-8"), English otherwise, also when nothing is set.
Language languageFromEnvironment(const char* language, const char* lcAll, const char* lcMessages,
                                 const char* lang);

// languageFromEnvironment() of this process's environment.
Language userLanguage();

// The user's language as a browser tells it: the first of its preferred languages (BCP 47
// tags, as "ja-JP" or "en-GB"); English when there are none.
Language languageFromTags(const std::vector<std::string_view>& tags);

// The code of a language for documents ("ja", "en"), as a page's lang attribute takes it.
std::string_view languageCode(Language language);

}  // namespace quindaro
