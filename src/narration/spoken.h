#pragma once

#include <string>
#include <string_view>

#include "machine/form.h"
#include "machine/reading.h"
#include "narration/language.h"

namespace quindaro {

// What the screen shows, as a screen reader is to say it: the accessible names of the
// window's and the page's labels and buttons, in words the desktop's default voices can say
// (kana readings and ASCII digits in Japanese, English words in English). The screen keeps
// its own text; only the names change.

// A caption the machine shows ("総回転数", "確率変動中", "７ 環 境 大 切", "Start") in words.
// A caption the table does not know is read word by word, each a reel symbol or a number
// (full-width digits made ASCII): a board value ("16") reads as itself.
std::string spokenCaption(Language language, std::string_view caption);

// A reading item as spoken: its prefix ("reels: ", in Japanese "リール "), then its shown
// members' captions in words, joined by its separator. An item whose members join without a
// separator (the title's letters) is read as the word they make.
std::string spokenItem(Language language, const Form& form, const reading::Item& item);

// What the reels' line begins with when spoken.
std::string_view spokenReelsPrefix(Language language);

}  // namespace quindaro
