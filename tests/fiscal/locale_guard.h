#pragma once
// Switches the C library and Qt to a locale that writes decimals with a comma, and back.

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <cstring>
#include <string>

namespace fiscaltest {

class CommaLocale {
 public:
  explicit CommaLocale(const char* name = "uk_UA.UTF-8",
                       QLocale qt = QLocale(QLocale::Ukrainian, QLocale::Ukraine))
      : oldC_(std::setlocale(LC_ALL, nullptr)), oldQt_(QLocale()) {
    active_ = std::setlocale(LC_ALL, name) != nullptr;
    QLocale::setDefault(qt);
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, oldC_.c_str());
    QLocale::setDefault(oldQt_);
  }
  // The locale is really in force: both the C library and Qt write "0,5".
  bool active() const {
    return active_ && std::strcmp(std::localeconv()->decimal_point, ",") == 0 &&
           QLocale().toString(0.5) == QStringLiteral("0,5");
  }

 private:
  std::string oldC_;
  QLocale oldQt_;
  bool active_ = false;
};

}  // namespace fiscaltest
