// The client of the driver service against the service emulator over HTTP: station.fp, the
// port search, the request bodies byte for byte, and the answers of the register.

#include "tests/fiscal/fiscal_fixture.h"
#include "tests/fiscal/locale_guard.h"

using namespace fiscaltest;
using fiscal::FiscalClient;
using fiscal::Json;

using StationFp = FiscalTest;

TEST_F(StationFp, PortFromComAndTheRestFromSettings) {
  startService();
  // The text mixes blanks around the colon, CRLF and LF endings, an empty line, a line without a
  // colon and an unknown key, yet only COM and SN matter here: the port comes out as 4 and the
  // serial is trimmed to "77AB", so unusable lines are skipped rather than failing the read.
  writeStationFp("COM : 4\r\nSN: 77AB \r\n\r\nno colon here\nOTHER:1\n");
  auto& c = makeClient();
  ASSERT_TRUE(c.ConnectRegister());
  EXPECT_EQ(messages.shown, QStringList{" Подключен кассовый аппарат Mars "});
  EXPECT_TRUE(c.FpConnected);
  EXPECT_EQ(c.FpPort, 4);
  EXPECT_EQ(c.FpSerial, "77AB");
  // Without a SPEED line the URL takes 19200 as its speed, so port 4 becomes "COM4:19200".
  EXPECT_EQ(c.FpUrl, "COM4:19200");
  EXPECT_EQ(bodies(),
            QList<QByteArray>{
                wire(R"({"url":"COM4:19200","cashierNum":1,"cashierPass":1,"model":"MARS-80"})")});
  // Connected once, the next login call does not connect again.
  EXPECT_TRUE(c.ConnectRegister());
  // The body count stays at one, which shows that the second ConnectRegister posted nothing while
  // FpConnected was already set.
  EXPECT_EQ(bodies().size(), 1);
}

TEST_F(StationFp, ValuesOfTheFileWinOverSettings) {
  // The emulator expects cashier 3 with password 4321, so the connect can only succeed if CASHIER
  // and PASSWORD from the file reach the body.
  startService({.cashierNum = 3, .cashierPass = 4321, .comPort = 0});
  // NAME is trimmed and then replaces "MARS-80", the model sent in the first test; SPEED 9600
  // replaces 19200 in the URL.
  writeStationFp("COM:2\nSPEED:9600\nNAME:  Марс-80Ф \nCASHIER:3\nPASSWORD:4321\nSN:X1\n");
  auto& c = makeClient();
  ASSERT_TRUE(c.ConnectRegister());
  EXPECT_EQ(c.FpModel, "Марс-80Ф");
  EXPECT_EQ(bodies(),
            QList<QByteArray>{wire(
                R"({"url":"COM2:9600","cashierNum":3,"cashierPass":4321,"model":"Марс-80Ф"})")});
}

TEST_F(StationFp, PortsAreSearchedInListOrder) {
  // Here the emulator answers only on COM7, so the listed ports must be tried in order until one
  // answers.
  startService({.cashierNum = 1, .cashierPass = 1, .comPort = 7});
  writeStationFp("SN:1\n");
  auto& c = makeClient();
  // Blanks around the entries of PORTS are ignored: " 5, 7 " parses to {5, 7}.
  c.settings.PORTS = " 5, 7 ";
  ASSERT_TRUE(c.ConnectRegister());
  EXPECT_EQ(c.FpPorts, (QList<int>{5, 7}));
  EXPECT_EQ(c.FpPort, 7);
  QStringList urls;
  for (const auto& b : bodies("/connect")) urls << fiscal::qtext((*fiscal::decodeBody(b))["url"]);
  // The search produces two bodies, COM5 failing and COM7 answering; the third body is the real
  // connect on the port it found.
  EXPECT_EQ(urls, (QStringList{"COM5:19200", "COM7:19200", "COM7:19200"}));
  // Only the final connect shows a message, so the search itself shows none.
  EXPECT_EQ(messages.shown, QStringList{" Подключен кассовый аппарат Mars "});
}

