/*
 * Keeps a short list of stored spectra and the submenu that stores, saves, loads, shows and clears
 * them. Spectra come in from the live channels, from a CSV table or from the view settings, and
 * all of them end up in one vector with the oldest at the front, from which the settings lines and
 * the saved table are made. The menu has one checkable item per entry, tied to it by index, so a
 * change to the vector is followed by a rebuild of the items and then by the signal to draw again.
 */
#include "app/reference_menu.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <chrono>
#include <cmath>

#include "app/dialog_host.h"
#include "app/texts.h"
#include "display/instrument.h"
#include "dsp/sound_csv.h"
#include "dsp/sound_csv_reader.h"
#include "files/bounded_read.h"
#include "files/output_file.h"
#include "kalvaro/record.h"

namespace kalvaro {
namespace {

// A text on one line of the view settings, whose cells are split at tabs.
QString Flat(QString text) {
  return text.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
}

// The cells after the magnitudes: window, timebase code, unit, channel,
// source, time; false when one is not what it must be.
bool TakeOrigin(const QStringList& cells, ReferenceTrace& r) {
  // An empty cell means unknown here, and the field keeps its default; a cell that has text but
  // can't be read refuses the whole line. The fields are filled as the cells are read, so after
  // false the trace is half filled and the caller must drop it.
  if (!cells[0].isEmpty()) {
    r.Window = WindowByName(cells[0].toStdString());
    if (!r.Window) return false;
  }
  if (!cells[1].isEmpty()) {
    bool ok = false;
    // The range is checked before the cast to eight bits, since a value such as 300 would
    // otherwise wrap to 44 and pass for a valid code.
    const int code = cells[1].toInt(&ok);
    if (!ok || code < 0 || code > 31) return false;
    r.TimebaseCode = static_cast<std::uint8_t>(code);
  }
  const std::optional<LevelUnit> unit = UnitByName(cells[2].toStdString());
  if (!unit) return false;
  r.Unit = *unit;
  r.Channel = cells[3];
  r.Source = cells[4];
  if (!cells[5].isEmpty()) {
    r.Time = QDateTime::fromString(cells[5], Qt::ISODate);
    if (!r.Time.isValid()) return false;
  }
  return true;
}

}  // namespace

// The actions must all exist before the two calls at the end: RebuildItems enables or disables
// Save1 and Clear1, and Retranslate sets the text of each. The window is the QObject parent and so
// owns this object.
ReferenceMenu::ReferenceMenu(QMenu* menu, QAction* before, DialogHost& dialogs, QWidget* window,
                             LiveFn live)
    : QObject(window), dialogs_(dialogs), window_(window), live_(std::move(live)) {
  Menu = new QMenu("References", menu);
  Menu->setObjectName("References1");
  menu->insertMenu(before, Menu);
  Store1 = Menu->addAction("Store reference", this, &ReferenceMenu::Store);
  Store1->setObjectName("StoreReference1");
  Save1 = Menu->addAction("Save references...", this, [this] {
    if (references_.empty()) {
      dialogs_.ShowError(window_, tr("There is no reference to save."));
      return;
    }
    const std::optional<QString> name =
        dialogs_.GetSaveFileName(window_, {"*.csv", "references.csv", tr("Save references")});
    if (!name) return;
    QString path = *name;
    // The test ignores case, so "a.CSV" is kept as it is and "a" becomes "a.csv".
    if (!path.endsWith(".csv", Qt::CaseInsensitive)) path += ".csv";
    QString error;
    if (!SaveFile(path, &error)) dialogs_.ShowError(window_, error);
  });
  Save1->setObjectName("SaveReferences1");
  Load1 = Menu->addAction("Load reference...", this, [this] {
    const std::optional<QString> name =
        dialogs_.GetOpenFileName(window_, {"*.csv", {}, tr("Load reference")});
    if (!name) return;
    QString error;
    if (!LoadFile(*name, &error)) dialogs_.ShowError(window_, error);
  });
  Load1->setObjectName("LoadReference1");
  Clear1 = Menu->addAction("Clear references", this, &ReferenceMenu::Clear);
  Clear1->setObjectName("ClearReferences1");
  itemsEnd_ = Menu->addSeparator();
  RebuildItems();
  Retranslate();
}

// The items of the single references are left alone, because their texts are stored names and not
// translated ones.
void ReferenceMenu::Retranslate() {
  Menu->setTitle(tr("References"));
  Store1->setText(tr("Store reference"));
  Save1->setText(tr("Save references..."));
  Load1->setText(tr("Load reference..."));
  Clear1->setText(tr("Clear references"));
}

void ReferenceMenu::SetReferences(std::vector<ReferenceTrace> references) {
  // Too long a list loses its front, where the oldest are: of six references the first two go and
  // the last four stay.
  if (references.size() > static_cast<std::size_t>(MaxReferences)) {
    references.erase(references.begin(),
                     references.end() - static_cast<std::ptrdiff_t>(MaxReferences));
  }
  references_ = std::move(references);
  RebuildItems();
  emit Changed();
}

QStringList ReferenceMenu::ToSettings() const {
  QStringList lines;
  for (const ReferenceTrace& r : references_) {
    // Seventeen significant digits bring a double back exactly when it is read again. That matters
    // for the bin width, which SaveFile compares with plain inequality. The order of the cells
    // here must match the indexes in FromSettings and TakeOrigin.
    QStringList cells{r.Name, QString::number(r.BinWidth, 'g', 17), QString::number(r.FirstBin),
                      r.Shown ? "1" : "0", QString::number(r.Colour)};
    QStringList values;
    for (const double m : r.Magnitude) values << QString::number(m, 'g', 17);
    cells << values.join(' ');
    cells << (r.Window ? QString(InfoOf(*r.Window).Name) : QString())
          << (r.TimebaseCode ? QString::number(*r.TimebaseCode) : QString()) << UnitName(r.Unit)
          << r.Channel << Flat(r.Source)
          << (r.Time.isValid() ? r.Time.toString(Qt::ISODate) : QString());
    lines << cells.join('\t');
  }
  return lines;
}

bool ReferenceMenu::FromSettings(const QStringList& lines) {
  if (lines.size() > MaxReferences) return false;
  // The lines are read into a local list that replaces the kept one only after the last line has
  // passed, so one bad line leaves the references and the menu as they were. An empty list of
  // lines is valid and clears the references.
  std::vector<ReferenceTrace> references;
  for (const QString& line : lines) {
    const QStringList cells = line.split('\t');
    if (cells.size() != 6 && cells.size() != 12) return false;
    ReferenceTrace r;
    bool ok[4] = {};
    r.Name = cells[0];
    r.BinWidth = cells[1].toDouble(&ok[0]);
    r.FirstBin = cells[2].toInt(&ok[1]);
    r.Colour = cells[4].toUInt(&ok[2]);
    ok[3] = cells[3] == "0" || cells[3] == "1";
    r.Shown = cells[3] == "1";
    // Written as not greater than zero, the bin width test refuses NaN as well as zero and
    // negative widths; infinity needs its own test.
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || !(r.BinWidth > 0) || !std::isfinite(r.BinWidth) ||
        r.FirstBin < 0 || r.FirstBin >= SoundBins || r.Colour > 0xFFFFFF) {
      return false;
    }
    const QStringList values = cells[5].split(' ', Qt::SkipEmptyParts);
    // The last magnitude must still fall inside the spectrum: a trace that starts three bins
    // before the end may have at most three values.
    if (values.isEmpty() || values.size() > SoundBins - r.FirstBin) return false;
    for (const QString& v : values) {
      bool good = false;
      const double m = v.toDouble(&good);
      if (!good || !std::isfinite(m) || m < 0) return false;
      r.Magnitude.push_back(m);
    }
    if (cells.size() == 12 && !TakeOrigin(cells.mid(6), r)) return false;
    references.push_back(std::move(r));
  }
  SetReferences(std::move(references));
  return true;
}

