#pragma once
// Sums of money in words for printed documents (cash orders, trip lists, statements).

#include <QString>

namespace base {

// Hryvnias and kopecks: type 1 Russian words, type 2 Ukrainian words.
// Empty for sums below one hryvnia, for a billion and more, and for negative sums.
QString SumInWordsUah(int type, double amount);
// Roubles and kopecks in Russian words; same limits.
QString SumInWordsRub(double amount);
// The report function "RETSTRSUM": hryvnias in the given language when the currency code
// (SETTING.VAL_KOD) is 1, roubles otherwise; the first letter in upper case.
QString RETSTRSUM(double amount, int language, int currencyCode);

}  // namespace base
