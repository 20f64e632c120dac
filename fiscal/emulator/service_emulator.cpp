#include "fiscal/emulator/service_emulator.h"

#include <httplib.h>

#include <QRegularExpression>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "base/money.h"

namespace fiscal {

namespace {

// Status, body and content type of an answer; JSON with status 200 unless set otherwise.
struct Reply {
  int status = 200;
  std::string body;
  std::string type = "application/json; charset=utf-8";
};

std::string htmlPage(const QString& text) {
  return (QStringLiteral("<HTML><BODY><B>") + text + QStringLiteral("</B></BODY></HTML>"))
      .toUtf8()
      .toStdString();
}

// Register errors are answered as a small HTML page with the given status, not as JSON.
Reply page(int status, const QString& text) {
  return {status, htmlPage(text), "text/html; charset=utf-8"};
}

Reply ok(const Json& j) {
  return {200, j.dump(), "application/json; charset=utf-8"};
}

// Reading the members of a request; the first problem ends the reading with its text.
class Reader {
 public:
  // Holds a reference, so the JSON must outlive the Reader.
  explicit Reader(const Json& j) : j_(j) {}
  // The first problem found; once set, every later read returns false without overwriting it, so
  // the reply names the first bad member.
  QString problem;

  bool text(const char* key, QString& out) {
    if (!problem.isEmpty()) return false;
    if (!j_.contains(key) || !j_[key].is_string()) return fail(key, "строка");
    out = qtext(j_[key]);
    return true;
  }
  bool integer(const char* key, int& out) {
    if (!problem.isEmpty()) return false;
    if (!j_.contains(key) || !j_[key].is_number_integer()) return fail(key, "целое число");
    out = j_[key].get<int>();
    return true;
  }
  bool boolean(const char* key, bool& out) {
    if (!problem.isEmpty()) return false;
    if (!j_.contains(key) || !j_[key].is_boolean()) return fail(key, "true или false");
    out = j_[key].get<bool>();
    return true;
  }
  // A money text: digits, a point and two decimals.
  bool money(const char* key, qint64& kopecks) {
    QString s;
    if (!text(key, s)) return false;
    const auto v = base::parseFixed(s, 2);
    if (!v) return fail(key, "сумма с двумя знаками после точки");
    kopecks = *v;
    return true;
  }
  // A missing member is accepted when not required and leaves out untouched; a present one must be
  // an array of strings only.
  bool lines(const char* key, QStringList& out, bool required) {
    if (!problem.isEmpty()) return false;
    if (!j_.contains(key)) return !required || fail(key, "массив строк");
    if (!j_[key].is_array()) return fail(key, "массив строк");
    for (const auto& e : j_[key]) {
      if (!e.is_string()) return fail(key, "массив строк");
      out << qtext(e);
    }
    return true;
  }
  // Always returns false, so callers can return its result directly.
  bool fail(const char* key, const char* what) {
    if (problem.isEmpty())
      problem = QStringLiteral("Неверный формат запроса: \"%1\" должен быть: %2")
                    .arg(QString::fromLatin1(key), QString::fromUtf8(what));
    return false;
  }

 private:
  const Json& j_;
};

// quantity x price in kopecks, rounded half away from zero.
qint64 lineSum(qint64 quantityMilli, qint64 priceKopecks) {
  // Example: 1.5 (1500 thousandths) at 333 kopecks gives 499500 and (499500 + 500) / 1000 = 500
  // kopecks; -499500 gives -500, rounding the magnitude the same way.
  const qint64 p = quantityMilli * priceKopecks;
  const qint64 a = p < 0 ? -p : p;
  const qint64 r = (a + 500) / 1000;
  return p < 0 ? -r : r;
}

}  // namespace

// Shared state of the server: the model, the options, the listening thread and port, and the last
// start error.
struct ServiceEmulator::Impl {
  std::shared_ptr<RegisterModel> model;
  Options options;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  QString error;

  // Guards faults and requests, which the request threads and the test API change concurrently.
  mutable std::mutex mutex;  // faults and requests
  std::deque<Fault> faults;
  QList<Request> requests;

  // Used only for fault delays, so stop() can wake a waiting request at once.
  std::mutex waitMutex;
  std::condition_variable waitCv;
  bool stopping = false;