TEST_F(StationFp, NoPortAnsweringLeavesPortZero) {
  startService({.cashierNum = 1, .cashierPass = 1, .comPort = 3});
  writeStationFp("SN:1\n");
  auto& c = makeClient();
  // The trailing comma adds no port to try, since only COM5 and COM7 appear before the final
  // connect.
  c.settings.PORTS = "5,7,";
  EXPECT_FALSE(c.ConnectRegister());
  EXPECT_EQ(c.FpPort, 0);
  EXPECT_FALSE(c.FpConnected);
  QStringList urls;
  for (const auto& b : bodies("/connect")) urls << fiscal::qtext((*fiscal::decodeBody(b))["url"]);
  // The emulator listens on COM3, which is not in the list; FpPort stays 0 and the final connect
  // is sent to "COM0:19200".
  EXPECT_EQ(urls, (QStringList{"COM5:19200", "COM7:19200", "COM0:19200"}));
  // The search itself is silent; the connect that follows is reported.
  EXPECT_EQ(messages.shown, (QStringList{"Ошибка драйвера Нет связи с аппаратом на порту COM0",
                                         "Ошибка при подключении кассового аппарата Mars80"}));
}

TEST_F(StationFp, ANumberThatIsNoNumberStopsTheReading) {
  startService();
  // "fast" is not an integer, so reading stops with a message that quotes the whole line, and no
  // request is posted.
  writeStationFp("COM:4\nSPEED: fast\n");
  auto& c = makeClient();
  EXPECT_FALSE(c.ConnectRegister());
  EXPECT_EQ(messages.shown, QStringList{"Неверное значение в файле station.fp : SPEED: fast"});
  EXPECT_TRUE(bodies().isEmpty());
}

TEST_F(StationFp, WrongCashierPasswordIsRefused) {
  // The emulator wants password 2, while the body carries 1, the value used when the file gives
  // none (as in the first test). The driver's refusal text is shown first, then the connect
  // failure.
  startService({.cashierNum = 1, .cashierPass = 2, .comPort = 0});
  writeStationFp("COM:1\n");
  auto& c = makeClient();
  EXPECT_FALSE(c.ConnectRegister());
  EXPECT_EQ(messages.shown, (QStringList{"Ошибка драйвера Неверный номер или пароль кассира",
                                         "Ошибка при подключении кассового аппарата Mars80"}));
}

TEST_F(StationFp, ServiceNotRunning) {
  writeStationFp("COM:1\n");
  // The argument 500 belongs to this fixture; the comment on this line says that nothing listens
  // on the client's port.
  auto& c = makeClient(500);  // port 1: nothing listens there
  EXPECT_FALSE(c.ConnectRegister());
  EXPECT_EQ(messages.shown,
            (QStringList{"Ошибка ответа ", "Ошибка при подключении кассового аппарата Mars80"}));
  // NoAnswer marks a post that got no answer at all, unlike Refused below, where the service
  // answered with an error status.
  EXPECT_EQ(c.lastPost(), fiscal::PostResult::NoAnswer);
}

using ServiceRequests = FiscalTest;

TEST_F(ServiceRequests, HtmlPageOfARefusalIsShownWithoutItsTags) {
  startService();
  auto& c = connectedClient();
  // Only /xreport fails, with status 500 and an HTML body, and the fixture fault replaces the
  // emulator's own answer.
  service->addFault(
      {.path = "/xreport",
       .status = 500,
       .body = QStringLiteral("<HTML><BODY><B>Нет бумаги</B></BODY></HTML>").toUtf8()});
  EXPECT_FALSE(c.FpXReport());
  // The HTML tags are stripped and only the inner text follows the driver-error prefix.
  EXPECT_EQ(messages.shown, QStringList{"Ошибка драйвера Нет бумаги"});
  EXPECT_EQ(c.lastPost(), fiscal::PostResult::Refused);
  // A refused request leaves the register's journal empty.
  EXPECT_TRUE(model->journal().isEmpty());
}

TEST_F(ServiceRequests, CycleStateNeedsAConnection) {
  startService();
  auto& c = makeClient();
  // Without ConnectRegister the call fails in the client itself: a message is shown and no request
  // reaches the service.
  EXPECT_FALSE(c.FpCycleState().ok);
  EXPECT_EQ(messages.shown, QStringList{"Аппарат не подключен "});
  EXPECT_TRUE(service->requests().isEmpty());
}

