#include "app/reference_menu.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTime>
#include <cmath>

#include "app/dialog_host.h"
#include "app/texts.h"
#include "dsp/sound_csv.h"
#include "dsp/sound_csv_reader.h"
#include "files/bounded_read.h"
#include "files/output_file.h"

namespace kalvaro {

ReferenceMenu::ReferenceMenu(QMenu* menu, QAction* before, DialogHost& dialogs, QWidget* window,
                             LiveFn live, std::function<double()> binWidth)
    : QObject(window),
      dialogs_(dialogs),
      window_(window),
      live_(std::move(live)),
      binWidth_(std::move(binWidth)) {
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

void ReferenceMenu::Retranslate() {
  Menu->setTitle(tr("References"));
  Store1->setText(tr("Store reference"));
  Save1->setText(tr("Save references..."));
  Load1->setText(tr("Load reference..."));
  Clear1->setText(tr("Clear references"));
}

void ReferenceMenu::SetReferences(std::vector<ReferenceTrace> references) {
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
    QStringList cells{r.Name, QString::number(r.BinWidth, 'g', 17), QString::number(r.FirstBin),
                      r.Shown ? "1" : "0", QString::number(r.Colour)};
    QStringList values;
    for (const double m : r.Magnitude) values << QString::number(m, 'g', 17);
    cells << values.join(' ');
    lines << cells.join('\t');
  }
  return lines;
}

bool ReferenceMenu::FromSettings(const QStringList& lines) {
  if (lines.size() > MaxReferences) return false;
  std::vector<ReferenceTrace> references;
  for (const QString& line : lines) {
    const QStringList cells = line.split('\t');
    if (cells.size() != 6) return false;
    ReferenceTrace r;
    bool ok[4] = {};
    r.Name = cells[0];
    r.BinWidth = cells[1].toDouble(&ok[0]);
    r.FirstBin = cells[2].toInt(&ok[1]);
    r.Colour = cells[4].toUInt(&ok[2]);
    ok[3] = cells[3] == "0" || cells[3] == "1";
    r.Shown = cells[3] == "1";
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || !(r.BinWidth > 0) || !std::isfinite(r.BinWidth) ||
        r.FirstBin < 0 || r.FirstBin >= SoundBins || r.Colour > 0xFFFFFF) {
      return false;
    }
    const QStringList values = cells[5].split(' ', Qt::SkipEmptyParts);
    if (values.isEmpty() || values.size() > SoundBins - r.FirstBin) return false;
    for (const QString& v : values) {
      bool good = false;
      const double m = v.toDouble(&good);
      if (!good || !std::isfinite(m) || m < 0) return false;
      r.Magnitude.push_back(m);
    }
    references.push_back(std::move(r));
  }
  SetReferences(std::move(references));
  return true;
}

void ReferenceMenu::Add(ReferenceTrace trace) {
  if (references_.size() >= static_cast<std::size_t>(MaxReferences)) {
    references_.erase(references_.begin());
  }
  references_.push_back(std::move(trace));
}

void ReferenceMenu::Store() {
  const std::vector<Live> live = live_();
  if (live.empty()) {
    dialogs_.ShowError(window_, tr("There is no spectrum to keep as a reference yet."));
    return;
  }
  const QString time = QTime::currentTime().toString("HH:mm:ss");
  for (const Live& l : live) {
    ReferenceTrace r;
    r.Name = time + " " + l.Channel;
    r.BinWidth = binWidth_();
    r.FirstBin = 0;
    r.Magnitude.assign(l.Spectrum->Magnitude.begin(), l.Spectrum->Magnitude.end());
    r.Colour = MutedColor(l.Colour);
    Add(std::move(r));
  }
  RebuildItems();
  emit Changed();
}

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
  const TColor colours[] = {0x008000, 0x0000FF, 0x808000, 0x008080};
  int i = 0;
  for (const SoundCsvChannelData& c : reading.Table.Channels) {
    ReferenceTrace r;
    r.Name = QFileInfo(path).fileName() + " " + QString::fromStdString(c.Name);
    r.BinWidth = reading.Table.BinWidth;
    r.FirstBin = reading.Table.FirstBin;
    r.Magnitude = c.Magnitude;
    r.Colour = MutedColor(colours[i++ % 4]);
    Add(std::move(r));
  }
  RebuildItems();
  emit Changed();
  return true;
}

bool ReferenceMenu::SaveFile(const QString& path, QString* error) const {
  if (references_.empty()) {
    *error = tr("There is no reference to save.");
    return false;
  }
  const ReferenceTrace& first = references_.front();
  std::vector<SoundSpectrum> spectra(references_.size());
  SoundCsvSetup setup;
  setup.BinWidth = first.BinWidth;
  setup.View = "references";
  setup.FirstBin = first.FirstBin;
  setup.LastBin = first.FirstBin + static_cast<int>(first.Magnitude.size()) - 1;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < references_.size(); ++i) {
    const ReferenceTrace& r = references_[i];
    if (r.BinWidth != first.BinWidth || r.FirstBin != first.FirstBin ||
        r.Magnitude.size() != first.Magnitude.size()) {
      *error = tr("The references have different bins (another timebase or span): save them "
                "apart, each alone.");
      return false;
    }
    for (std::size_t k = 0; k < r.Magnitude.size() && first.FirstBin + k < SoundBins; ++k) {
      spectra[i].Magnitude[first.FirstBin + k] = r.Magnitude[k];
    }
    setup.Notes.push_back("ref" + std::to_string(i + 1) + ": " + r.Name.toStdString());
    names.push_back("ref" + std::to_string(i + 1));
  }
  for (std::size_t i = 0; i < references_.size(); ++i) {
    setup.Channels.push_back({names[i], &spectra[i]});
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

void ReferenceMenu::RebuildItems() {
  for (QAction* a : items_) {
    Menu->removeAction(a);
    a->deleteLater();
  }
  items_.clear();
  for (std::size_t i = 0; i < references_.size(); ++i) {
    QAction* a = new QAction(references_[i].Name, Menu);
    a->setCheckable(true);
    a->setChecked(references_[i].Shown);
    connect(a, &QAction::toggled, this, [this, i](bool on) {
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

}  // namespace kalvaro
