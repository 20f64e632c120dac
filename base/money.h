#pragma once
// Money: the one place where amounts are rounded, written and read. Texts have two decimals
// and a point whatever the locale of the desk; kopecks are whole numbers (Kopecks).
//
// Two rounding rules exist and are never merged: the kopeck rounding below (every amount the
// desk computes, prints or stores) and the profit rounding (profitRound) of the station's kept
// share of a fare.
//
// Rounding: a double holds a binary fraction, so "2.675" is really 2.67499999999999982...;
// we round that exact value to two decimals, and an exact tie (only values like 10.125,
// which a double holds exactly) goes away from zero. So 2.675 gives "2.67", 10.125 gives
// "10.13" and -10.125 gives "-10.13". A value that rounds to zero is written "0.00", never
// "-0.00".

#include <QString>
#include <optional>

namespace base {

using Kopecks = qint64;

// "12.50"; never locale-dependent.
QString moneyText(double value);

// moneyText right-aligned in a field of `width` characters (the cash-in-register messages
// show amounts in a 15-character field); a longer text is not cut.
QString moneyField(double value, int width = 15);

// The amount in kopecks, taken from moneyText so that it is the same amount the register
// prints (0.29 gives 29, where 0.29 * 100 truncated would give 28).
qint64 moneyKopecks(double value);

// The amount moneyText writes, read back as a number: the kopeck rounding of value.
double moneyRounded(double value);

// The profit rounding: value x 100 + 0.1 taken to the nearest integer, an exact half going to
// the even integer, divided by 100.
double profitRound(double value);

// Reads an amount as typed or stored as text; a comma counts as the point, blanks around it
// are ignored. Blank or malformed text (also "inf", "nan"): nothing.
std::optional<double> parseMoney(const QString& text);

// Kopecks as a money text: 1250 -> "12.50", -5 -> "-0.05".
QString kopecksText(qint64 kopecks);

// Reads a money text written with a point and exactly `decimals` decimals ("12.50",
// "-3.00"; with decimals 3, "1.000") into thousandths or hundredths; nothing on any other
// form (commas, blanks, exponents, missing or extra decimals).
std::optional<qint64> parseFixed(const QString& text, int decimals);

// Amounts proposed in fields and written to sheets: right-aligned in 15 characters with two
// decimals and a point, whatever the locale.
QString formatAmount(double value, int decimals = 2);

}  // namespace base