  Impl(std::shared_ptr<RegisterModel> m, Options o) : model(std::move(m)), options(o) {
    // Registered before the catch-all POST route so control requests are not served as register
    // requests.
    server.Post("/_control",
                [this](const httplib::Request& q, httplib::Response& s) { control(q, s); });
    server.Get("/_journal", [this](const httplib::Request&, httplib::Response& s) {
      s.set_content(model->journalJson().dump(1), "application/json; charset=utf-8");
    });
    server.Get("/_tape", [this](const httplib::Request&, httplib::Response& s) {
      s.set_content(model->tape().toUtf8().toStdString(), "text/plain; charset=utf-8");
    });
    server.Get("/_state", [this](const httplib::Request&, httplib::Response& s) {
      s.set_content(model->stateJson().dump(1), "application/json; charset=utf-8");
    });
    server.Get("/_requests", [this](const httplib::Request&, httplib::Response& s) {
      Json a = Json::array();
      for (const Request& r : requestsCopy()) {
        Json e;
        e["path"] = r.path.toStdString();
        // Recorded bodies are kept as raw bytes and shown decoded from CP1251.
        e["body"] = fromCp1251(r.body).toStdString();
        e["contentType"] = r.hasContentType;
        a.push_back(e);
      }
      s.set_content(a.dump(1), "application/json; charset=utf-8");
    });
    server.Post(".*", [this](const httplib::Request& q, httplib::Response& s) { serve(q, s); });
  }

  QList<Request> requestsCopy() const {
    std::lock_guard lock(mutex);
    return requests;
  }

  // Only the first fault that matches the path (an empty path matches all) is considered. While it
  // still has skips, the request passes untouched and one skip is used. After that it fires count
  // times and is removed: skip 1, count 2 lets the first request through, faults the next two,
  // then is gone.
  std::optional<Fault> takeFault(const QString& path) {
    std::lock_guard lock(mutex);
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      if (!it->path.isEmpty() && it->path != path) continue;
      if (it->skip > 0) {
        --it->skip;
        return std::nullopt;
      }
      Fault f = *it;
      if (--it->count <= 0) faults.erase(it);
      return f;
    }
    return std::nullopt;
  }

  // Returns early when stop() sets stopping, so a delayed request does not hold up shutdown.
  void wait(int ms) {
    std::unique_lock lock(waitMutex);
    waitCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
  }

