#pragma once
// A small trip network in a fresh embedded station database: stations, a bus model, trips
// with stops, times and distances, instances and tickets, written with plain inserts.

#include <QDate>
#include <QString>
#include <QTime>
#include <memory>
#include <optional>
#include <vector>

#include "db/database.h"

namespace tripsfix {

struct Stop {
  int station = 0;
  QTime out;      // departure (arrival is 5 minutes earlier, none at the first stop)
  double km = 0;  // distance from the previous stop
  std::optional<int> inBron{}, outBron{};  // seats reserved at this stop
};

struct TripPlan {
  QString nomer = "101";
  int markBus = 0;
  std::vector<Stop> stops;
  std::optional<int> vidPeriod = 0;
  QString period;
  std::optional<QDate> indat, outdat;
  QDate curDat{2015, 5, 1};
  QString vid = "ПРГ";
  QString transit = "F";
  std::optional<QString> reverse;
  std::optional<int> inSeat, outSeat;
  std::optional<int> inBron, outBron, kodBron;
  int calcTarif = 0;
};

struct TicketSpec {
  int seat = 0;
  int from = 0;
  int to = 0;
  int prevTicket = 0;
  int prevTicketKod = 0;
  int checkInf = 1;
  std::optional<QString> blk{};
  std::optional<int> dopSeat{};
  int discount = 0;
  double price = 0;
};

class Network {
 public:
  // A fresh database with the settings row of station "here" (DISTANCE_SEAT 300, no fiscal
  // register, 10 % station fee, 5 % commission).
  Network();
  // The same on a database that already holds the schema (one on the test server), opened
  // with the given credentials.
  Network(const QString& location, const db::Credentials& credentials);
  ~Network();

  db::Database& db() { return *db_; }
  const QString& path() const { return path_; }

  int station(const QString& name);
  int markBus(const QString& name, int seats, int standing = 0);
  int trip(const TripPlan& t);
  // The instance row written directly (no reservations, no counts).
  int instance(int trip, const QDate& date, int seats);
  int ticket(int cruiseWork, const TicketSpec& t);
  void distance(int a, int b, double km);
  void fare(int trip, int from, int to, double tarif, const QDate& from_date = QDate(2015, 1, 1));
  void setting(const QString& column, const QVariant& value);

  int here = 0;

 private:
  std::unique_ptr<db::Database> db_;
  QString path_;
};

// A second connection on the same file (another desk).
std::unique_ptr<db::Database> openAgain(const QString& path);

}  // namespace tripsfix
