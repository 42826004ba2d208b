/*
 * Looks up and edits single INI values directly in the text, with no parsed model in between.
 * Lines are found by offset, and both the lookup and the edit walk them from the header of the
 * section onwards. Loading makes one lookup per key, while storing passes the result of each edit
 * on to the next. Offsets and views therefore hold only for the text they were taken from.
 */
#include "scope/settings_text.h"

#include <charconv>
#include <cstddef>
#include <optional>

namespace kalvaro {
namespace {

// The CR counts as a blank, so a line ending in CR LF gives the same names and values as one
// ending in LF.
constexpr std::string_view Blanks = " \t\r";

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(Blanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(Blanks);
  return s.substr(first, last - first + 1);
}

// One line of the text: [begin, end) is its content without the '\n'; next is
// where the following line starts.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
  // False only for a last line without '\n'; an insertion after it must supply the break first.
  bool hasNewline = false;
};

// "a=1\nb" gives [0, 3) with next 4, then [4, 5) with next 5, then nothing. A final '\n' does not
// produce an extra empty line.
std::optional<Line> LineAt(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  const auto nl = text.find('\n', pos);
  if (nl == std::string_view::npos) return Line{pos, text.size(), text.size(), false};
  return Line{pos, nl, nl + 1, true};
}

// The offsets in `line` still include the mark. SetIniValue replaces only lines below a header, so
// the mark is never overwritten.
std::string_view Content(std::string_view text, const Line& line) {
  auto s = text.substr(line.begin, line.end - line.begin);
  // A byte order mark before the first line is not part of it.
  if (line.begin == 0 && s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
  return s;
}

// The section name if the line is a section header.
std::optional<std::string_view> SectionName(std::string_view content) {
  // Text after the ']' is ignored: " [ ComPort1 ] x" gives "ComPort1". A '[' without a ']' is no
  // header and does not end a section.
  const auto s = Trim(content);
  if (!s.starts_with('[')) return std::nullopt;
  const auto close = s.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(s.substr(1, close - 1));
}

bool IsKeyLine(std::string_view content, std::string_view key, std::string_view* value) {
  // The first '=' splits the line, so a value may itself contain '='. `value` is written only on a
  // match.
  const auto eq = content.find('=');
  if (eq == std::string_view::npos) return false;
  if (!EqualsIgnoringCase(Trim(content.substr(0, eq)), key)) return false;
  if (value != nullptr) *value = Trim(content.substr(eq + 1));
  return true;
}

// The line after the header of the first matching section, if there is one.
std::optional<std::size_t> SectionBody(std::string_view text, std::string_view section,
                                       Line* header) {
  for (auto line = LineAt(text, 0); line; line = LineAt(text, line->next)) {
    const auto name = SectionName(Content(text, *line));
    if (name && EqualsIgnoringCase(*name, section)) {
      if (header != nullptr) *header = *line;
      // For a header on an unfinished last line this is the size of the text, where LineAt finds
      // no line: the section exists but is empty.
      return line->next;
    }
  }
  return std::nullopt;
}

// The first break decides for the whole text; a text without one gets "\n".
std::string_view LineBreakOf(std::string_view text) {
  const auto nl = text.find('\n');
  return nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
}

// The break that ends an unfinished last line: a line that already ends in
// the CR of a CR LF break only lacks the LF, or the next store would find a
// stray CR there and write the file differently each time.
std::string_view EndOfLastLine(std::string_view text, std::string_view lineBreak) {
  return lineBreak == "\r\n" && text.ends_with('\r') ? "\n" : lineBreak;
}

template <typename E, std::size_t N>
void ReadChoice(std::string_view text, std::string_view key,
                const std::array<std::string_view, N>& texts, E& setting) {
  std::string_view value;
  if (!FindIniValue(text, SettingsSection, key, value)) return;
  if (const auto chosen = ValueOfText<E>(texts, value)) setting = *chosen;
}

}  // namespace

bool FindIniValue(std::string_view text, std::string_view section, std::string_view key,
                  std::string_view& value) {
  const auto body = SectionBody(text, section, nullptr);
  if (!body) return false;
  for (auto line = LineAt(text, *body); line; line = LineAt(text, line->next)) {
    const auto content = Content(text, *line);
    // The next header ends the search, so a key of the same name in a later section is not picked
    // up.
    if (SectionName(content)) return false;
    // The first of several equal keys wins. SetIniValue rewrites that same one, so a stored value
    // is the one read back.
    if (IsKeyLine(content, key, &value)) return true;
  }
  return false;
}

std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value) {
  const auto lineBreak = LineBreakOf(text);
  std::string entry = std::string(key) + "=" + std::string(value);
  std::string out(text);

  Line header;
  const auto body = SectionBody(text, section, &header);
  if (!body) {
    if (!out.empty() && out.back() != '\n') out += EndOfLastLine(out, lineBreak);
    out += "[" + std::string(section) + "]";
    out += lineBreak;
    out += entry;
    out += lineBreak;
    return out;
  }

  // Starting from the header puts the first key of an empty section right below it. In
  // "[ComPort1]\nPort=a\n\n[Other]" a new key goes in at offset 18, before the blank line that
  // separates the sections.
  Line last = header;  // the last non-blank line of the section
  for (auto line = LineAt(text, *body); line; line = LineAt(text, line->next)) {
    const auto content = Content(text, *line);
    if (SectionName(content)) break;
    if (IsKeyLine(content, key, nullptr)) {
      // Keep the line's own CR, if it had one.
      if (content.ends_with('\r')) entry += '\r';
      // The range stops before the '\n', so the break stays. The rest of the line is replaced
      // whole, including its spacing and the spelling of the key.
      out.replace(line->begin, line->end - line->begin, entry);
      return out;
    }
    if (!Trim(content).empty()) last = *line;
  }
  std::string inserted;
  // Without a newline, last.next is the end of the text, so the insertion appends: "[ComPort1]"
  // becomes "[ComPort1]\nPort=a\n".
  if (!last.hasNewline) inserted += EndOfLastLine(text.substr(0, last.end), lineBreak);
  inserted += entry;
  inserted += lineBreak;
  out.insert(last.next, inserted);
  return out;
}

