// The values of rbu-sim's options, read from their text: the start time and
// the locale. Kept apart from main() so that the fuzzer reads them the same way.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>
#include <variant>

namespace rbu::sim
{

// YYYY-MM-DDTHH:MM:SS[.zzz] as a local date and time, or why it is not one
// (the text to append to the error message).
std::variant<QDateTime, QString> parseStart(const QString &text);

// A locale name such as ru_RU or en_US; C and POSIX name the C locale. None
// for a name that names no locale.
std::optional<QLocale> parseLocale(const QString &name);

} // namespace rbu::sim