  void serve(const httplib::Request& q, httplib::Response& s) {
    const QString path = QString::fromStdString(q.path);
    {
      std::lock_guard lock(mutex);
      // Recorded before any fault is applied, so faulted requests also appear in the request list.
      requests.append({path, QByteArray::fromStdString(q.body), q.has_header("Content-Type")});
    }
    const std::optional<Fault> fault = takeFault(path);
    Reply reply;
    // A fault with a status answers in place of the register: nothing is printed, and the fault's
    // body, when given, is sent as is.
    if (fault && fault->status) {
      reply = fault->body.isEmpty()
                  ? page(fault->status, QStringLiteral("Ошибка принтера"))
                  : Reply{fault->status, fault->body.toStdString(), "text/html; charset=utf-8"};
    } else {
      reply = process(path, QByteArray::fromStdString(q.body), fault && fault->keepDocNumber);
      // The content provider returns false, which aborts the answer after the model has already
      // printed the document.
      if (fault && fault->dropAfterPrint) {
        // Printed, and the connection goes down before the answer.
        s.set_content_provider(1, "text/plain",
                               [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
      }
      // The delay comes after printing, so the document is journalled even if the client gives up
      // waiting.
      if (fault && fault->delayMs > 0) wait(fault->delayMs);
    }
    s.status = reply.status;
    s.set_content(reply.body, reply.type);
  }

  // The COM port of a "url" such as "COM4:19200", or -1.
  static int comPortOf(const QString& url) {
    // Example: "COM4:19200" gives 4; anything not of the form COM<1 to 3 digits>:<digits> gives
    // -1.
    static const QRegularExpression re(QStringLiteral("^COM(\\d{1,3}):(\\d+)$"));
    const auto m = re.match(url);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }

  // "url", "serial" and "model": every request names the register it is for.
  std::optional<Reply> checkRegister(Reader& r, bool withSerial) {
    // All members are read before the problem is checked, so the reply names the first one
    // missing.
    QString url, serial, model;
    r.text("url", url);
    if (withSerial) r.text("serial", serial);
    r.text("model", model);
    if (!r.problem.isEmpty()) return page(400, r.problem);
    const int com = comPortOf(url);
    if (com < 0) return page(400, QStringLiteral("Неверный формат запроса: \"url\" ") + url);
    // A comPort option of 0 accepts any port; otherwise another port is answered like a register
    // that does not respond.
    if (options.comPort != 0 && com != options.comPort)
      return page(500, QStringLiteral("Нет связи с аппаратом на порту COM%1").arg(com));
    return std::nullopt;
  }

  // Marks the document as coming from this emulator; a register refusal becomes a 500 page with
  // its text, and success returns the number given to the document.
  Reply printed(Document& doc, bool keep) {
    doc.source = QStringLiteral("service");
    const QString err = model->print(doc, keep);
    if (!err.isEmpty()) return page(500, err);
    Json j;
    j["result"] = "ok";
    j["numDoc"] = doc.number;
    return ok(j);
  }

  Reply process(const QString& path, const QByteArray& body, bool keep) {
    QString parseError;
    const std::optional<Json> parsed = decodeBody(body, &parseError);
    // The decoded body must be a JSON object; a decoding error text is shown when there is one.
    if (!parsed || !parsed->is_object())
      return page(400, QStringLiteral("Неверный формат запроса: ") +
                           (parseError.isEmpty() ? QStringLiteral("нужен объект") : parseError));
    const Json& j = *parsed;
    Reader r(j);

    if (path == QLatin1String("/connect")) {
      if (auto bad = checkRegister(r, false)) return *bad;
      int num = 0, pass = 0;
      r.integer("cashierNum", num);
      r.integer("cashierPass", pass);
      if (!r.problem.isEmpty()) return page(400, r.problem);
      if (num != options.cashierNum || pass != options.cashierPass)
        return page(500, QStringLiteral("Неверный номер или пароль кассира"));
      Json a;
      a["result"] = "ok";
      // Tells the workstation it is working on an emulator, so its status area says so.
      a["emulator"] = true;
      return ok(a);
    }
    if (path == QLatin1String("/cyclestate")) {
      if (auto bad = checkRegister(r, true)) return *bad;
      Json a;
      a["nal"] = base::kopecksText(model->cashKopecks()).toStdString();
      a["lastNumDoc"] = model->lastDocNumber();
      a["shiftOpen"] = model->shiftOpen();
      return ok(a);
    }
    if (path == QLatin1String("/sinput") || path == QLatin1String("/soutput")) {
      if (auto bad = checkRegister(r, true)) return *bad;
      Document d;
      d.kind = path == QLatin1String("/sinput") ? DocKind::CashIn : DocKind::CashOut;
      r.money("value", d.amount);
      if (!r.problem.isEmpty()) return page(400, r.problem);
      return printed(d, keep);
    }
    if (path == QLatin1String("/xreport") || path == QLatin1String("/zreport")) {
      if (auto bad = checkRegister(r, true)) return *bad;
      Document d;
      d.kind = path == QLatin1String("/xreport") ? DocKind::XReport : DocKind::ZReport;
      return printed(d, keep);
    }
    if (path == QLatin1String("/zreportn")) {
      if (auto bad = checkRegister(r, true)) return *bad;
      Document d;
      d.kind = DocKind::ReportByNumber;
      r.integer("startN", d.first);
      r.integer("endN", d.last);
      if (!r.problem.isEmpty()) return page(400, r.problem);
      return printed(d, keep);
    }
    if (path == QLatin1String("/zreportd")) {
      if (auto bad = checkRegister(r, true)) return *bad;
      Document d;
      d.kind = DocKind::ReportByDate;
      QString from, to;
      r.text("startD", from);
      r.text("endD", to);
      if (!r.problem.isEmpty()) return page(400, r.problem);
      d.from = QDate::fromString(from, QStringLiteral("yyyy-MM-dd"));
      d.to = QDate::fromString(to, QStringLiteral("yyyy-MM-dd"));
      if (!d.from.isValid() || !d.to.isValid())
        return page(400, QStringLiteral("Неверный формат запроса: даты ") + from + " " + to);
      return printed(d, keep);
    }
    if (path == QLatin1String("/doccopy")) {
      if (auto bad = checkRegister(r, true)) return *bad;
      int num = 0, pass = 0;
      Document d;
      d.kind = DocKind::Copy;
      r.integer("cashierNum", num);
      r.integer("cashierPass", pass);
      // A requested number of 0 makes the model copy the last document.
      r.integer("numDoc", d.copyOf);
      if (!r.problem.isEmpty()) return page(400, r.problem);
      if (num != options.cashierNum || pass != options.cashierPass)
        return page(500, QStringLiteral("Неверный номер или пароль кассира"));
      return printed(d, keep);
    }
    if (path == QLatin1String("/freceipt")) {
      if (auto bad = checkRegister(r, true)) return *bad;
      return receipt(j, keep);
    }
    return page(404, QStringLiteral("Неизвестный запрос ") + path);
  }

  Reply receipt(const Json& j, bool keep) {
    Document d;
    Reader top(j);
    // Header and footer lines are optional, but when given they must be arrays of strings.
    top.lines("headerTextF", d.header, false);
    top.lines("footerText", d.footer, false);
    if (!top.problem.isEmpty()) return page(400, top.problem);
    if (!j.contains("receipt") || !j["receipt"].is_object())
      return page(400, QStringLiteral("Неверный формат запроса: нет объекта \"receipt\""));
    const Json& rj = j["receipt"];
    Reader r(rj);
    bool isReturn = false;
    r.boolean("isReturn", isReturn);
    r.money("cash", d.cash);
    r.money("cashfree", d.cashless);
    if (!r.problem.isEmpty()) return page(400, r.problem);
    // A receipt needs a non-empty items array; an empty array is rejected here rather than by the
    // model.
    if (!rj.contains("items") || !rj["items"].is_array() || rj["items"].empty())
      return page(400, QStringLiteral("Неверный формат запроса: нет строк \"items\""));
    for (const auto& ij : rj["items"]) {
      if (!ij.is_object())
        return page(400, QStringLiteral("Неверный формат запроса: строка чека не объект"));
      Reader ir(ij);
      ReceiptLine l;
      QString quantity, unit;
      ir.text("itemName", l.name);
      ir.text("itemQuantity", quantity);
      ir.money("itemUnitPrice", l.priceKopecks);
      ir.integer("sectionNumber", l.section);
      ir.integer("taxNumber", l.tax);
      ir.text("itemUnit", unit);
      if (!ir.problem.isEmpty()) return page(400, ir.problem);
      // Two decimals are tried first and scaled to thousandths, so "1.50" gives 150 × 10 = 1500; a
      // text accepted only with three decimals is used as it is.
      if (const auto q2 = base::parseFixed(quantity, 2))
        l.quantityMilli = *q2 * 10;
      else if (const auto q3 = base::parseFixed(quantity, 3))
        l.quantityMilli = *q3;
      else
        return page(400, QStringLiteral("Неверный формат запроса: количество ") + quantity);
      // The quantity must be positive and the name not blank; the price sign is not checked, so
      // negative prices reach the model.
      if (l.quantityMilli <= 0 || l.name.trimmed().isEmpty())
        return page(400, QStringLiteral("Неверная строка чека: ") + l.name);
      l.sumKopecks = lineSum(l.quantityMilli, l.priceKopecks);
      d.lines.append(l);
    }
    d.kind = isReturn ? DocKind::Return : DocKind::Receipt;
    // A non-return receipt becomes a zero receipt only when it has exactly one line with that
    // title as its name and a total of 0.
    if (!isReturn && d.lines.size() == 1 && d.lines[0].name == QStringLiteral("НУЛЕВОЙ ЧЕК") &&
        d.total() == 0)
      d.kind = DocKind::Zero;
    return printed(d, keep);
  }

  void control(const httplib::Request& q, httplib::Response& s) {
    Json j;
    try {
      j = Json::parse(q.body);
    } catch (const Json::exception& e) {
      s.status = 400;
      s.set_content(e.what(), "text/plain; charset=utf-8");
      return;
    }
    if (!j.is_object()) {
      s.status = 400;
      return;
    }
    // reset clears the queued faults before any new ones are added, so one request can replace the
    // whole list.
    if (j.value("reset", false)) clearFaults();
    auto addOne = [this](const Json& fj) {
      Fault f;
      f.path = QString::fromStdString(fj.value("path", std::string()));
      f.skip = fj.value("skip", 0);
      f.count = fj.value("count", 1);
      f.status = fj.value("status", 0);
      f.body = QByteArray::fromStdString(fj.value("body", std::string()));
      f.delayMs = fj.value("delayMs", 0);
      f.keepDocNumber = fj.value("keepDocNumber", false);
      f.dropAfterPrint = fj.value("dropAfterPrint", false);
      std::lock_guard lock(mutex);
      faults.push_back(f);
    };
    try {
      // Either a "faults" array, or fault fields at the top level that form a single fault; a
      // request that has neither only changes the presets below.
      if (j.contains("faults"))
        for (const auto& fj : j["faults"]) addOne(fj);
      else if (j.contains("status") || j.contains("delayMs") || j.contains("keepDocNumber") ||
               j.contains("dropAfterPrint"))
        addOne(j);
      // A cash text that does not parse with two decimals keeps the current cash.
      if (j.contains("cash"))
        model->setCashKopecks(
            base::parseFixed(QString::fromStdString(j["cash"].get<std::string>()), 2)
                .value_or(model->cashKopecks()));
      if (j.contains("lastDocNumber")) model->setLastDocNumber(j["lastDocNumber"].get<int>());
      if (j.contains("keyPosition")) model->setKeyPosition(j["keyPosition"].get<int>());
    } catch (const Json::exception& e) {
      s.status = 400;
      s.set_content(e.what(), "text/plain; charset=utf-8");
      return;
    }
    s.set_content("{\"result\":\"ok\"}", "application/json; charset=utf-8");
  }

  void clearFaults() {
    std::lock_guard lock(mutex);
    faults.clear();
  }
};

ServiceEmulator::ServiceEmulator(std::shared_ptr<RegisterModel> model, Options options)
    : d(std::make_unique<Impl>(std::move(model), options)) {}

ServiceEmulator::ServiceEmulator(std::shared_ptr<RegisterModel> model)
    : ServiceEmulator(std::move(model), Options{}) {}

ServiceEmulator::~ServiceEmulator() {
  stop();
}

int ServiceEmulator::start(int port) {
  // Port 0 asks the system for a free port, which is then reported through port().
  if (port == 0) {
    d->port = d->server.bind_to_any_port("127.0.0.1");
    if (d->port <= 0) d->port = 0;
  } else {
    d->port = d->server.bind_to_port("127.0.0.1", port) ? port : 0;
  }
  if (d->port == 0) {
    d->error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port);
    return 0;
  }
  // Waits until the server is running, so a caller can connect as soon as start returns.
  d->thread = std::thread([this] { d->server.listen_after_bind(); });
  while (!d->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return d->port;
}

// Blocks in listen_after_bind until stop() is called from another thread; listening is called with
// the bound port just before.
bool ServiceEmulator::run(int port, const std::function<void(int)>& listening) {
  if (port == 0) {
    d->port = d->server.bind_to_any_port("127.0.0.1");
    if (d->port < 0) d->port = 0;
  } else {
    d->port = d->server.bind_to_port("127.0.0.1", port) ? port : 0;
  }
  if (d->port == 0) {
    d->error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port);
    return false;
  }
  if (listening) listening(d->port);
  return d->server.listen_after_bind();
}

// stopping is set under waitMutex before notifying, so a waiter cannot miss the wake-up and sleep
// out its delay.
void ServiceEmulator::stop() {
  {
    std::lock_guard lock(d->waitMutex);
    d->stopping = true;
  }
  d->waitCv.notify_all();
  d->server.stop();
  // The join only applies after start, since run serves on the caller's thread.
  if (d->thread.joinable()) d->thread.join();
}

int ServiceEmulator::port() const {
  return d->port;
}
QString ServiceEmulator::error() const {
  return d->error;
}
RegisterModel& ServiceEmulator::model() {
  return *d->model;
}

void ServiceEmulator::addFault(const Fault& fault) {
  std::lock_guard lock(d->mutex);
  d->faults.push_back(fault);
}

void ServiceEmulator::clearFaults() {
  d->clearFaults();
}

QList<ServiceEmulator::Request> ServiceEmulator::requests() const {
  return d->requestsCopy();
}

void ServiceEmulator::clearRequests() {
  std::lock_guard lock(d->mutex);
  d->requests.clear();
}

}  // namespace fiscal
