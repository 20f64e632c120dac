#pragma once
// The rules of the sale window without the window: destination search, the trip list and its
// refusals, the choice of a trip (instance found or made, bookings released, the desk's current
// instance recorded, the first free seat proposed), the checks of the seat, baggage and
// passenger fields, and the request the confirmation is given. The window copies texts in and
// out of its fields and shows what these routines return.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <optional>
#include <vector>

#include "db/database.h"
#include "desk/settings.h"
#include "sale/ticket_issue.h"
#include "trips/instances.h"
#include "trips/seat_state.h"
#include "trips/seats.h"

namespace sale {

// "Понедельник" .. "Воскресенье".
QString WeekdayName(const QDate& date);

// The settings the sale window reads.
struct SaleWindowSettings {
  int station = 0;            // SETTING.STATION: this station, the departure by default
  int stDest = 0;             // SETTING.ST_DEST: default destination, 0 for none
  QString stDestName;         // its name
  bool hideSeat = false;      // SETTING.HIDE_SEAT "T": seats are not chosen
  int dayRoll = 15;           // SETTING.DAY_ROLL: days on sale
  bool hasKomission = false;  // SETTING.KOMISSION above 0
  bool checkInf = false;      // SETTING.CHECK_INF "T": the fiscal register is in use
  bool delZero = false;       // SETTING.DEL_ZERO "T"
  int baggageLimit = 2;       // SETTING.KOL_BAGGAGE; 0, negative or null mean 2
  int kolChar = 0;            // SETTING.KOL_CHAR: width of the statement number
  trips::SeatSettings seat;   // what the seat rules read
  trips::TripSettings trip;   // what making an instance reads
  FareSettings fare;          // what the fare reads
  // From the settings row the data module keeps (typed when it was read): the window's
  // steps never read SETTING themselves.
  static SaleWindowSettings from(const desk::Settings& row);
};

// The seat and instance rules' settings from the data module's typed row.
trips::SeatSettings SeatSettingsOf(const desk::StationSettings& s);
trips::TripSettings TripSettingsOf(const desk::StationSettings& s);

// One row of the trip list (RET_CRUISE_ST) with the carrier's name.
struct TripRow {
  QString nomer;  // RNOMER
  QTime timeDept, timeArr;
  QString markBus;  // RNMARK_BUS
  int seat = 0;     // RSEAT
  int freeSeat = 0;
  double price = 0;  // RPRICE
  double komis = 0;  // RKOMIS
  int cruise = 0;    // RCRUISE
  int inSeat = 0, outSeat = 0;
  double distance = 0;
  int freeDopSeat = 0;  // RFREEDOP_SEAT
  int bron = 0;         // VBRON
  int inBronSt = 0, outBronSt = 0;
  QString routeName;  // RNROUTE
  QString stayName;   // RNSTAY: destination name (group mode)
  int st = 0;         // RST: destination code (group mode)
  QString vid;        // RVID
  QString carrierName;

