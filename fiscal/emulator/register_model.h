#pragma once
// A fiscal register as the two emulators see it: the last document number, the cash in the
// drawer, the open shift with its totals, the key position and the journal of every document
// printed. The driver-service emulator (service_emulator.h) and the automation emulator
// (automation_emulator.h) both print through this one class, so both driver modes of the desk
// are tested against the same rules. All members are safe to call from several threads.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <mutex>

#include "fiscal/wire.h"

namespace fiscal {

enum class DocKind {
  Receipt,  // a sale receipt
  Return,   // a refund receipt
  Zero,     // the zero receipt
  CashIn,   // service cash in
  CashOut,  // service cash out
  XReport,
  ZReport,         // closes the shift
  ReportByNumber,  // periodical fiscal report by Z numbers
  ReportByDate,    // periodical fiscal report by dates
  Copy,            // copy of an earlier document
  Text,            // non-fiscal text document
};

QString docKindName(DocKind kind);  // "receipt", "return", ... as the journal names them

struct ReceiptLine {
  QString name = {};
  qint64 quantityMilli = 1000;  // 1.000
  qint64 priceKopecks = 0;      // unit price; negative on refund lines
  qint64 sumKopecks = 0;        // quantity x price, rounded to the kopeck
  int section = 1;
  int tax = 1;
  int code = 0;  // line code of the automation driver
};

struct Document {
  int number = 0;
  DocKind kind = DocKind::Receipt;
  QDateTime time;
  bool numberKept = false;  // printed while the counter was stuck (fault injection)
  QString source;           // "service" or "automation"
  QStringList header, footer, text;
  QList<ReceiptLine> lines;
  qint64 cash = 0, cashless = 0;  // payment of a receipt
  qint64 amount = 0;              // cash in / cash out
  int first = 0, last = 0;        // report by numbers
  QDate from, to;                 // report by dates
  int copyOf = 0;                 // copy: the number copied
  int returnOf = 0;               // refund: the receipt refunded, when given

  qint64 total() const;  // sum of the lines (signed)
};

class RegisterModel {
 public:
  RegisterModel() = default;
  RegisterModel(const RegisterModel&) = delete;
  RegisterModel& operator=(const RegisterModel&) = delete;

  // Persistence: with a state file every change is written to it at once (through a
  // temporary file and a rename). load() reads a file written so; a missing file is an empty
  // register; false with error filled on a file that cannot be read.
  bool load(const QString& path, QString* error = nullptr);
  void setStateFile(const QString& path);

  // Checks and prints a document. On success the document gets the next number (the same
  // number with keepNumber), moves the cash and is added to the journal; the empty text is
  // returned and doc holds what was printed. Otherwise the register's error text, and
  // nothing changed. A receipt's lines must add up to its payment in absolute value; money
  // paid out (a refund, a cash out) cannot exceed the cash in the drawer.
  QString print(Document& doc, bool keepNumber = false);

  int lastDocNumber() const;
  int lastTextNumber() const;
  qint64 cashKopecks() const;
  bool shiftOpen() const;
  int shiftNumber() const;  // of the open shift, or of the next one
  qint64 shiftSales() const;
  qint64 shiftRefunds() const;
  QList<Document> journal() const;

  // Test and set-up hooks.
  void setLastDocNumber(int number);
  void setCashKopecks(qint64 kopecks);
  void clearJournal();

  // The key of the register. Positions queued by scriptKeyPositions are answered first, one
  // per question, then the set position is answered (the cashier turning the key).
  int keyPosition();
  int keyPositionNow() const;  // the set position, without answering a scripted one
  void setKeyPosition(int position);
  void scriptKeyPositions(const QList<int>& positions);

  // The printer is held by one driver session at a time.
  bool lockPrinter(const void* owner);
  void unlockPrinter(const void* owner);

  // The journal as JSON (an array of documents) and as the paper tape would show it.
  Json journalJson() const;
  QString tape() const;
  static Json documentJson(const Document& doc);
  static QString documentTape(const Document& doc);
  static bool documentFromJson(const Json& j, Document& doc);

  Json stateJson() const;

 private:
  void saveLocked() const;
  Json stateJsonLocked() const;

  mutable std::mutex mutex_;
  QString stateFile_;
  int lastNumber_ = 0;
  int lastText_ = 0;
  qint64 cash_ = 0;
  bool shiftOpen_ = false;
  int shiftNumber_ = 1;
  qint64 shiftSales_ = 0, shiftRefunds_ = 0, shiftCard_ = 0, shiftIn_ = 0, shiftOut_ = 0;
  int key_ = 1;
  std::deque<int> keyScript_;
  const void* lockOwner_ = nullptr;
  QList<Document> journal_;
};

}  // namespace fiscal
