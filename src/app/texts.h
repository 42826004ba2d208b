// The language of the window's texts: "Original texts" (the texts the program
// was first laid out with, a mix of German and English, byte for byte, with
// no translation loaded), English, or Deutsch. One translation at a time for
// the whole program, built from the .ts files beside this file by lrelease
// and carried in the program as resources.
#pragma once

#include <QString>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "scope/com_port_error.h"
#include "scope/protocol.h"

namespace kalvaro {

enum class TextLanguage { Original, English, German };
inline constexpr std::array AllTextLanguages = {TextLanguage::Original, TextLanguage::English,
                                                TextLanguage::German};

// Loads the translation of `language` in place of the one in use (none for
// the original texts); false when it could not be loaded, which leaves the
// original texts. Every window is told of the change (QEvent::LanguageChange).
bool UseTexts(TextLanguage language);
TextLanguage TextsInUse();

// The value in the view settings file, and back.
QString TextsKey(TextLanguage language);
std::optional<TextLanguage> TextsFromKey(const QString& key);

// A message of the serial line or the oscilloscope (UTF-8), in the language
// in use: the fixed text it begins with is translated, what follows (a device,
// a reason from the system) stays as it is.
QString TranslatedMessage(std::string_view message);

// A failure of the serial port as the window shows it: with the original
// texts the port's own message (`message`, through TranslatedMessage);
// in English and Deutsch, where the failure is known, what failed, the device,
// the system's reason and what to check (SerialFailureText).
QString SerialErrorMessage(std::string_view message, const std::optional<SerialFailure>& failure);

// No answer to the wake-up on `device` at `baud`: with the original texts
// NoAnswerText; in English and Deutsch a text that names the device and the
// baud rate and says what came instead of an answer, if anything did.
QString NoAnswerMessage(std::string_view device, long baud, const WakeUpAnswer& answer);

// A message of the waveform file layer in the language in use: the file's
// name and the system's reason stay as they are.
QString TranslatedFileMessage(const QString& message);

// `text` with a reason the file layer gives in its own words ("a named pipe,
// not a file", "larger than N bytes, ..."), alone or at its end after ": ",
// in the language in use; the system's reasons stay as they are.
QString TranslatedFileReason(const QString& text);

// The caption of a window function or an averaging mode, in the language in use.
QString TranslatedCaption(const char* caption);

// The words of the measurements' texts (see Words in dsp/measurements.h) in
// the language in use.
std::string FigureWords(const char* english);

}  // namespace kalvaro