// Neither rebuilds the menu nor signals, so that a caller adding several traces does both once at
// the end. Until then the indexes held by the menu items may be out of step with the list.
void ReferenceMenu::Add(ReferenceTrace trace) {
  if (references_.size() >= static_cast<std::size_t>(MaxReferences)) {
    references_.erase(references_.begin());
  }
  references_.push_back(std::move(trace));
}

// Each live channel becomes a trace of its own, so storing two channels into a full list of four
// pushes out the two oldest. The spectrum pointer of each entry is read without a null check and
// must be valid during the call.
void ReferenceMenu::Store() {
  const std::vector<Live> live = live_();
  if (live.empty()) {
    dialogs_.ShowError(window_, tr("There is no spectrum to keep as a reference yet."));
    return;
  }
  for (const Live& l : live) {
    ReferenceTrace r;
    // To the second, as the table and the view settings keep it.
    r.Time = l.Source.At == std::chrono::system_clock::time_point{}
                 ? QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch())
                 : QDateTime::fromSecsSinceEpoch(std::chrono::duration_cast<std::chrono::seconds>(
                                                     l.Source.At.time_since_epoch())
                                                     .count());
    r.Name = r.Time.toString("HH:mm:ss") + " " + l.Channel;
    r.BinWidth = BinWidthForCode(l.TimebaseCode);
    r.FirstBin = 0;
    // The magnitudes are copied, so the reference stays the same when the live spectrum is next
    // computed.
    r.Magnitude.assign(l.Spectrum->Magnitude.begin(), l.Spectrum->Magnitude.end());
    r.Colour = MutedColor(l.Colour);
    r.Window = l.Spectrum->Window;
    r.TimebaseCode = l.TimebaseCode;
    r.Unit = l.Unit;
    r.Channel = l.Channel;
    // A file is kept by its bare name without the folder, and a source of another kind leaves the
    // text empty.
    r.Source = l.Source.From == RecordSource::Kind::Oscilloscope ? QString("scope")
               : l.Source.From == RecordSource::Kind::File
                   ? QFileInfo(QString::fromLocal8Bit(l.Source.Name)).fileName()
                   : QString();
    Add(std::move(r));
  }
  RebuildItems();
  emit Changed();
}

