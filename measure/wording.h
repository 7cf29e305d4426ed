// How the Measure windows write their figures for people to read.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

// A count with a comma between each three digits: "1,048,576".
inline QString Thousands(std::uint64_t n) { return QLocale(QLocale::English).toString(qulonglong(n)); }
