// The choices of the view that are kept between runs, in a file of their own
// beside the serial settings (<configuration folder>/kalvaro/view.ini, INI text
// as QSettings writes it; "morvane.ini" holds the serial line alone). Each part of the
// window adds the keys it keeps: how to read its value now, how to take a
// stored one, and how to go back to the start state. What is not added here
// (the track bar, the markers, the three Setup options, the channel mode)
// starts as at every start.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace kalvaro {

class ViewSettings {
 public:
  struct Key {
    QString name;
    std::function<QVariant()> read;
    // False when the stored value is not one the key can take.
    std::function<bool(const QVariant&)> apply;
    std::function<void()> reset;
  };

  // <configuration folder>/kalvaro/view.ini
  static QString DefaultPath();

  explicit ViewSettings(QString path);

  void Add(Key key);
  // Takes the stored values, in the order the keys were added. A file that
  // cannot be read or parsed gives the start state, and one that is no view
  // file (not text, not INI, over 4 MiB) is kept aside as view.ini.bad, so
  // the next Store writes nothing over it; a value a key cannot take
  // leaves that key at its start.
  struct Note {
    QString text;  // for the status bar; empty when all was well (no file included)
    QString tip;   // the same at length, with the file's path
  };
  Note Load();
  // Writes every key's value now, unless the file holds them already, through
  // the save routine (files/save_file.h), which keeps the file's links, owner,
  // rights, access control list and extended attributes. Empty when stored,
  // else why not.
  QString Store() const;
  // Store as the program ends: a failure is said on standard error, the only
  // place left to say it.
  void StoreAtExit() const;
  // Every key back to its start state.
  void Reset();

  const QString& Path() const { return path_; }

 private:
  QString path_;
  std::vector<Key> keys_;
  bool keep_ = true;     // false: a bad file could not be kept aside and stays
  QString notWritable_;  // why the view will not be kept, as seen at Load
};

}  // namespace kalvaro
