// Reading back the exported spectrum table: what the writer writes comes back
// exactly, and every kind of damage is refused with a message naming the line.
#include "dsp/sound_csv_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dsp/sound_csv.h"
#include "dsp/volts.h"

namespace kalvaro {
namespace {

// What the writer writes, read back: bins, bin width and magnitudes exact,
// also for a span of other rows than the plot's.
TEST(SoundCsvReader, ReadsBackWhatTheExportWrites) {
  // Filled over all SoundBins, not only over the rows of one case, because the same two spectra
  // serve every span below.
  SoundSpectrum a;
  SoundSpectrum b;
  for (int k = 0; k < SoundBins; ++k) {
    // The sine makes values between 0.5e-4 and 2.5e-4 with long decimal tails. The exact
    // comparison below holds only if the text carries enough digits to give the same double back.
    a.Magnitude[k] = 1e-4 * (1.5 + std::sin(k * 0.37));
    // The one peak lies outside the first span, so rows 0 to 255 of this channel are all zeros. In
    // the span from 300 it is row 20.
    b.Magnitude[k] = k == 320 ? 0.5 : 0.0;  // zero reads -200 dBFS
  }
  struct Case {
    int first, last;
  };
  // The spans give 256, 725 and 1025 rows. The second starts away from bin 0, and the last ends at
  // 1024, the highest bin number the reader takes.
  for (const Case c : {Case{0, 255}, Case{300, 1024}, Case{0, 1024}}) {
    SoundCsvSetup setup;
    setup.TimebaseCode = 13;
    // 97.65625 is 3125/32, which a double holds exactly, so the width can be compared with
    // EXPECT_EQ. Bin 1024 then lies at 100000 Hz.
    setup.BinWidth = 97.65625;
    setup.View = "dB, 10 dB/div";
    setup.FirstBin = c.first;
    setup.LastBin = c.last;
    // The setup holds pointers to the spectra, so they must live until FormatSoundCsv has
    // returned. The order here is the order of the columns and of r.Table.Channels.
    setup.Channels = {{"ch1", &a}, {"ch1-ch2", &b}};
    const SoundCsvReading r = ReadSoundCsv(FormatSoundCsv(setup));
    // A refused table must end the test here, since the lines below index into its channels and
    // rows.
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Table.FirstBin, c.first);
    EXPECT_EQ(r.Table.Rows(), c.last - c.first + 1);
    EXPECT_EQ(r.Table.BinWidth, 97.65625);
    ASSERT_EQ(r.Table.Channels.size(), 2u);
    EXPECT_EQ(r.Table.Channels[1].Name, "ch1-ch2");
    for (int k = c.first; k <= c.last; ++k) {
      // The table's magnitudes are indexed by row and the spectrum's by bin: with a first bin of
      // 300, bin 320 is found at index 20. ASSERT stops at the first wrong bin instead of
      // reporting hundreds.
      ASSERT_EQ(r.Table.Channels[0].Magnitude[k - c.first], a.Magnitude[k]) << k;
      ASSERT_EQ(r.Table.Channels[1].Magnitude[k - c.first], b.Magnitude[k]) << k;
    }
  }
}

// A table of references says what each column is, in a column line above the
// header; read back, every column has the same description, also texts with
// quotes, backslashes and commas. The table's own lines name only what all
// columns share.
TEST(SoundCsvReader, ColumnLinesSayWhatEachColumnIsAndComeBack) {
  SoundSpectrum a;
  SoundSpectrum b;
  for (int k = 0; k < SoundBins; ++k) {
    a.Magnitude[k] = 1e-3 * (k + 1);
    b.Magnitude[k] = 2e-3 * (k + 1);
  }
  const SoundCsvColumnInfo infoA{"14:03:12 ch1", "ch1", "scope", "2026-12-18T14:03:12",
                                 "hann",         13,    "dbfs"};
  // The commas in the reference and in the source are also what separates the fields of a column
  // line, so these two texts come back whole only if the reader respects the quotes.
  const SoundCsvColumnInfo infoB{"before \"amp\", run 2 \\ b",
                                 "ch2",
                                 "bench, 1.hmg",
                                 "2026-12-18T14:05:00",
                                 "flattop",
                                 13,
                                 "dbv"};
  SoundCsvSetup setup;
  // Without a window of its own the table points to the column lines instead, and without options
  // it has no options line; both are checked below.
  setup.Window.reset();
  setup.Options.reset();
  setup.TimebaseCode = 13;
  setup.BinWidth = 97.65625;
  setup.View = "references";
  // The third member, the vertical settings, is null, so the header gets no volt columns. The unit
  // "dbv" of ch2 therefore reaches the reader through its column line alone.
  setup.Channels = {{"ch1", &a, nullptr, &infoA}, {"ch2", &b, nullptr, &infoB}};
  const std::string csv = FormatSoundCsv(setup);
  EXPECT_NE(csv.find("# window: each column's own, in its column line\n"), std::string::npos)
      << csv.substr(0, 600);
  EXPECT_EQ(csv.find("# options:"), std::string::npos) << "references keep no Setup options";
  EXPECT_NE(csv.find("# timebase code: 13, bin width 97.65625 Hz\n"), std::string::npos);
  // With the C++ escapes taken off, the file holds a backslash before each quote and before the
  // backslash of the reference. Time and window are written without quotes.
  EXPECT_NE(csv.find("# column ch2: reference \"before \\\"amp\\\", run 2 \\\\ b\", channel ch2, "
                     "source \"bench, 1.hmg\", time 2026-12-18T14:05:00, window flattop, "
                     "timebase code 13, unit dbv\n"),
            std::string::npos)
      << csv.substr(0, 800);
  EXPECT_NE(csv.find("\nbin,frequency_hz,ch1_magnitude,ch1_dbfs,ch2_magnitude,ch2_dbfs\n"),
            std::string::npos);

  const SoundCsvReading r = ReadSoundCsv(csv);
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Table.Channels.size(), 2u);
  // Same order as setup.Channels, so index c means the same column on both sides.
  const SoundCsvColumnInfo* want[] = {&infoA, &infoB};
  for (std::size_t c = 0; c < 2; ++c) {
    const SoundCsvColumnInfo& got = r.Table.Channels[c].Info;
    SCOPED_TRACE(c);
    EXPECT_EQ(got.Reference, want[c]->Reference);
    EXPECT_EQ(got.Channel, want[c]->Channel);
    EXPECT_EQ(got.Source, want[c]->Source);
    EXPECT_EQ(got.Time, want[c]->Time);
    EXPECT_EQ(got.Window, want[c]->Window);
    EXPECT_EQ(got.TimebaseCode, want[c]->TimebaseCode);
    EXPECT_EQ(got.Unit, want[c]->Unit);
  }
}