// Nothing is added until the whole table has been read, so a failure leaves the list unchanged.
// The error pointer is written without a check and must not be null. A table with more channels
// than the list holds leaves only its last ones.
bool ReferenceMenu::LoadFile(const QString& path, QString* error) {
  // Only a regular file of at most a table's size is read, and a named pipe
  // with no writer is refused at once instead of holding the window.
  const BoundedRead read = ReadBounded(QFile::encodeName(path).toStdString(), MaxSoundCsvBytes);
  if (read.status != ReadStatus::Read) {
    *error = tr("Could not open \"%1\": %2")
                 .arg(path, read.status == ReadStatus::Missing
                                ? tr("No such file or directory")
                                : TranslatedFileReason(QString::fromLocal8Bit(read.reason)));
    return false;
  }
  const SoundCsvReading reading = ReadSoundCsv(read.bytes);
  if (!reading.Ok) {
    *error = tr("\"%1\" is no spectrum table: %2")
                 .arg(QFileInfo(path).fileName(), QString::fromStdString(reading.Error));
    return false;
  }
  // The colours go round in turn, so a fifth channel would get the first colour again.
  const TColor colours[] = {0x008000, 0x0000FF, 0x808000, 0x008080};
  int i = 0;
  const QString file = QFileInfo(path).fileName();
  for (const SoundCsvChannelData& c : reading.Table.Channels) {
    const SoundCsvColumnInfo& info = c.Info;
    ReferenceTrace r;
    r.Name = info.Reference.empty() ? file + " " + QString::fromStdString(c.Name)
                                    : QString::fromStdString(info.Reference);
    r.BinWidth = reading.Table.BinWidth;
    r.FirstBin = reading.Table.FirstBin;
    r.Magnitude = c.Magnitude;
    r.Colour = MutedColor(colours[i++ % 4]);
    // A table of an export or an older version: its column is the channel
    // and the table the source.
    r.Channel = QString::fromStdString(info.Channel.empty() ? c.Name : info.Channel);
    r.Source = info.Source.empty() ? file : QString::fromStdString(info.Source);
    r.Time = QDateTime::fromString(QString::fromStdString(info.Time), Qt::ISODate);
    r.Window = WindowByName(info.Window);
    // A negative code means the table names none. Where the width read from the table matches the
    // named timebase, it is replaced by the exact one, so that a loaded trace and a stored one of
    // the same timebase compare equal in SaveFile.
    if (info.TimebaseCode >= 0) {
      r.TimebaseCode = static_cast<std::uint8_t>(info.TimebaseCode);
      // The table's frequencies give the bin width to within a bit or so.
      if (ReferenceTimebase(r) == r.TimebaseCode) r.BinWidth = BinWidthForCode(*r.TimebaseCode);
    }
    r.Unit = UnitByName(info.Unit).value_or(LevelUnit::Dbfs);
    Add(std::move(r));
  }
  RebuildItems();
  emit Changed();
  return true;
}

