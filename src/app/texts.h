// The language of the window's texts: "as specified" (the texts the program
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

namespace kalvaro {

enum class TextLanguage { Specified, English, German };
inline constexpr std::array AllTextLanguages = {TextLanguage::Specified, TextLanguage::English,
                                                TextLanguage::German};

// Loads the translation of `language` in place of the one in use (none for
// Specified); false when it could not be loaded, which leaves the texts as
// specified. Every window is told of the change (QEvent::LanguageChange).
bool UseTexts(TextLanguage language);
TextLanguage TextsInUse();

// The value in the view settings file, and back.
QString TextsKey(TextLanguage language);
std::optional<TextLanguage> TextsFromKey(const QString& key);

// A message of the serial line or the oscilloscope (UTF-8), in the language
// in use: the fixed text it begins with is translated, what follows (a device,
// a reason from the system) stays as it is.
QString TranslatedMessage(std::string_view message);

// A message of the waveform file layer in the language in use: the file's
// name and the system's reason stay as they are.
QString TranslatedFileMessage(const QString& message);

// The caption of a window function or an averaging mode, in the language in use.
QString TranslatedCaption(const char* caption);

// The words of the measurements' texts (see Words in dsp/measurements.h) in
// the language in use.
std::string FigureWords(const char* english);

}  // namespace kalvaro