TEST_F(ServiceRequests, CycleStateReadsCashAndNumber) {
  startService();
  model->setLastDocNumber(1234);
  model->setCashKopecks(50025);
  auto& c = connectedClient();
  // The padding is trimmed before posting, as the expected body below shows "SN7" and "MARS".
  c.FpSerial = " SN7 ";
  c.FpModel = " MARS ";
  const auto s = c.FpCycleState();
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.lastNumDoc, 1234);
  // The drawer is held in kopecks, so 50025 reads back as 500.25.
  EXPECT_DOUBLE_EQ(s.cash, 500.25);
  EXPECT_EQ(bodies(),
            QList<QByteArray>{wire(R"({"url":"COM4:19200","serial":"SN7","model":"MARS"})")});
  const auto d = c.FpDocInfo();
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.lastNumber, 1234);
}

// A sale receipt, a zero receipt and a cash out, byte for byte, with the desk in a locale
// that writes decimals with a comma.
TEST_F(ServiceRequests, BodiesAreExactWhateverTheLocale) {
  // The guard switches the process to a locale whose decimal separator is a comma. Money and
  // quantities must still be written with a point, e.g. 120.5 becomes "120.50".
  CommaLocale ua;
  ASSERT_TRUE(ua.active()) << "uk_UA.UTF-8 is missing: run scripts/deps.sh";
  startService();
  model->setCashKopecks(200000);
  auto& c = connectedClient();

  // FpItem takes the name, tax number, quantity and unit price: ("НДС", 2, 1, 22.09) becomes
  // taxNumber 2, itemQuantity "1.00" and itemUnitPrice "22.09".
  Json items = Json::array({FiscalClient::FpItem("Усл. перевозчика", 1, 1, 120.5),
                            FiscalClient::FpItem("Автостанц сбор", 1, 1, 12.05),
                            FiscalClient::FpItem("НДС", 2, 1, 22.09)});
  // The arguments are items, isReturn, cash and cashless. 120.50 + 12.05 + 22.09 = 154.64 matches
  // the cash, which the emulator checks (see ReceiptWhoseLinesDoNotAddUpIsRefused).
  const Json receipt = FiscalClient::FpReceipt(items, false, 154.64, 0);
  ASSERT_TRUE(
      c.FpSendReceipt({"Кассир : Іваненко  Каса 1", "Рейс 101"}, receipt,
                      {"--------------", "доп. инф. на сайте :", "   www.avto/\"вокзал\""}));
  ASSERT_TRUE(c.FpZeroReceipt());
  ASSERT_TRUE(c.FpServiceCash(true, 1234.5));

  // The footer's "/" is sent escaped as "\/". The zero receipt lists cash and cashfree before
  // items and writes its quantity with three decimals.
  const QList<QByteArray> expected = {
      wire(
          R"({"url":"COM4:19200","serial":"ПБ4101","headerTextF":["Кассир : Іваненко  Каса 1",)"
          R"("Рейс 101"],"receipt":{"items":[{"itemName":"Усл. перевозчика","itemQuantity":"1.00",)"
          R"("itemUnitPrice":"120.50","sectionNumber":1,"taxNumber":1,"itemUnit":""},)"
          R"({"itemName":"Автостанц сбор","itemQuantity":"1.00","itemUnitPrice":"12.05",)"
          R"("sectionNumber":1,"taxNumber":1,"itemUnit":""},{"itemName":"НДС",)"
          R"("itemQuantity":"1.00","itemUnitPrice":"22.09","sectionNumber":1,"taxNumber":2,)"
          R"("itemUnit":""}],"isReturn":false,"cash":"154.64","cashfree":"0.00"},)"
          R"("footerText":["--------------","доп. инф. на сайте :","   www.avto\/\"вокзал\""],)"
          R"("model":"MARS-80"})"),
      wire(
          R"({"url":"COM4:19200","serial":"ПБ4101","receipt":{"cash":"0.00","cashfree":"0.00",)"
          R"("items":[{"itemName":"НУЛЕВОЙ ЧЕК","itemQuantity":"1.000","itemUnitPrice":"0.00",)"
          R"("sectionNumber":1,"taxNumber":1,"itemUnit":""}],"isReturn":false},"model":"MARS-80"})"),
      wire(R"({"url":"COM4:19200","serial":"ПБ4101","value":"1234.50","model":"MARS-80"})"),
  };
  EXPECT_EQ(bodies(), expected);
  EXPECT_EQ(service->requests()[0].path, "/freceipt");
  EXPECT_EQ(service->requests()[2].path, "/soutput");
  // The journal numbers documents consecutively across kinds, starting at 1.
  EXPECT_EQ(journalKinds(), (QStringList{"receipt:1", "zero:2", "cashOut:3"}));
  // The drawer, in kopecks, is 200000 + 15464 − 123450 = 92014: the sale's cash adds to it and the
  // cash out subtracts from it.
  EXPECT_EQ(model->cashKopecks(), 200000 + 15464 - 123450);
}