// One table has one frequency column, so all references must agree exactly with the first in bin
// width, first bin and length. These checks come before the write, and a mismatch leaves the file
// untouched.
bool ReferenceMenu::SaveFile(const QString& path, QString* error) const {
  if (references_.empty()) {
    *error = tr("There is no reference to save.");
    return false;
  }
  const ReferenceTrace& first = references_.front();
  // Both vectors get their full size at once because the setup below takes pointers to their
  // elements; growing them later could move the elements and leave those pointers dangling.
  std::vector<SoundSpectrum> spectra(references_.size());
  std::vector<SoundCsvColumnInfo> infos(references_.size());
  SoundCsvSetup setup;
  // The table's own lines say what all columns share, and nothing they do not.
  setup.Window = first.Window;
  setup.Options.reset();
  setup.TimebaseCode = first.TimebaseCode;
  setup.BinWidth = first.BinWidth;
  setup.View = "references";
  setup.FirstBin = first.FirstBin;
  // The last bin is inclusive: 100 magnitudes from bin 10 end at bin 109.
  setup.LastBin = first.FirstBin + static_cast<int>(first.Magnitude.size()) - 1;
  // Each column by its channel, as the export names it; a channel kept more
  // than once is numbered from its second column on ("ch1", "ch1-2").
  const auto columnName = [this](std::size_t i) {
    // A channel name that doesn't fit the pattern, an empty one included, becomes "ref". Such
    // channels are numbered together, as "ref", "ref-2" and so on.
    static const QRegularExpression plain("^[A-Za-z0-9_-]{1,24}$");
    const auto base = [](const ReferenceTrace& r) {
      return plain.match(r.Channel).hasMatch() ? r.Channel : QString("ref");
    };
    int seen = 0;
    for (std::size_t j = 0; j < i; ++j) seen += base(references_[j]) == base(references_[i]);
    return (seen == 0 ? base(references_[i])
                      : base(references_[i]) + "-" + QString::number(seen + 1))
        .toStdString();
  };
  std::vector<std::string> names;
  for (std::size_t i = 0; i < references_.size(); ++i) {
    const ReferenceTrace& r = references_[i];
    if (r.BinWidth != first.BinWidth || r.FirstBin != first.FirstBin ||
        r.Magnitude.size() != first.Magnitude.size()) {
      *error = tr("The references have different bins (another timebase or span): save them "
                "apart, each alone.");
      return false;
    }
    // The magnitudes go back to their places in a full spectrum, shifted by the first bin, and the
    // second condition keeps the write inside the array.
    for (std::size_t k = 0; k < r.Magnitude.size() && first.FirstBin + k < SoundBins; ++k) {
      spectra[i].Magnitude[first.FirstBin + k] = r.Magnitude[k];
    }
    // Once two references differ, the shared value is emptied and stays empty for the rest of the
    // loop; each column's own value is still in its info.
    if (r.Window != setup.Window) setup.Window.reset();
    if (r.TimebaseCode != setup.TimebaseCode) setup.TimebaseCode.reset();
    SoundCsvColumnInfo& info = infos[i];
    info.Reference = r.Name.toStdString();
    info.Channel = r.Channel.toStdString();
    info.Source = r.Source.toStdString();
    info.Time = r.Time.isValid() ? r.Time.toString(Qt::ISODate).toStdString() : std::string();
    info.Window = r.Window ? InfoOf(*r.Window).Name : "";
    info.TimebaseCode = r.TimebaseCode ? *r.TimebaseCode : -1;
    info.Unit = UnitName(r.Unit);
    names.push_back(columnName(i));
  }
  for (std::size_t i = 0; i < references_.size(); ++i) {
    setup.Channels.push_back({names[i], &spectra[i], nullptr, &infos[i]});
  }
  const std::string csv = FormatSoundCsv(setup);
  const WriteResult result = WriteOutputFile(QFile::encodeName(path).toStdString(),
                                             std::span<const char>(csv.data(), csv.size()),
                                             /*replace=*/true);
  if (result.outcome != WriteOutcome::Written) {
    *error = TranslatedFileMessage(QString::fromLocal8Bit(result.message));
    return false;
  }
  return true;
}

void ReferenceMenu::Clear() {
  references_.clear();
  RebuildItems();
  emit Changed();
}

// Must run after each change to the list, since every item refers to its reference by position.
void ReferenceMenu::RebuildItems() {
  for (QAction* a : items_) {
    Menu->removeAction(a);
    // Deletion waits for the event loop, so an action that is still delivering a signal is not
    // destroyed under it.
    a->deleteLater();
  }
  items_.clear();
  for (std::size_t i = 0; i < references_.size(); ++i) {
    QAction* a = new QAction(references_[i].Name, Menu);
    a->setCheckable(true);
    // Set before the connection is made, so that building the menu doesn't emit Changed for each
    // shown reference.
    a->setChecked(references_[i].Shown);
    connect(a, &QAction::toggled, this, [this, i](bool on) {
      // Guards against an item that outlives a shortened list until the next rebuild.
      if (i >= references_.size()) return;
      references_[i].Shown = on;
      emit Changed();
    });
    Menu->addAction(a);
    items_.push_back(a);
  }
  Save1->setEnabled(!references_.empty());
  Clear1->setEnabled(!references_.empty());
}

// The entries point at the instrument's spectra instead of copying them, so they are for use at
// once, as Store does. Timebase and source come from the one shown record and are the same for
// each channel.
std::vector<ReferenceMenu::Live> ReferenceMenu::LiveOf(const Instrument& instrument,
                                                      LevelUnit unit) {
  std::vector<Live> live;
  for (const AnalysedChannel channel : instrument.Drawn()) {
    live.push_back({ChannelName(channel),
                    channel == AnalysedChannel::Ch2 ? Channel2Color : Channel1Color,
                    &instrument.SoundOf(channel), unit, instrument.ShownRecord().TimebaseCode,
                    instrument.ShownRecord().Source});
  }
  return live;
}

}  // namespace kalvaro
