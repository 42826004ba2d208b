/*
 * Switches the program's language and translates texts that the lower layers have already put
 * together. UseTexts loads and installs the translators, which static holders own, and records the
 * language that TextsInUse reports. Finished messages are recognised by their fixed wording, at
 * the start, at the end or by a pattern, and the values inside them are carried over. The serial
 * messages instead build a fuller text from the failure's details unless the original texts are in
 * use. Wording that is not recognised passes through as it came.
 */
#include "app/texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <memory>

#include "scope/acquisition_worker.h"
#include "scope/com_port_error.h"
#include "scope/protocol.h"
#include "scope/serial_error_text.h"

namespace kalvaro {
namespace {

// Null while the original texts are in use. The reference lets UseTexts replace the translator in
// place.
std::unique_ptr<QTranslator>& Installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

// Qt's own texts (the buttons of message boxes, the file and print dialogs)
// in German, where the system has them.
std::unique_ptr<QTranslator>& InstalledQt() {
  // Null unless German is in use and Qt's own catalogue was found.
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

// Holds the language really in use, which is Original after a failed load, not the one asked for.
TextLanguage& InUse() {
  static TextLanguage language = TextLanguage::Original;
  return language;
}

// The fixed texts of the lower layers; the checks keep this list and theirs
// alike.
constexpr const char* Messages[] = {
    QT_TRANSLATE_NOOP("kalvaro::Messages", "Oszilloskop reagiert nicht"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "Unvollständige Antwort vom Oszilloskop"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "Kommunikationsfehler"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "Unable to open com port"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "SetCommState function failed"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "PurgeComm function failed"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "WriteFile function failed"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "ReadFile function failed"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "Com port is not open"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "Failed to store settings"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "Failed to load settings"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "The port is busy with a measurement; cancel it first"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "The serial port has been shut down"),
};
// TranslatedMessage finds a message by its wording, so a text changed in a lower layer alone would
// silently stay untranslated. These comparisons of contents stop the build instead; the indices
// follow the order of the list.
static_assert(std::string_view(Messages[0]) == NoAnswerText);
static_assert(std::string_view(Messages[1]) == IncompleteText);
static_assert(std::string_view(Messages[2]) == CommunicationErrorCaption);
static_assert(std::string_view(Messages[3]) == OpenFailedText);
static_assert(std::string_view(Messages[4]) == SetCommStateFailedText);
static_assert(std::string_view(Messages[5]) == PurgeFailedText);
static_assert(std::string_view(Messages[6]) == WriteFailedText);
static_assert(std::string_view(Messages[7]) == ReadFailedText);
static_assert(std::string_view(Messages[8]) == PortNotOpenText);
static_assert(std::string_view(Messages[9]) == StoreFailedText);
static_assert(std::string_view(Messages[10]) == LoadFailedText);
static_assert(std::string_view(Messages[11]) == PortBusyText);
static_assert(std::string_view(Messages[12]) == WorkerEndedText);

// The reasons the file layer gives in its own words (the system's reasons
// stay as the system words them).
constexpr const char* FileReasons[] = {
    QT_TRANSLATE_NOOP("kalvaro::Messages", "a named pipe, not a file"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "a device, not a file"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "a socket, not a file"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "not a regular file"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "not a text file"),
    QT_TRANSLATE_NOOP("kalvaro::Messages", "the folder could not be created"),
    QT_TRANSLATE_NOOP("kalvaro::Messages",
                      "the file system cannot set room aside for the new bytes; the old file is "
                      "left as it was"),
};
// Kept out of FileReasons because its number varies: TranslatedFileReason finds it with a pattern
// and puts the number in for %1.
constexpr char TooLargeReason[] =
    QT_TRANSLATE_NOOP("kalvaro::Messages", "larger than %1 bytes, the most this file may hold");

// What a com port error adds after its text.
constexpr char ErrorCode[] = QT_TRANSLATE_NOOP("kalvaro::Messages", " (win error code: ");

// The captions of the window functions and the averaging modes.
[[maybe_unused]] constexpr const char* Captions[] = {
    QT_TRANSLATE_NOOP("kalvaro::Captions", "Rectangular"),
    QT_TRANSLATE_NOOP("kalvaro::Captions", "Hann"),
    QT_TRANSLATE_NOOP("kalvaro::Captions", "Flat top"),
    QT_TRANSLATE_NOOP("kalvaro::Captions", "Blackman-Harris"),
    QT_TRANSLATE_NOOP("kalvaro::Captions", "Off"),
    QT_TRANSLATE_NOOP("kalvaro::Captions", "Linear 4"),
    QT_TRANSLATE_NOOP("kalvaro::Captions", "Linear 16"),
    QT_TRANSLATE_NOOP("kalvaro::Captions", "Linear 64"),
    QT_TRANSLATE_NOOP("kalvaro::Captions", "Exponential"),
    QT_TRANSLATE_NOOP("kalvaro::Captions", "Max hold"),
    QT_TRANSLATE_NOOP("kalvaro::Captions", "dBFS"),
    QT_TRANSLATE_NOOP("kalvaro::Captions", "dBV"),
    QT_TRANSLATE_NOOP("kalvaro::Captions", "dBu"),
    QT_TRANSLATE_NOOP("kalvaro::Captions", "dBm into 50 ohm"),
    QT_TRANSLATE_NOOP("kalvaro::Captions", "V"),
};

}  // namespace

// Returns whether the program's own catalogue for the language could be loaded; Original needs
// none. A failed load falls back to the original texts: with German in use and English failing to
// load, German is removed, Original is in use and the result is false.
bool UseTexts(TextLanguage language) {
  std::unique_ptr<QTranslator>& installed = Installed();
  auto next = std::make_unique<QTranslator>();
  const bool loaded =
      language == TextLanguage::Original ||
      next->load(language == TextLanguage::English ? QStringLiteral(":/i18n/kalvaro_en.qm")
                                                   : QStringLiteral(":/i18n/kalvaro_de.qm"));
  if (!loaded) language = TextLanguage::Original;
  // The freshly loaded translator is dropped here and the installed ones stay. The result can
  // still be false, when a load failed while Original was already in use.
  if (language == InUse()) return loaded;
  if (installed) QCoreApplication::removeTranslator(installed.get());
  installed.reset();
  std::unique_ptr<QTranslator>& qt = InstalledQt();
  if (qt) QCoreApplication::removeTranslator(qt.get());
  qt.reset();
  if (language == TextLanguage::German) {
    auto german = std::make_unique<QTranslator>();
    // Looks for Qt's German catalogue in Qt's translations folder. If it is missing, Qt's own
    // texts stay untranslated, but the switch to German goes on and the result is not affected.
    if (german->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(german.get());
      qt = std::move(german);
    }
  }
  if (language != TextLanguage::Original) {
    // Qt searches the translator installed last first, so the program's own texts come before
    // Qt's.
    QCoreApplication::installTranslator(next.get());
    // installTranslator does not take ownership, so the object must outlive this call. Moving the
    // pointer into the static holder leaves the object at the same address.
    installed = std::move(next);
  }
  InUse() = language;
  return loaded;
}

TextLanguage TextsInUse() {
  return InUse();
}

// The inverse of TextsFromKey. A changed key would no longer be recognised where the old one was
// stored.
QString TextsKey(TextLanguage language) {
  switch (language) {
    case TextLanguage::English:
      return QStringLiteral("en");
    case TextLanguage::German:
      return QStringLiteral("de");
    case TextLanguage::Original:
      break;
  }
  return QStringLiteral("original");
}

std::optional<TextLanguage> TextsFromKey(const QString& key) {
  // Earlier versions wrote "specified" for the original texts.
  if (key == QLatin1String("specified")) return TextLanguage::Original;
  // Asks TextsKey for each language's key, so the two directions cannot drift apart. The
  // comparison respects case: "DE" or an empty key gives no language.
  for (const TextLanguage language : AllTextLanguages) {
    if (TextsKey(language) == key) return language;
  }
  return std::nullopt;
}

// Translates the fixed text a message starts with and keeps what follows, then the error code's
// words and a file reason at the end. In "ReadFile function failed (win error code: 5)" both
// phrases are replaced and "5)" stays.
QString TranslatedMessage(std::string_view message) {
  // The length is passed along because a string_view need not end in a null character.
  QString text = QString::fromUtf8(message.data(), std::ssize(message));
  for (const char* fixed : Messages) {
    const QString source = QString::fromUtf8(fixed);
    if (!text.startsWith(source)) continue;
    text = QCoreApplication::translate("kalvaro::Messages", fixed) + text.mid(source.size());
    break;
  }
  // Runs whether or not a fixed text matched above.
  return TranslatedFileReason(text.replace(
      QString::fromUtf8(ErrorCode), QCoreApplication::translate("kalvaro::Messages", ErrorCode)));
}

// Replaces a known reason when it is the whole text or follows ": " at the end. In "x: not a text
// file" the first three characters are kept, while "this is not a text file" stays as it is.
QString TranslatedFileReason(const QString& text) {
  for (const char* reason : FileReasons) {
    const QString english = QString::fromUtf8(reason);
    if (text == english || text.endsWith(QStringLiteral(": ") + english)) {
      return text.left(text.size() - english.size()) +
             QCoreApplication::translate("kalvaro::Messages", reason);
    }
  }
  // The first group is the separator, or empty at the start of the text, and is put back below;
  // the second is the number.
  static const QRegularExpression tooLarge(
      R"((^|: )larger than (\d+) bytes, the most this file may hold$)");
  const QRegularExpressionMatch match = tooLarge.match(text);
  if (!match.hasMatch()) return text;
  // The number goes into the translated reason alone, so a "%1" in the text before it is left
  // untouched.
  return text.left(match.capturedStart(0)) + match.captured(1) +
         QCoreApplication::translate("kalvaro::Messages", TooLargeReason).arg(match.captured(2));
}

namespace {

// Handed to the serial text builders as a function, so they get their phrases in the language in
// use. A phrase without a translation comes back in English.
std::string SerialWordsInUse(const char* english) {
  return QCoreApplication::translate("kalvaro::Serial", english).toStdString();
}

}  // namespace

// With failure details and a translated language, the text is built from the details and the
// message is ignored.
QString SerialErrorMessage(std::string_view message, const std::optional<SerialFailure>& failure) {
  if (TextsInUse() == TextLanguage::Original || !failure) return TranslatedMessage(message);
  return QString::fromStdString(SerialFailureText(*failure, SerialWordsInUse));
}

QString NoAnswerMessage(std::string_view device, long baud, const WakeUpAnswer& answer) {
  if (TextsInUse() == TextLanguage::Original) return TranslatedMessage(NoAnswerText);
  // No bytes at all gives the help text for a silent device; otherwise the text is built from the
  // first Count bytes received.
  return QString::fromStdString(answer.Count == 0
                                    ? NoAnswerHelpText(device, baud, SerialWordsInUse)
                                    : WrongAnswerText(device, baud,
                                                      std::span(answer.Bytes.data(), answer.Count),
                                                      SerialWordsInUse));
}

QString TranslatedFileMessage(const QString& message) {
  // The file layer's messages: the English text with its values in place.
  static const struct {
    // Must match the whole message. The name is captured with its quotes, so they reappear in the
    // translation.
    const char* pattern;
    const char* text;
  } Files[] = {
      {R"(^Could not open ("[^\n]*"): ([^\n]*)$)",
       QT_TRANSLATE_NOOP("kalvaro::Messages", "Could not open %1: %2")},
      {R"(^Could not save ("[^\n]*"): ([^\n]*)$)",
       QT_TRANSLATE_NOOP("kalvaro::Messages", "Could not save %1: %2")},
      {R"(^Could not read ("[^\n]*"): ([^\n]*)$)",
       QT_TRANSLATE_NOOP("kalvaro::Messages", "Could not read %1: %2")},
      {R"(^Could not write ("[^\n]*"): ([^\n]*)$)",
       QT_TRANSLATE_NOOP("kalvaro::Messages", "Could not write %1: %2")},
      {R"(^("[^\n]*") is too short for a waveform file: it holds (\d+) bytes, )"
       R"(a waveform file holds (\d+)\.$)",
       QT_TRANSLATE_NOOP("kalvaro::Messages",
                         "%1 is too short for a waveform file: it holds %2 bytes, a waveform file "
                         "holds %3.")},
  };
  // The number of captures tells the two kinds apart: two are a name and a reason, which is
  // translated in turn, and three are a name and two byte counts.
  for (const auto& file : Files) {
    const QRegularExpressionMatch match = QRegularExpression(file.pattern).match(message);
    if (!match.hasMatch()) continue;
    const QString text = QCoreApplication::translate("kalvaro::Messages", file.text);
    // All at once: a name that holds "%2" stays a name.
    return match.lastCapturedIndex() == 2
               ? text.arg(match.captured(1), TranslatedFileReason(match.captured(2)))
               : text.arg(match.captured(1), match.captured(2), match.captured(3));
  }
  return message;
}

QString TranslatedCaption(const char* caption) {
  return QCoreApplication::translate("kalvaro::Captions", caption);
}

std::string FigureWords(const char* english) {
  // An unchanged result is taken to mean that this context has no translation, and the captions
  // are tried next. With the original texts both lookups return the English words.
  const QString words = QCoreApplication::translate("kalvaro::Figures", english);
  // A window function's caption is one of the captions.
  return (words == QString::fromUtf8(english) ? TranslatedCaption(english) : words).toStdString();
}

}  // namespace kalvaro
