#pragma once
// The automation driver played in-process on the register model, so that the desk's
// automation mode runs and is tested on any platform. One instance is one driver session
// (what creating the automation object gave on the desks of old); several sessions may share
// one model.

#include <QHash>
#include <QStringList>
#include <memory>

#include "fiscal/automation.h"
#include "fiscal/emulator/register_model.h"

namespace fiscal {

class AutomationEmulator : public AutomationDriver {
 public:
  struct Options {
    // InitEx accepts only this access code; empty accepts any.
    QString accessCode;
  };

  explicit AutomationEmulator(std::shared_ptr<RegisterModel> model, Options options = {});
  ~AutomationEmulator() override;

  // Fault injection: the next `count` calls of `method` fail with `error` (0 results, or
  // nothing printed for the void calls that print nothing anyway).
  void failNext(const QString& method, const QString& error, int count = 1);
  // The next `count` documents print without moving the document number.
  void keepDocNumberNext(int count = 1);
  // GetDocumentsInfo answers `answer` instead, `count` times after `skip` true answers (a
  // driver answering an empty or garbled text).
  void answerDocumentsInfoNext(const QString& answer, int skip = 0, int count = 1);
  // Every call made, "Method(arg,arg,...)", in order.
  const QStringList& calls() const { return calls_; }
  RegisterModel& model() { return *model_; }

  int InitEx(int driverArg, const QString& cashierNomer, const QString& accessCode, int reserved,
             const QString& programFile, const QString& machine) override;
  int LockPrinter(int timeoutMs) override;
  void UnlockPrinter() override;
  void SetShowErrorMessages(int value) override;
  int GetPrinterKeyPosition() override;
  QString GetDocumentsInfo() override;
  QString GetCashInfo() override;
  QString LastErrorMessage() override;
  void AbortCheck() override;
  void SetTaxesCalcMode(int mode) override;
  void SetTableMode(int mode) override;
  void SetCheckMessagesMode(int mode) override;
  void SetCurrentCheckDirection(int direction) override;
  void SetCheckBottomLine(const QString& text) override;
  int OpenCheck(int desk) override;
  int OpenReturnCheck(int desk) override;
  void SetReturnCheckNumber(int number) override;
  int FreeTextLine(int kind, int flag1, int flag2, const QString& text) override;
  qint64 FiscalLine(const QString& text, int quantity, qint64 kopecks, int reserved, int mode1,
                    int mode2, int code) override;
  int SetCheckBottomLineEx(int index, int flag1, int flag2, const QString& text) override;
  int CloseCheck() override;
  int CloseCheckEx(int reserved1, qint64 kopecks, int reserved2, int reserved3,
                   int reserved4) override;
  int OpenTextDocument() override;
  int CloseTextDocument(int reserved) override;
  void PutToDisplay(const QString& line1, const QString& line2) override;
  int MoveCash(int direction, qint64 kopecks) override;
  int NullCheck() override;
  int XReport() override;
  int ZReport() override;
  int PeriodicalFiscalReport(int first, int last) override;
  int PeriodicalFiscalReportDate(const QDate& from, const QDate& to) override;

  QString display() const { return display_; }
  int showErrorMessages() const { return showErrors_; }

 private:
  enum class Open { None, Check, ReturnCheck, Text };
  void log(const QString& call);
  bool injected(const QString& method);  // true when a fault fired (error set)
  int fail(const QString& error);
  int printDoc(Document& doc);        // 1 or 0 with the error set
  bool ready(const QString& method);  // initialised and printer locked, else error set

  std::shared_ptr<RegisterModel> model_;
  Options options_;
  QStringList calls_;
  QString error_;
  QHash<QString, QPair<QString, int>> faults_;
  int keepNumber_ = 0;
  QString docInfoAnswer_;
  int docInfoSkip_ = 0;
  int docInfoCount_ = 0;
  bool initialised_ = false;
  bool locked_ = false;
  int showErrors_ = 1;
  Open open_ = Open::None;
  int direction_ = 0;
  int returnNumber_ = 0;
  Document doc_;
  QString display_;
};

// Creates an emulator session on `model` for any program name ending in ".Application" (the
// way the desks named their drivers), nothing for other names.
AutomationFactory emulatorFactory(std::shared_ptr<RegisterModel> model,
                                  AutomationEmulator::Options options = {});

// The factory a desk without the automation server uses: sessions on one process-wide
// register model, kept in the file named by ST_FP_AUTOMATION_STATE when that is set; the
// access code comes from ST_FP_ACCESS_CODE (empty accepts any).
AutomationFactory defaultAutomationFactory();

}  // namespace fiscal
