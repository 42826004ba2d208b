/*
 * Turns the text of a spectrum table back into channel magnitudes, or refuses it with a message at
 * the first thing that does not fit. ReadSoundCsv walks the text once: comment lines gather
 * window, timebase and column descriptions, the header copies them into its channels and fixes the
 * column layout, and each row is checked against that layout and the rows before it. Descriptions
 * therefore count only above the header. The dB and volt levels are cross-checked against the
 * magnitudes and then dropped. Most helpers work on views into the caller's text, which must stay
 * alive during the call.
 */
#include "dsp/sound_csv_reader.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "dsp/volts.h"
#include "dsp/window_function.h"

namespace kalvaro {
namespace {

// Nothing is trimmed or unquoted, and n commas give n + 1 fields: "5,,7" has an empty middle
// field, and an empty line is one empty field.
std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

// The whole field must be one finite number, whatever the locale: " 1" fails because from_chars
// skips no blanks, and "1x" because it stops before the end.
bool ParseDouble(std::string_view field, double& out) {
  if (field.empty()) return false;
  const char* begin = field.data();
  const char* end = begin + field.size();
  if (*begin == '+') return false;
  const auto r = std::from_chars(begin, end, out, std::chars_format::general);
  // from_chars accepts "inf" and "nan", so the isfinite test is what keeps them out of the table.
  return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

// "13.0" fails because parsing stops at the dot, and a value too large for int fails through the
// error code. A minus sign passes, so callers check the range themselves.
bool ParseInt(std::string_view field, int& out) {
  if (field.empty()) return false;
  const char* begin = field.data();
  const char* end = begin + field.size();
  const auto r = std::from_chars(begin, end, out);
  return r.ec == std::errc() && r.ptr == end;
}

// Plain ASCII ranges keep the answer independent of the locale. Both the header's channel names
// and the channel value of a column line must pass.
bool NameOk(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string Quoted(std::string_view s) {
  std::string out = "\"";
  for (const char c : s.substr(0, 40)) {
    out += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) ? '?' : c;
  }
  if (s.size() > 40) out += "...";
  return out + "\"";
}

SoundCsvReading Fail(std::size_t line, const std::string& what) {
  SoundCsvReading r;
  r.Error = line == 0 ? what : "line " + std::to_string(line) + ": " + what;
  return r;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  // The size test must come first: with a shorter s the subtraction would wrap around and substr
  // would throw.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// A word up to the next ", " or the end; false when empty.
bool TakeWord(std::string_view& rest, std::string& out) {
  const std::size_t end = rest.find(", ");
  out = std::string(rest.substr(0, end));
  // The rest keeps its leading ", " because ParseColumnLine checks for that separator before the
  // next key.
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  return !out.empty();
}

// A text in quotes with backslash escapes.
bool TakeQuoted(std::string_view& rest, std::string& out) {
  // The rest moves on only when the closing quote is found, so after a failure the caller's
  // message can still show the text that did not read.
  if (rest.empty() || rest.front() != '"') return false;
  out.clear();
  for (std::size_t i = 1; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '\\') {
      // A backslash takes the next character as it is, so \" gives a quote that does not end the
      // text. A backslash at the very end has nothing to escape and fails.
      if (++i == rest.size()) return false;
      c = rest[i];
    } else if (c == '"') {
      rest = rest.substr(i + 1);
      return true;
    }
    out += c;
  }
  return false;
}

// A column line's text after "# column ": NAME: key value, key value, ...
// Empty when it reads, else what is wrong.
std::string ParseColumnLine(std::string_view text, std::string& name, SoundCsvColumnInfo& info) {
  const std::size_t colon = text.find(": ");
  if (colon == std::string_view::npos)
    return "a column line must name its column: \"# column NAME: ...\"";
  // The name is not checked here; ReadSoundCsv later refuses one that matches no channel of the
  // header.
  name = std::string(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 2);
  bool first = true;
  // After the first value the rest must begin with ", ", which a quoted text followed by other
  // characters breaks. A trailing ", " leaves an empty key, and that is refused too.
  while (!rest.empty()) {
    if (!first) {
      if (!StartsWith(rest, ", ")) return "the column line goes on after a value without \", \"";
      rest.remove_prefix(2);
    }
    first = false;
    std::string value;
    bool ok = false;
    if (StartsWith(rest, "reference ")) {
      rest.remove_prefix(10);
      ok = TakeQuoted(rest, info.Reference);
    } else if (StartsWith(rest, "source ")) {
      rest.remove_prefix(7);
      ok = TakeQuoted(rest, info.Source);
    } else if (StartsWith(rest, "channel ")) {
      rest.remove_prefix(8);
      ok = TakeWord(rest, info.Channel) && NameOk(info.Channel);
    } else if (StartsWith(rest, "time ")) {
      rest.remove_prefix(5);
      ok = TakeWord(rest, info.Time);
    } else if (StartsWith(rest, "window ")) {
      rest.remove_prefix(7);
      // An unknown window or unit in a column line refuses the whole file, whereas the table's own
      // "# window: " line is merely ignored when its name is unknown.
      ok = TakeWord(rest, info.Window) && WindowByName(info.Window).has_value();
    } else if (StartsWith(rest, "timebase code ")) {
      rest.remove_prefix(14);
      ok = TakeWord(rest, value) && ParseInt(value, info.TimebaseCode) && info.TimebaseCode >= 0 &&
           info.TimebaseCode <= 31;
    } else if (StartsWith(rest, "unit ")) {
      rest.remove_prefix(5);
      ok = TakeWord(rest, info.Unit) && UnitByName(info.Unit).has_value();
    } else {
      // A later version's word: its value is passed over.
      std::string key;
      ok = TakeWord(rest, key);
    }
    if (!ok) return "the column line's value at " + Quoted(rest) + " cannot be read";
  }
  return {};
}

// Where a channel's columns lie in a row: its magnitude and dBFS level, and
// with the vertical settings of an export its level in dBV and, for the unit
// dBu, dBm or V, that unit's column beside it.
struct ChannelColumns {
  // Columns 0 and 1 hold the bin and the frequency, so 0 is free to mean "none" for the optional
  // columns below. The dBFS level has no index of its own: it lies at Magnitude + 1.
  std::size_t Magnitude = 0;
  std::size_t Dbv = 0;   // 0: none
  std::size_t Unit = 0;  // 0: none
  LevelUnit UnitKind = LevelUnit::Dbv;
};

// The unit of a column beside NAME_dbv ("dbu", "dbm", "vrms"), or none.
std::optional<LevelUnit> UnitOfColumn(std::string_view suffix) {
  // The suffix comes without the channel name and its underscore. For one not listed here the
  // caller leaves the column where it is, and the check for the next channel's pair then refuses
  // it.
  if (suffix == "dbu") return LevelUnit::Dbu;
  if (suffix == "dbm") return LevelUnit::Dbm50;
  if (suffix == "vrms") return LevelUnit::Volts;
  return std::nullopt;
}

}  // namespace

// Two states share one loop: until the header is read, lines are comments or the header itself;
// after it, each line must be a row. The first problem ends the reading.
SoundCsvReading ReadSoundCsv(std::string_view text) {
  if (text.size() > MaxSoundCsvBytes) {
    return Fail(0, "the file is larger than " + std::to_string(MaxSoundCsvBytes >> 20) +
                       " MiB: no exported spectrum is");
  }
  if (text.find('\0') != std::string_view::npos) return Fail(0, "the file is not text");

  SoundCsvReading result;
  SoundCsvTable& table = result.Table;
  std::size_t fieldCount = 0;
  std::string tableWindow;
  int tableCode = -1;
  std::vector<std::pair<std::string, SoundCsvColumnInfo>> columns;
  // Runs parallel to table.Channels: entry c tells where channel c's columns lie.
  std::vector<ChannelColumns> layout;
  std::vector<std::optional<double>> dbvOverDbfs;  // a channel's, from its first row
  bool header = false;
  // -1 means no row has been read yet, which no real bin can be.
  int previousBin = -1;
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t nl = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    ++lineNo;
    // With CRLF line ends the "\r" would otherwise stick to the last field and make its number
    // unreadable.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!header) {
      if (!line.empty() && line.front() == '#') {
        // What the table and its columns are.
        if (StartsWith(line, "# window: ")) {
          std::string_view rest = line.substr(10);
          std::string word;
          TakeWord(rest, word);
          // Drops anything after the first blank, so "hann" is found even with more words behind
          // it.
          word = word.substr(0, word.find(' '));
          if (WindowByName(word)) tableWindow = word;
        } else if (StartsWith(line, "# timebase code: ")) {
          std::string_view rest = line.substr(17);
          std::string word;
          int code = -1;
          if (TakeWord(rest, word) && ParseInt(word, code) && code >= 0 && code <= 31) {
            tableCode = code;
          }
        } else if (StartsWith(line, "# column ")) {
          std::string name;
          SoundCsvColumnInfo info;
          const std::string error = ParseColumnLine(line.substr(9), name, info);
          // A column line that does not read refuses the file, unlike the window and timebase
          // lines above, whose bad values are passed over.
          if (!error.empty()) return Fail(lineNo, error);
          columns.emplace_back(std::move(name), std::move(info));
        }
        continue;
      }
      const std::vector<std::string_view> fields = Split(line);
      // Four fields are the least that make sense: bin, frequency and one channel's pair.
      if (fields.size() < 4 || fields[0] != "bin" || fields[1] != "frequency_hz") {
        return Fail(lineNo,
                    "the header must be bin,frequency_hz and a NAME_magnitude,NAME_dbfs pair for "
                    "each channel; found " +
                        Quoted(line));
      }
      // Each turn takes two to four columns. With ch1_magnitude, ch1_dbfs, ch1_dbv, ch1_vrms from
      // index 2, Magnitude is 2, Dbv 4, Unit 5, and the next channel starts at 6.
      for (std::size_t i = 2; i < fields.size();) {
        if (table.Channels.size() == static_cast<std::size_t>(MaxSoundCsvChannels)) {
          return Fail(lineNo, "more than " + std::to_string(MaxSoundCsvChannels) + " channels");
        }
        const std::string_view m = fields[i];
        // A magnitude column at the very end has no partner; the empty view then fails the "_dbfs"
        // test instead of reading past the fields.
        const std::string_view d = i + 1 < fields.size() ? fields[i + 1] : std::string_view();
        if (!EndsWith(m, "_magnitude") || !EndsWith(d, "_dbfs")) {
          return Fail(lineNo, "column " + std::to_string(i + 1) + " and " +
                                  std::to_string(i + 2) +
                                  " must be NAME_magnitude and NAME_dbfs; found " + Quoted(m) +
                                  " and " + Quoted(d));
        }
        // 10 is the length of "_magnitude" and 5 below that of "_dbfs", so "ch1-ch2_magnitude"
        // leaves "ch1-ch2".
        const std::string_view name = m.substr(0, m.size() - 10);
        if (name != d.substr(0, d.size() - 5) || !NameOk(name)) {
          return Fail(lineNo, "the channel names of " + Quoted(m) + " and " + Quoted(d) +
                                  " do not match or are not plain names");
        }
        ChannelColumns at;
        at.Magnitude = i;
        i += 2;
        // The levels in volts of an export with vertical settings: NAME_dbv,
        // then maybe NAME_dbu, NAME_dbm or NAME_vrms.
        const std::string prefix = std::string(name) + "_";
        if (i < fields.size() && fields[i] == prefix + "dbv") {
          at.Dbv = i++;
          if (i < fields.size() && StartsWith(fields[i], prefix)) {
            if (const auto unit = UnitOfColumn(fields[i].substr(prefix.size()))) {
              at.Unit = i++;
              at.UnitKind = *unit;
            }
          }
        }
        SoundCsvColumnInfo info;
        info.Window = tableWindow;
        info.TimebaseCode = tableCode;
        for (const auto& [column, given] : columns) {
          // A column line replaces the table's defaults as a whole: a window it leaves out stays
          // unknown instead of coming from the "# window: " line. If two lines name the same
          // column, the later one holds.
          if (column == name) info = given;
        }
        // The unit its columns name, unless its column line says.
        if (info.Unit.empty() && at.Dbv != 0) {
          info.Unit = UnitName(at.Unit != 0 ? at.UnitKind : LevelUnit::Dbv);
        }
        table.Channels.push_back({std::string(name), {}, std::move(info)});
        layout.push_back(at);
      }
      for (const auto& [column, given] : columns) {
        bool found = false;
        for (const SoundCsvChannelData& c : table.Channels) found = found || c.Name == column;
        if (!found) {
          return Fail(lineNo,
                      "a column line names " + Quoted(column) + ", which the header does not have");
        }
      }
      fieldCount = fields.size();
      // One offset per channel, empty until that channel's first row sets it.
      dbvOverDbfs.resize(layout.size());
      header = true;
      continue;
    }
    if (line.empty()) {
      // A single newline after the last row ends the loop by itself; this lets one further empty
      // line pass at the very end.
      if (pos >= text.size()) break;  // the final line end
      return Fail(lineNo, "empty line inside the table");
    }
    const std::vector<std::string_view> fields = Split(line);
    // This check makes the indices in layout valid for the row, so the lookups below need no
    // bounds tests.
    if (fields.size() != fieldCount) {
      return Fail(lineNo, std::to_string(fields.size()) + " fields where the header has " +
                              std::to_string(fieldCount));
    }
    int bin = 0;
    if (!ParseInt(fields[0], bin) || bin < 0 || bin > MaxSoundCsvBin) {
      return Fail(lineNo, "the bin " + Quoted(fields[0]) + " is no whole number from 0 to " +
                              std::to_string(MaxSoundCsvBin));
    }
    if (previousBin >= 0 && bin != previousBin + 1) {
      return Fail(lineNo, "bin " + std::to_string(bin) + " follows bin " +
                              std::to_string(previousBin) + "; rows must go bin by bin");
    }
    // The table may start at any bin in range, for an export of a chosen span.
    if (previousBin < 0) table.FirstBin = bin;
    previousBin = bin;
    double hz = 0;
    if (!ParseDouble(fields[1], hz) || hz < 0) {
      return Fail(lineNo, "the frequency " + Quoted(fields[1]) + " is no number of 0 Hz or more");
    }
    if (bin == 0 && hz != 0) return Fail(lineNo, "bin 0 must lie at 0 Hz");
    if (bin > 0) {
      // The first row above bin 0 sets the width, since bin 0 says nothing about it. If bin 100
      // lies at 500 Hz the width is 5 Hz, and bin 101 must lie at 505 Hz within one part in 10^9.
      if (table.BinWidth == 0) {
        table.BinWidth = hz / bin;
        if (!(table.BinWidth > 0)) return Fail(lineNo, "the frequency of bin " + std::to_string(bin) + " is 0");
      } else if (std::fabs(hz - bin * table.BinWidth) > 1e-9 * hz) {
        return Fail(lineNo, "the frequency " + Quoted(fields[1]) + " does not lie at bin " +
                                std::to_string(bin) + " times the bin width of the rows above");
      }
    }
    for (std::size_t c = 0; c < table.Channels.size(); ++c) {
      const ChannelColumns& at = layout[c];
      const std::string_view m = fields[at.Magnitude];
      const std::string_view d = fields[at.Magnitude + 1];
      double magnitude = 0;
      double dbfs = 0;
      if (!ParseDouble(m, magnitude) || magnitude < 0) {
        return Fail(lineNo, "the magnitude " + Quoted(m) + " is no number of 0 or more");
      }
      if (!ParseDouble(d, dbfs)) return Fail(lineNo, "the level " + Quoted(d) + " is no number");
      // Uses the same -200 dB floor as Dbfs, so a zero magnitude must come with -200. A magnitude
      // of 0.5 gives about -6.021: -6.02 passes, -6.04 does not.
      const double expected = magnitude > 0 ? std::max(20 * std::log10(magnitude), -200.0) : -200.0;
      if (std::fabs(dbfs - expected) > 0.01) {
        return Fail(lineNo, "the level " + Quoted(d) + " dBFS does not belong to the magnitude " +
                                Quoted(m));
      }
      if (at.Dbv != 0) {
        // The same settings for every row: dBV lies at one offset from dBFS,
        // and the unit's column follows from dBV.
        const std::string_view v = fields[at.Dbv];
        double dbv = 0;
        if (!ParseDouble(v, dbv)) return Fail(lineNo, "the level " + Quoted(v) + " is no number");
        // If the first row has -42.8 dBFS and -30.8 dBV, the offset is 12 dB, and a later row at
        // -60 dBFS must show -48 dBV within 0.01.
        if (!dbvOverDbfs[c]) dbvOverDbfs[c] = dbv - dbfs;
        if (std::fabs(dbv - dbfs - *dbvOverDbfs[c]) > 0.01) {
          return Fail(lineNo, "the level " + Quoted(v) +
                                  " dBV does not lie at the offset from dBFS of the rows above");
        }
        if (at.Unit != 0) {
          const std::string_view u = fields[at.Unit];
          double level = 0;
          bool fits = ParseDouble(u, level);
          if (fits && at.UnitKind == LevelUnit::Volts) {
            // Volts are not floored as the dB levels are.
            fits = level >= 0 && (dbfs <= -190 || std::fabs(20 * std::log10(level) - dbv) <= 0.01);
          } else if (fits) {
            // dBu and dBm each lie a fixed number of dB from dBV, so one addition checks them.
            const double over = at.UnitKind == LevelUnit::Dbu ? DbuOverDbv() : Dbm50OverDbv();
            fits = std::fabs(level - dbv - over) <= 0.01;
          }
          if (!fits) {
            return Fail(lineNo, "the level " + Quoted(u) + " " + UnitSymbol(at.UnitKind) +
                                    " does not belong to the level " + Quoted(v) + " dBV");
          }
        }
      }
      // Each channel gets one value per row, so the lists stay equally long; Rows() relies on this
      // when it counts the first channel's alone.
      table.Channels[c].Magnitude.push_back(magnitude);
    }
  }
  // An empty text, or one with nothing but comment lines, ends here.
  if (!header) return Fail(0, "no table: the header line bin,frequency_hz,... is missing");
  if (table.Rows() < 2) return Fail(0, "the table has fewer than 2 rows");
  if (table.BinWidth == 0) return Fail(0, "the table gives no bin width");
  // Set only after every check has passed, so each earlier return leaves Ok false.
  result.Ok = true;
  return result;
}

}  // namespace kalvaro