  static TripRow from(const db::Row& r);
  trips::TripChoice choice() const;
  // The grid's "Перевозчик" cell: three blanks and the name.
  QString carrierCell() const { return QStringLiteral("   ") + carrierName; }
};

// Texts of the window's refusals.
namespace texts {
inline const QString kNoDestination = QStringLiteral(" Не указана станция назначения ");
inline const QString kPastDate = QStringLiteral(" Дата меньше текущей даты ");
inline const QString kInstanceNotMade = QStringLiteral(" Ошибка при создании ведомости ");
inline const QString kSeatAboveCapacity = QStringLiteral(" Превышение допустимого к-ва мест ");
inline const QString kSeatNotForSale = QStringLiteral(" Данное место не доступно для продажи ");
inline const QString kNoInstance = QStringLiteral(" Отсутствует информация о ведомости ");
inline const QString kNoCapacity = QStringLiteral(" Отсутствует информация о к-ве мест ");
inline const QString kSurnameRequired = QStringLiteral("Фамилию необходимо указать ");
inline const QString kDocumentRequired =
    QStringLiteral("Необходимо указать информацию о документе");
inline const QString kNoSurname = QStringLiteral("Не указана фамилия пассажира ");
inline const QString kNoDocument = QStringLiteral("Не указана информация о документе ");
inline const QString kNoSale = QStringLiteral(" Продажи билета не было ");
inline const QString kTerminalReceipt = QStringLiteral("Укажите номер чека c терминала ");
inline const QString kNoBookingCode = QStringLiteral(" Не указан код брони ");
inline const QString kNoBooking = QStringLiteral(" Отсутствует информация о брони ");
}  // namespace texts

// " Превышает " + days + " дней".
QString BeyondDayRollText(int dayRoll);
// " Максиммально мест " + limit.
QString BaggageLimitText(int limit);

// Trip list refusal for the chosen destination and date; empty when the list may be read.
QString TripListRefusal(int destination, bool groupMode, const QDate& date, const QDate& today,
                        int dayRoll);
// Check made when the seat field is left: empty when the seat passes (a blank field and a "0"
// without free additional places are left to the confirmation).
QString SeatRefusal(const QString& seatText, int capacity, const trips::SeatState& state,
                    int freeDop, bool bookingCode);
// Baggage pieces above the limit.
QString BaggageRefusal(const QString& piecesText, int limit);

// Passenger data of the trips that require it.
struct PassengerData {
  QString surname;
  QDate birth;
  QString documentKind;   // the cbDoc item
  QString otherDocument;  // EdAnyDoc
  QString documentData;
  // EdAnyDoc when not blank, else the cbDoc item.
  QString documentName() const;
};
// Checks made on confirming: empty when the sale may go on.
QString PassengerRefusal(const PassengerData& p);

// The seat a cell of the seat map stands for; 0 for a taken ("*"), blank or unreadable cell.
int SeatOfMapCell(const QString& cell);
// The information field as kept: the benefit's short name, a blank, then what was typed
// (unchanged when it already starts so, or when there is no short name).
QString InformationWithPrefix(const QString& shortName, const QString& typed);
// The card terminal's receipt number as typed; 0 when it is not a positive number.
int TerminalReceiptNumber(const QString& typed);

// The category rows of the benefit (BENEFIT) and free-travel (FOC) grids.
struct CategoryRow {
  int id = 0;
  QString name;
  QString shortName;
};

// A booking standing on an instance, as the booking information window lists it.
struct BookingInfo {
  QDateTime made;  // TICKET.DAT
  int seat = 0;
  int code = 0;
  int kind = 0;
  QString name;  // PREV_TICKET_FIO
};

// The state of one sale window and the steps that read or write the database.
class SaleFlow {
 public:
  SaleFlow(db::Database& db, SaleWindowSettings settings, int desk, int cashier);

  db::Database& db() { return db_; }
  const SaleWindowSettings& settings() const { return settings_; }
  // The station connection moved (a link to another station made or ended): the settings
  // are that database's now. While linked the desk's current instance is not recorded (the
  // desk numbers there are another station's).
  void Relink(const SaleWindowSettings& settings, bool linked);
  bool linked() const { return linked_; }
  int desk() const { return desk_; }
  int cashier() const { return cashier_; }

  // Destination search: stations whose name starts with the typed text, any case.
  std::vector<CategoryRow> StationsByPrefix(const QString& typed);
  QString StationName(int station);
  // Benefit (foc false) or free-travel (foc true) categories: by name prefix, or anywhere in
  // the name with fragment.
  std::vector<CategoryRow> Categories(bool foc, const QString& typed, bool fragment);

  // Window state.
  int departure = 0;
  int destination = 0;
  QString destinationText;
  bool groupMode = false;
  QDate date;
  std::vector<TripRow> tripList;
  std::optional<TripRow> trip;
  int cruiseWork = 0;
  bool passengerRequired = false;
  bool transit = false;
  int capacity = 0;  // CRUISE_WORK.SEAT
  QString routeName;
  int benefit = 0;
  trips::SeatState seats;

  // Back to the state of an opened window (destination from the settings), and the desk's
  // current instance cleared.
  void Reset(const QDate& today);

