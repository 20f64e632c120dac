/*
 * Spells an amount in Russian or Ukrainian words. inWords takes the amount at two decimals, splits
 * the whole part into millions, thousands and units, and spells each group through spell from the
 * Language's tables. selector and ending pick the word forms for one, for two to four and for all
 * other counts. The kopecks are appended as two digits followed by "коп".
 */
#include "base/sumwords.h"

#include <QStringList>
#include <array>
#include <cmath>

#include "base/text.h"

namespace base {

namespace {

using Table = std::array<const char*, 10>;

// The word tables are the documents' own wording, kept letter for letter.
constexpr Table kUnitsFemRu = {"",     "одна",  "две",  "три",    "четыре",
                               "пять", "шесть", "семь", "восемь", "девять"};
// The same words as kUnitsFemRu except for one and two; roubles use these.
constexpr Table kUnitsMascRu = {"",     "один",  "два",  "три",    "четыре",
                                "пять", "шесть", "семь", "восемь", "девять"};
constexpr Table kUnitsFemUa = {"",       "одна",  "дві",  "три",   "чотори",
                               "п\"ять", "шість", "сімь", "вісім", "дев\"ять"};
constexpr Table kTeensRu = {"десять",       "одиннадцать", "двенадцать",  "тринадцать",
                            "четырнадцать", "пятнадцать",  "шестнадцать", "семнадцать",
                            "восемнадцать", "девятнадцать"};
constexpr Table kTeensUa = {"десять",       "одинадцять",    "дванадцять",  "тринадцять",
                            "чотирнадцять", "п\"ятнадцять",  "шістнадцять", "сімнадцять",
                            "вісімнадцять", "дев\"ятнадцять"};
constexpr Table kTensRu = {"",          "",           "двадцать",  "тридцать",    "сорок",
                           "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};
constexpr Table kTensUa = {
    "",          "",         "двадцять",   "тридцять",   "сорок", "п\"ятдесять",
    "шістдесят", "сімдесят", "вісімдесят", "дев\"яносто"};
constexpr Table kHundredsRu = {"",        "сто",      "двести",  "триста",    "четыреста",
                               "пятьсот", "шестьсот", "семьсот", "восемьсот", "девятьсот"};
constexpr Table kHundredsUa = {"",          "сто",      "двісті", "триста",   "чотириста",
                               "п\"ятьсот", "шістьсот", "сімсот", "вісімсот", "дев\"ятсот"};
constexpr Table kThousandsRu = {"",     "одна",  "две",  "три",    "четыре",
                                "пять", "шесть", "семь", "восемь", "девять"};
constexpr Table kThousandsUa = {"",       "одна",  "дві", "три",   "чотири",
                                "п\"ять", "шість", "сім", "вісім", "дев\"ять"};

// One currency in one language. The word strings begin with a space, so they can be appended
// straight after the spelled number.
struct Language {
  // Spells both the millions group and the final units group.
  const Table& units;      // units and millions
  const Table& thousands;  // units of the thousands group
  const Table& teens;
  const Table& tens;
  const Table& hundreds;
  const char* thousandWord;
  const char* millionWord;
  const char* millionPlural;  // ending of the million word for 2, 3 and 4
  const char* currency;
  std::array<const char*, 3> currencyEndings;  // s = 1, s = 2..4, otherwise
};

const Language kUahRu{kUnitsFemRu, kThousandsRu, kTeensRu, kTensRu, kHundredsRu,
                      " тысяч",    " миллион",   "а",      " грив", {"на", "ны", "ен"}};
const Language kUahUa{kUnitsFemUa, kThousandsUa, kTeensUa, kTensUa, kHundredsUa,
                      " тисяч",    " міліон",    "и",      " грив", {"на", "ні", "ень"}};
const Language kRub{kUnitsMascRu, kThousandsRu, kTeensRu, kTensRu, kHundredsRu,
                    " тысяч",     " миллион",   "а",      " рубл", {"ь", "я", "ей"}};

// Selector of the word endings, from the last two digits of a number.
int selector(qint64 n) {
  // 11 to 14 return themselves and so take the third form. From 21 on only the last digit counts,
  // with 0 mapped to 10: 21 gives 1, 22 gives 2, 30 gives 10, and 112 gives 12.
  const int v = int(n % 100);
  if (v < 21) return v;
  const int s = v % 10;
  return s == 0 ? 10 : s;
}

// 0 and 5 to 20 take the third form.
const char* ending(int s, const char* one, const char* few, const char* many) {
  if (s == 1) return one;
  if (s >= 2 && s <= 4) return few;
  return many;
}

// A group of 0 to 999 in words; empty words are skipped, so 0 gives an empty text. In 215 the tens
// digit is 1, so the teens table gives the last word: "двести пятнадцать".
QString spell(int group, const Language& lang, const Table& units) {
  const int h = group / 100, t = group / 10 % 10, u = group % 10;
  QStringList words;
  auto push = [&words](const char* w) {
    if (*w) words << QString::fromUtf8(w);
  };
  push(lang.hundreds[h]);
  if (t == 1) {
    push(lang.teens[u]);
  } else {
    push(lang.tens[t]);
    push(units[u]);
  }
  return words.join(QLatin1Char(' '));
}

QString inWords(double amount, const Language& lang) {
  // Rounded to kopecks the way every amount of the workstation is: through two decimals.
  const QString fixed = QString::number(amount, 'f', 2);
  // Negative amounts give an empty text.
  if (fixed.startsWith(QLatin1Char('-'))) return {};
  const qsizetype point = fixed.indexOf(QLatin1Char('.'));
  const QString whole = fixed.left(point);
  const QString kopecks = fixed.mid(point + 1, 2);
  // More than nine whole digits, that is a billion or more, gives an empty text.
  if (whole.size() > 9) return {};
  const qint64 n = whole.toLongLong();
  // Amounts below one currency unit give an empty text, whatever the kopecks.
  if (n == 0) return {};

  const int m = int(n / 1000000), t = int(n / 1000 % 1000), u = int(n % 1000);
  QStringList parts;
  if (m != 0) {
    parts << spell(m, lang, lang.units) + QString::fromUtf8(lang.millionWord) +
                 QString::fromUtf8(ending(selector(m), "", lang.millionPlural, ""));
  }
  const QString thousands = spell(t, lang, lang.thousands);
  if (!thousands.isEmpty()) {
    // Empty groups are left out. 1000 hryvnias in Russian: the thousands group gives "одна" with
    // ending "а", the units group is empty, and selector(1000) is 0, so the result is "одна тысяча
    // гривен 00 коп".
    parts << thousands + QString::fromUtf8(lang.thousandWord) +
                 QString::fromUtf8(ending(selector(t), "а", "и", ""));
  }
  const QString units = spell(u, lang, lang.units);
  if (!units.isEmpty()) parts << units;

  const auto& e = lang.currencyEndings;
  // 21.05 roubles: the units group gives "двадцать один", and selector(21) is 1, so the result is
  // "двадцать один рубль 05 коп".
  return parts.join(QLatin1Char(' ')) + QString::fromUtf8(lang.currency) +
         QString::fromUtf8(ending(selector(n), e[0], e[1], e[2])) + QLatin1Char(' ') + kopecks +
         QStringLiteral(" коп");
}

}  // namespace

QString SumInWordsUah(int type, double amount) {
  // Any type other than 2 uses the Russian words.
  return inWords(amount, type == 2 ? kUahUa : kUahRu);
}

QString SumInWordsRub(double amount) {
  return inWords(amount, kRub);
}

QString RETSTRSUM(double amount, int language, int currencyCode) {
  // The language matters only for hryvnias. An empty result stays empty.
  return CapitalizeFirst(currencyCode == 1 ? SumInWordsUah(language, amount)
                                           : SumInWordsRub(amount));
}

}  // namespace base
