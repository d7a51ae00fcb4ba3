#include "sim/engine/quote.h"

#include <cstdio>

namespace quindaro::sim {

namespace {

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is not one.
std::size_t utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads the first byte unchecked, so the text must not be empty; the loop in escaped calls this
  // only with a byte left.
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and code points past U+10FFFF.
  if (lead == 0xE0 && byte(1) < 0xA0) return 0;
  if (lead == 0xED && byte(1) >= 0xA0) return 0;
  if (lead == 0xF0 && byte(1) < 0x90) return 0;
  if (lead == 0xF4 && byte(1) >= 0x90) return 0;
  return length;
}

std::string hexEscape(unsigned char c) {
  char buffer[5];
  std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
  return buffer;
}

}  // namespace

std::string escaped(std::string_view text, std::size_t most) {
  std::string out;
  std::size_t shown = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // Tested before a character is taken, so a text of exactly `most` characters gets no dots. An
    // escape counts as one character however long it is written.
    if (shown == most) return out + "...";
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = utf8Length(text.substr(i));
      if (length == 0) {
        // Only this byte is consumed, so a valid character right after a stray byte is still
        // recognised.
        out += hexEscape(c);
        ++i;
      } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
        // The C1 controls, which some terminals take as the start of an escape sequence.
        out += "\\u00" + hexEscape(static_cast<unsigned char>(text[i + 1])).substr(2);
        i += 2;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
    } else {
      switch (c) {
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        default:
          if (c < 0x20 || c == 0x7F) {
            out += hexEscape(c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
    }
    ++shown;
  }
  return out;
}

std::string inQuotes(std::string_view text, std::size_t most) {
  // Appended rather than "\"" + ...: GCC 12 warns falsely (-Wrestrict) of the inlined insert.
  std::string quoted(1, '"');
  quoted += escaped(text, most);
  quoted += '"';
  return quoted;
}

}  // namespace quindaro::sim