// A table without column lines (an export, or references saved by an earlier
// version) still reads; its columns take the window and timebase of the
// table's own lines where they name them.
TEST(SoundCsvReader, TablesWithoutColumnLinesStillRead) {
  // Two rows are the fewest the reader accepts. The levels must fit the magnitudes: 1 is 0 dBFS
  // and 0.1 is -20 dBFS.
  const std::string rows = "0,0,1,0\n1,97.65625,0.1,-20\n";
  struct Case {
    std::string head;
    std::string window;
    int code;
  };
  // Only the name before the bracket counts as the window. A timebase that is "not known" and one
  // that is not mentioned both read as -1, and a missing window as an empty name. The "# ref1:"
  // line is no column line, so its text must not turn up as the reference.
  const Case cases[] = {
      {"# window: hann (coherent gain 0.5, noise bandwidth 1.5 bins)\n# options: input-avr off, "
       "remove-dc off, high-pass off (linear view only)\n# timebase code: 13, bin width "
       "97.65625 Hz\n# view: references\n# ref1: 14:03:12 ch1\n"
       "bin,frequency_hz,ref1_magnitude,ref1_dbfs\n",
       "hann", 13},
      {"# window: blackman-harris (coherent gain 0.35875, noise bandwidth 2 bins)\n"
       "# timebase code: not known, bin width 97.65625 "
       "Hz\nbin,frequency_hz,ch1_magnitude,ch1_dbfs\n",
       "blackman-harris", -1},
      {"bin,frequency_hz,ch1_magnitude,ch1_dbfs\n", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    const SoundCsvReading r = ReadSoundCsv(c.head + rows);
    ASSERT_TRUE(r.Ok) << r.Error;
    ASSERT_EQ(r.Table.Channels.size(), 1u);
    const SoundCsvColumnInfo& info = r.Table.Channels[0].Info;
    EXPECT_EQ(info.Window, c.window);
    EXPECT_EQ(info.TimebaseCode, c.code);
    EXPECT_EQ(info.Reference, "");
    EXPECT_EQ(info.Channel, "");
  }
}

// A table with the channels' levels in volts (the export's with vertical
// settings) reads its magnitudes exactly, whatever the unit, and each column
// keeps the unit its columns name; a column without them names none.
TEST(SoundCsvReader, TablesWithLevelsInVoltsKeepTheirMagnitudesAndUnit) {
  SoundSpectrum a;
  SoundSpectrum b;
  for (int k = 0; k < SoundBins; ++k) {
    // The zero lies among the rows compared below. Its level is the floor of -200 dBFS and not
    // minus infinity, and the volt columns have to stay readable in that row too.
    a.Magnitude[k] = k == 7 ? 0.0 : 1e-4 * (1.5 + std::sin(k * 0.37));  // a zero: -200 dBFS
    b.Magnitude[k] = 2e-3 * (k + 1);
  }
  VerticalSettings v;
  v.Step = 4;  // 20 mV/div
  v.Probe = 10;
  struct Case {
    LevelUnit unit;
    const char* header;  // after ch1_dbfs
    const char* name;    // the unit the column keeps
  };
  // The first two cases write the same columns, so a table exported in dBFS also reads back as
  // "dbv". Otherwise the unit comes from the column after ch1_dbv, with ch1_vrms giving "v".
  const Case cases[] = {{LevelUnit::Dbfs, ",ch1_dbv,", "dbv"},
                        {LevelUnit::Dbv, ",ch1_dbv,", "dbv"},
                        {LevelUnit::Dbu, ",ch1_dbv,ch1_dbu,", "dbu"},
                        {LevelUnit::Dbm50, ",ch1_dbv,ch1_dbm,", "dbm"},
                        {LevelUnit::Volts, ",ch1_dbv,ch1_vrms,", "v"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundCsvSetup setup;
    setup.TimebaseCode = 13;
    setup.BinWidth = 97.65625;
    setup.View = "dB, 10 dB/div";
    setup.Unit = c.unit;
    // Only ch1 has vertical settings. ch2 shows that a column without them stays without a unit
    // beside one that has it.
    setup.Channels = {{"ch1", &a, &v}, {"ch2", &b}};
    const std::string csv = FormatSoundCsv(setup);
    // Joining the three parts pins the place of the volt columns: directly after ch1_dbfs and
    // before the first column of ch2.
    ASSERT_NE(csv.find(std::string("ch1_dbfs") + c.header + "ch2_magnitude,ch2_dbfs\n"),
              std::string::npos);
    const SoundCsvReading r = ReadSoundCsv(csv);
    ASSERT_TRUE(r.Ok) << r.Error;
    ASSERT_EQ(r.Table.Channels.size(), 2u);
    EXPECT_EQ(r.Table.Channels[0].Info.Unit, c.name);
    EXPECT_EQ(r.Table.Channels[1].Info.Unit, "");
    // No span is set in this test, so the loop relies on the default one starting at bin 0 and
    // holding at least PlotBins rows; row and bin are then the same number.
    for (int k = 0; k < PlotBins; ++k) {
      ASSERT_EQ(r.Table.Channels[0].Magnitude[k], a.Magnitude[k]) << k;
      ASSERT_EQ(r.Table.Channels[1].Magnitude[k], b.Magnitude[k]) << k;
    }
  }
}

// Sound tables are read first, to show that the headers and rows used as building blocks are
// accepted. Each case then adds damage and looks for a part of the message.
TEST(SoundCsvReader, RefusesDamagedTablesWithTheLineAndTheReason) {
  const std::string head = "# window: hann\nbin,frequency_hz,ch1_magnitude,ch1_dbfs\n";
  const std::string good = head + "0,0,1,0\n1,97.5,0.1,-20\n2,195,0.01,-40\n";
  const std::string volts = "bin,frequency_hz,ch1_magnitude,ch1_dbfs,ch1_dbv\n";
  const std::string dbu = "bin,frequency_hz,ch1_magnitude,ch1_dbfs,ch1_dbv,ch1_dbu\n";
  const std::string vrms = "bin,frequency_hz,ch1_magnitude,ch1_dbfs,ch1_dbv,ch1_vrms\n";
  // The dBV level must keep one distance from dBFS, here 10 dB in both rows, and dBu lies 2.2185
  // above dBV: 10 gives 12.2185 and -10 gives -7.7815.
  ASSERT_TRUE(ReadSoundCsv(dbu + "0,0,1,0,10,12.2185\n1,97.5,0.1,-20,-10,-7.7815\n").Ok);
  // 20 dBV is 10 V. In the second row -180 dBV would be 1e-9 V, and a written 0 is still accepted
  // for it.
  ASSERT_TRUE(ReadSoundCsv(vrms + "0,0,1,0,20,10\n1,97.5,0,-200,-180,0\n").Ok);
  ASSERT_TRUE(ReadSoundCsv(good).Ok) << ReadSoundCsv(good).Error;
  // Windows line ends are accepted, and so is a table that starts above bin 0: 487.5 / 5 and 585 /
  // 6 both give a bin width of 97.5 Hz.
  ASSERT_TRUE(ReadSoundCsv(head + "5,487.5,1,0\r\n6,585,0.1,-20\r\n").Ok);
  struct Case {
    std::string text;
    std::string says;
  };
  // Many texts have a single row or none, yet expect the message about their own damage, so that
  // must be found before the rows are counted. Frequencies are held against the width from earlier
  // rows: after bin 1 at 97.5 Hz, bin 2 belongs at 195 and 200 is refused. The NUL is appended as
  // a std::string because inside a plain literal it would end the text.
  const Case cases[] = {
      {"", "header line"},
      {"# only comments\n", "header line"},
      {"bin,freq,ch1_magnitude,ch1_dbfs\n0,0,1,0\n", "line 1: the header"},
      {"bin,frequency_hz\n0,0\n1,1\n", "line 1: the header"},
      {"bin,frequency_hz,ch1_magnitude\n", "line 1: the header"},
      {"bin,frequency_hz,ch1_magnitude,ch2_dbfs\n", "do not match"},
      {"bin,frequency_hz,ch 1_magnitude,ch 1_dbfs\n", "plain names"},
      {"bin,frequency_hz,ch1_dbfs,ch1_magnitude\n", "must be NAME_magnitude"},
      {head + "0,0,1,0\n", "fewer than 2 rows"},
      {head + "0,0,1\n1,97.5,0.1,-20\n", "line 3: 3 fields where the header has 4"},
      {head + "0,0,1,0,5\n", "line 3: 5 fields"},
      {head + "0,0,1,0\n2,195,0.1,-20\n", "line 4: bin 2 follows bin 0"},
      {head + "1,97.5,1,0\n0,0,0.1,-20\n", "line 4: bin 0 follows bin 1"},
      {head + "x,0,1,0\n", "line 3: the bin \"x\""},
      {head + "1025,100000,1,0\n", "no whole number from 0 to 1024"},
      {head + "-1,0,1,0\n", "no whole number"},
      {head + "0,5,1,0\n1,97.5,1,0\n", "bin 0 must lie at 0 Hz"},
      {head + "0,0,1,0\n1,97.5,1,0\n2,200,1,0\n", "line 5: the frequency \"200\" does not lie"},
      {head + "0,0,1,0\n1,nan,1,0\n", "line 4: the frequency \"nan\""},
      {head + "0,0,1,0\n1,inf,1,0\n", "the frequency \"inf\""},
      {head + "0,0,-1,0\n1,97.5,1,0\n", "the magnitude \"-1\""},
      {head + "0,0,1e999,999\n", "the magnitude \"1e999\""},
      {head + "0,0,,0\n", "the magnitude \"\""},
      {head + "0,0,1,x\n", "the level \"x\" is no number"},
      {head + "0,0,1,-3\n1,97.5,1,0\n", "line 3: the level \"-3\" dBFS does not belong"},
      {head + "0,0,1,0\n\n1,97.5,1,0\n", "line 4: empty line inside the table"},
      {head + "0,0,1, 0\n", "the level \" 0\""},
      {head + "0,0,+1,0\n", "the magnitude \"+1\""},
      {head + "0,0,1,0\n1,97.5,1,0" + std::string(1, '\0') + "\n", "not text"},
      {std::string(MaxSoundCsvBytes + 1, '#'), "larger than 1 MiB"},
      {head + "0,0,1,0\n1,97.5,1,0\n0x10,0,1,0\n", "the bin \"0x10\""},
      // Column lines that say something wrong or cannot be read.
      {"# column ch2: channel ch2\n" + head.substr(15) + "0,0,1,0\n1,97.5,1,0\n",
       "line 2: a column line names \"ch2\", which the header does not have"},
      {"# column ch1: window kaiser\n" + head.substr(15), "line 1: the column line's value"},
      {"# column ch1: timebase code 32\n" + head.substr(15), "line 1: the column line's value"},
      {"# column ch1: unit furlong\n" + head.substr(15), "line 1: the column line's value"},
      {"# column ch1: reference \"open\n" + head.substr(15), "line 1: the column line's value"},
      {"# column ch1: channel ch1 source x\n" + head.substr(15), "line 1: the column line's value"},
      {"# column ch1 reference \"x\"\n" + head.substr(15), "line 1: a column line must name"},
      // Levels in volts that the magnitudes do not give, or out of place.
      {volts + "0,0,1,0,x\n", "line 2: the level \"x\" is no number"},
      {volts + "0,0,1,0,10\n1,97.5,0.1,-20,-9\n",
       "line 3: the level \"-9\" dBV does not lie at the offset"},
      {dbu + "0,0,1,0,10,12\n", "line 2: the level \"12\" dBu does not belong to the level \"10\""},
      {vrms + "0,0,1,0,20,3\n", "line 2: the level \"3\" V does not belong"},
      {vrms + "0,0,1,0,20,-10\n", "the level \"-10\" V does not belong"},
      {"bin,frequency_hz,ch1_magnitude,ch1_dbfs,ch1_dbu\n", "column 5 and 6 must be NAME_magnitude"},
      {"bin,frequency_hz,ch1_magnitude,ch1_dbfs,ch2_dbv\n", "column 5 and 6 must be NAME_magnitude"},
      {"bin,frequency_hz,ch1_magnitude,ch1_dbfs,ch1_dbv,ch1_dbv\n", "column 6 and 7 must be"},
  };
  for (const Case& c : cases) {
    // Cut to 120 characters because one of the texts is more than 1 MiB long.
    SCOPED_TRACE(c.text.substr(0, 120));
    const SoundCsvReading r = ReadSoundCsv(c.text);
    EXPECT_FALSE(r.Ok);
    // A part of the message is enough, so a case can pin the line number, the reason or both. A
    // mismatch prints the whole message.
    EXPECT_NE(r.Error.find(c.says), std::string::npos) << r.Error;
  }
}

}  // namespace
}  // namespace kalvaro