void LoadPortSettingsFromText(std::string_view text, PortSettings& settings) {
  std::string_view value;
  if (FindIniValue(text, SettingsSection, "Port", value)) settings.Port = std::string(value);
  ReadChoice(text, "BaudRate", BaudRateTexts, settings.BaudRate);
  // This tests the setting, not the file, so a brCustom already in `settings` counts when the file
  // gives no valid BaudRate.
  if (settings.BaudRate == TBaudRate::brCustom &&
      FindIniValue(text, SettingsSection, "CustomBaudRate", value)) {
    int speed = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), speed);
    // from_chars stops at the first character that is no digit, so "9600 baud" is caught by the
    // check of `end`; a number too large for int is caught by `error`.
    if (error == std::errc() && end == value.data() + value.size() && speed > 0) {
      settings.CustomBaudRate = speed;
    }
  }
  ReadChoice(text, "StopBits", StopBitsTexts, settings.StopBits);
  ReadChoice(text, "DataBits", DataBitsTexts, settings.DataBits);
  ReadChoice(text, "Parity", ParityTexts, settings.Parity.Bits);
  // Seeded with the current state, because ReadChoice leaves `flow` alone when the key is missing
  // or its text is unknown.
  auto flow = NamedFlowState(settings.FlowControl);
  ReadChoice(text, "FlowControl", FlowControlTexts, flow);
  SetFlowState(settings.FlowControl, flow);
}

std::string StorePortSettingsToText(std::string_view text, const PortSettings& settings) {
  std::string out(text);
  auto set = [&](std::string_view key, std::string_view value) {
    // The view of `out` is read before the assignment, since SetIniValue returns a string of its
    // own.
    out = SetIniValue(out, SettingsSection, key, value);
  };
  set("Port", settings.Port);
  set("BaudRate", TextOf(BaudRateTexts, settings.BaudRate));
  // With any other rate, a CustomBaudRate line already in the text stays as it is.
  if (settings.BaudRate == TBaudRate::brCustom) {
    set("CustomBaudRate", std::to_string(settings.CustomBaudRate));
  }
  set("StopBits", TextOf(StopBitsTexts, settings.StopBits));
  set("DataBits", TextOf(DataBitsTexts, settings.DataBits));
  set("Parity", TextOf(ParityTexts, settings.Parity.Bits));
  set("FlowControl", TextOf(FlowControlTexts, NamedFlowState(settings.FlowControl)));
  return out;
}

}  // namespace kalvaro