TEST_F(ServiceRequests, ReportsAndCopiesCarryTheirMembers) {
  startService();
  auto& c = connectedClient();
  model->setCashKopecks(1000);
  // false makes this a cash in (journal kind cashIn). The body carries the amount as the text
  // "50.00".
  ASSERT_TRUE(c.FpServiceCash(false, 50));
  ASSERT_TRUE(c.FpXReport());
  // Copy bodies put model before serial and add cashierNum and cashierPass, unlike the other
  // reports.
  ASSERT_TRUE(c.FpCopyDoc(0));
  ASSERT_TRUE(c.FpCopyDoc(1));
  ASSERT_TRUE(c.FpReportByNumber(1, 0));
  // Dates are sent as yyyy-MM-dd in startD and endD.
  ASSERT_TRUE(c.FpReportByDate(QDate(2015, 3, 2), QDate(2015, 3, 31)));
  ASSERT_TRUE(c.FpZReport());
  EXPECT_EQ(
      bodies(),
      (QList<QByteArray>{
          wire(R"({"url":"COM4:19200","serial":"ПБ4101","value":"50.00","model":"MARS-80"})"),
          wire(R"({"url":"COM4:19200","serial":"ПБ4101","model":"MARS-80"})"),
          wire(R"({"url":"COM4:19200","model":"MARS-80","serial":"ПБ4101","cashierNum":1,)"
               R"("cashierPass":1,"numDoc":0})"),
          wire(R"({"url":"COM4:19200","model":"MARS-80","serial":"ПБ4101","cashierNum":1,)"
               R"("cashierPass":1,"numDoc":1})"),
          wire(R"({"url":"COM4:19200","serial":"ПБ4101","model":"MARS-80","startN":1,"endN":0})"),
          wire(R"({"url":"COM4:19200","serial":"ПБ4101","model":"MARS-80",)"
               R"("startD":"2015-03-02","endD":"2015-03-31"})"),
          wire(R"({"url":"COM4:19200","serial":"ПБ4101","model":"MARS-80"})"),
      }));
  EXPECT_EQ(journalKinds(), (QStringList{"cashIn:1", "xReport:2", "copy:3", "copy:4",
                                         "reportByNumber:5", "reportByDate:6", "zReport:7"}));
  // numDoc 0 resolves to the newest document before the copy, the X report numbered 2; numDoc 1
  // copies document 1.
  EXPECT_EQ(model->journal()[2].copyOf, 2);  // "the last document"
  EXPECT_EQ(model->journal()[3].copyOf, 1);
  // The Z report closes the shift.
  EXPECT_FALSE(model->shiftOpen());
}

TEST_F(ServiceRequests, BothMemberOrdersOfTheReceiptAreAccepted) {
  startService();
  auto& c = connectedClient();
  // A quantity of 2 at 7.5 gives 15.00, the amount each receipt pays.
  const Json items = Json::array({FiscalClient::FpItem("Квитанция", 1, 2, 7.5)});
  ASSERT_TRUE(c.FpSendReceipt({"A"}, FiscalClient::FpReceipt(items, false, 15, 0)));
  ASSERT_TRUE(c.FpSendReceipt(
      {"B"}, FiscalClient::FpReceipt(items, false, 0, 15, fiscal::ReceiptOrder::CashFirst)));
  const auto j = model->journal();
  ASSERT_EQ(j.size(), 2);
  EXPECT_EQ(j[0].cash, 1500);
  EXPECT_EQ(j[1].cashless, 1500);
  // Quantities are kept in thousandths: 2 becomes 2000.
  EXPECT_EQ(j[1].lines[0].quantityMilli, 2000);
  // Only the cash receipt reaches the drawer: 1500 kopecks.
  EXPECT_EQ(model->cashKopecks(), 1500);
}