  // Reads the trip list; empty text on success, else the refusal (nothing read).
  QString ListTrips(const QDate& today, const QTime& earliest);

  // Chooses a trip of the list: the instance is found (bookings running out released and,
  // with DEL_ZERO, the desk's unregistered tickets removed by cleanUp) or made, the desk's
  // current instance recorded and the seat state built. Returns the proposed seat (0 when
  // none, negative on a transit instance); refusal receives a message when the instance
  // cannot be made (nothing else changes then). Database errors propagate.
  struct Choice {
    bool ok = false;
    QString refusal;
    int seat = 0;
  };
  Choice ChooseTrip(int row, const QDate& today, const std::function<void(int)>& cleanUp,
                    bool groupPending = false);

  // Starts a buy-out on a trip of the list (F5): the trip becomes the window's, its instance
  // on the date is looked up, never made (0 when there is none: no booking will be found),
  // and the seat state built. Unlike ChooseTrip nothing is released, cleaned up or recorded
  // for the desk. False for a row out of the list.
  bool StartBuyOut(int row);
  // The booking of the code on the chosen instance (Enter in the booking code field).
  struct Booking {
    QString refusal;  // " Не указан код брони " / " Отсутствует информация о брони "
    int ticket = 0;
    int seat = 0;
  };
  Booking FindBooking(const QString& codeText);
  // The bookings standing on the instance of a trip of the list on the chosen date (none when
  // the instance does not exist), by seat.
  std::vector<BookingInfo> BookingsOf(int row);

  // Rebuilds the seat state of the chosen instance (within the step: the tickets are read
  // again, what stays put for the trip choice is kept from ChooseTrip).
  void RebuildSeats();
  // Proposes the next seat (SuggestSeat), rebuilding the seat state.
  int SuggestSeat(const QDate& today);
  // The texts of the seat map: SeatLabel of seats 1..capacity, or the free-seat view (blank
  // cells, then the free list from its second seat on). Empty when refused (see refusal).
  QStringList SeatMap(bool freeView, QString* refusal);

  // CHECKOUT.CRUISE_WORK of the desk; committed at once. Nothing is written when the row
  // already holds cw as this window last wrote it (a reset of a window that was reset
  // already, the same trip chosen again): each write is a transaction of its own.
  void SetDeskCruiseWork(int cw);

  // The statement number as shown: the instance padded with "0" to SETTING.KOL_CHAR.
  QString Roll() const;

  // The request the confirmation is given.
  struct Fields {
    QString seatText;
    QString amountText;  // the amount due as shown
    QString baggageText;
    int category = 0;
    QString information;
    PassengerData passenger;
    int terminalReceipt = 0;
    int remoteStation = 0;
    QString bookingCode;  // the booking code field: a buy-out when not blank
    int placeholder = 0;  // the group's placeholder of this seat, 0: none
  };
  SaleRequest BuildRequest(const Fields& f, const QDate& today);
  // FareInput of the current trip for the fields.
  FareInput BuildFareInput(const QString& baggageText, int category, const QDate& today) const;

  // The amounts due for the chosen trip; nullopt without a trip or when the fare refuses (its
  // message was shown). Database errors propagate.
  std::optional<FareRecord> AmountDue(const QString& baggageText, int category, const QDate& today);
  // The trip list's price of a row on the chosen date.
  double ListPrice(const TripRow& row, const QDate& today) const;
  // The seat field's check when it is left (SeatRefusal with the chosen instance's capacity,
  // seat state and free additional places); a transit instance proposes its places itself,
  // so nothing is checked there. Empty when the seat passes.
  QString SeatCheck(const QString& seatText, bool bookingCode) const;
  // The baggage field's check against SETTING.KOL_BAGGAGE; empty when it passes.
  QString BaggageCheck(const QString& piecesText) const;

 private:
  db::Database& db_;
  SaleWindowSettings settings_;
  bool linked_ = false;
  int desk_;
  // What this window last committed into CHECKOUT.CRUISE_WORK; -1 while unknown (nothing
  // written yet, or the station connection moved since).
  int deskWritten_ = -1;
  int cashier_;
};

}  // namespace sale
