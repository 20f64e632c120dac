/*
 * A fallback Messages implementation that writes every message to standard error and answers every
 * question with no or cancel. messages() returns it until setMessages installs another instance.
 */
#include "base/messages.h"

#include <cstdio>

namespace base {

namespace {

class ConsoleMessages : public Messages {
 public:
  void showMessage(const QString& text) override { print(text); }
  void showNotice(const QString& text) override { print(text); }
  void showAttention(const QString& l1, const QString& l2) override { print(l1 + " " + l2); }
  // preferYes is ignored; the question is printed and the answer is always no.
  bool askYesNo(const QString& q, bool) override {
    print(q + " ?");
    return false;
  }
  bool askYesNoList(const QStringList& lines) override {
    print(lines.join('\n'));
    return false;
  }
  QString askText(const QString&, const QString&, const QString&, int) override { return {}; }
  bool askAmount(const QString&, const QString&, double&) override { return false; }
  bool askNumber(double&, const QString&) override { return false; }
  bool askInteger(int&, const QString&) override { return false; }
  bool askTime(QTime&) override { return false; }
  // The date is set to a null QDate; the other questions leave their arguments untouched.
  bool askDate(QDate& d) override {
    d = QDate();
    return false;
  }
  bool pickDate(QDate& d) override {
    d = QDate();
    return false;
  }
  bool askDates(QDate&, QDate&) override { return false; }
  bool askNumbers(int&, int&) override { return false; }

 private:
  static void print(const QString& t) { std::fprintf(stderr, "%s\n", t.toUtf8().constData()); }
};

ConsoleMessages g_console;
// Not owned: setMessages only stores the pointer, and the caller keeps the instance alive while it
// is installed.
Messages* g_current = nullptr;

}  // namespace

Messages& messages() {
  return g_current ? *g_current : g_console;
}

void setMessages(Messages* m) {
  g_current = m;
}

}  // namespace base