TEST_F(ServiceRequests, RefundWithNegativePricesPaysOutOfTheDrawer) {
  startService();
  model->setCashKopecks(10000);
  auto& c = connectedClient();
  // With isReturn true, the negative prices add up to −93.33, while the payment is sent as the
  // positive 93.33.
  const Json items = Json::array({FiscalClient::FpItem("Усл перевозчика", 1, 1, -80),
                                  FiscalClient::FpItem("НДС", 2, 1, -13.33)});
  ASSERT_TRUE(
      c.FpSendReceipt({"Возврат по чеку : 5"}, FiscalClient::FpReceipt(items, true, 93.33, 0)));
  EXPECT_EQ(journalKinds(), QStringList{"return:1"});
  // 10000 − 9333 leaves 667 kopecks, too little for a second refund of the same size.
  EXPECT_EQ(model->cashKopecks(), 10000 - 9333);
  // Not twice: the drawer no longer holds it.
  EXPECT_FALSE(c.FpSendReceipt({}, FiscalClient::FpReceipt(items, true, 93.33, 0)));
  EXPECT_EQ(messages.shown, QStringList{"Ошибка драйвера Недостаточно наличных в кассе"});
}

TEST_F(ServiceRequests, ReceiptWhoseLinesDoNotAddUpIsRefused) {
  startService();
  auto& c = connectedClient();
  const Json items = Json::array({FiscalClient::FpItem("Багаж x 2", 1, 1, 12.5)});
  // A 12.50 line against a payment of 13.00 is refused; the message quotes both sums with two
  // decimals.
  EXPECT_FALSE(c.FpSendReceipt({}, FiscalClient::FpReceipt(items, false, 13, 0)));
  EXPECT_EQ(messages.shown,
            QStringList{"Ошибка драйвера Сумма строк чека (12.50) не равна сумме оплаты (13.00)"});
  EXPECT_TRUE(model->journal().isEmpty());
}

TEST_F(ServiceRequests, MalformedBodiesAreRefused) {
  startService();
  auto& c = connectedClient();
  Json noReceipt;
  noReceipt["url"] = "COM4:19200";
  noReceipt["serial"] = "1";
  noReceipt["model"] = "M";
  EXPECT_FALSE(c.FpPost(noReceipt, "/freceipt"));
  // receiptRequest builds the full body around an empty receipt. Its items and cash are then
  // replaced, so that only the comma in the price is wrong.
  Json commaMoney = c.receiptRequest({}, FiscalClient::FpReceipt(Json::array(), false, 0, 0));
  commaMoney["receipt"]["items"] = Json::array({FiscalClient::FpItem("Сбор", 1, 1, 5)});
  commaMoney["receipt"]["items"][0]["itemUnitPrice"] = "5,00";
  commaMoney["receipt"]["cash"] = "5.00";
  EXPECT_FALSE(c.FpPost(commaMoney, "/freceipt"));
  Json value;
  value["url"] = "COM4:19200";
  value["serial"] = "1";
  value["value"] = 5;  // a number where a money text is expected
  value["model"] = "M";
  EXPECT_FALSE(c.FpPost(value, "/sinput"));
  // Each malformed body gives one message; the texts of the first two refusals are checked.
  ASSERT_EQ(messages.shown.size(), 3);
  EXPECT_EQ(messages.shown[0], "Ошибка драйвера Неверный формат запроса: нет объекта \"receipt\"");
  EXPECT_EQ(messages.shown[1],
            "Ошибка драйвера Неверный формат запроса: \"itemUnitPrice\" должен быть: сумма с "
            "двумя знаками после точки");
  EXPECT_TRUE(model->journal().isEmpty());
}

TEST_F(ServiceRequests, CashOutBeyondTheDrawerIsRefused) {
  startService();
  auto& c = connectedClient();
  // The drawer starts empty in this test, so the cash out can only use these 100.00.
  ASSERT_TRUE(c.FpServiceCash(false, 100));
  // One kopeck beyond the drawer is enough for a refusal, while exactly 100 then leaves 0.
  EXPECT_FALSE(c.FpServiceCash(true, 100.01));
  EXPECT_EQ(messages.shown, QStringList{"Ошибка драйвера Недостаточно наличных в кассе"});
  EXPECT_TRUE(c.FpServiceCash(true, 100));
  EXPECT_EQ(model->cashKopecks(), 0);
  EXPECT_EQ(journalKinds(), (QStringList{"cashIn:1", "cashOut:2"}));
}
