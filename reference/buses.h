#pragma once
// The bus and bus-model directories' rules: buses (plate number, model, seats, carrier) with
// the routes each serves, bus models with their seat counts, and the changes the directories
// make. Each change that touches more than one row runs in one transaction: a plate renamed
// in the bus and its route rows, a bus deleted with its own route rows (only its own: another
// bus with the same plate keeps its routes), a model merged into another throughout the
// station database. The copies to another station's database take that database's
// connection. Every value is a bound parameter; database errors propagate as db::Error
// unless a function says otherwise.

#include <QString>
#include <optional>
#include <vector>

#include "db/database.h"

namespace reference {

struct BusRow {
  int key = 0;
  QString nomer;      // plate, upper case
  int model = 0;      // MARK_BUS
  QString nmarkBus;   // the model name kept with the bus
  QString modelName;  // the model's current name
  int seat = 0, seatSt = 0;
  int carrier = 0, carrierRep = 0;
  QString carrierName;
};

struct BusFilter {
  int model = 0;
  QString plate;  // whole plate, trimmed and upper-cased
  int carrier = 0;
};

struct BusRoute {
  int key = 0;  // ROUTE_BUS
  int route = 0;
  int nomerMnst = 0;
  QString name;  // the route's name
};

struct ModelRow {
  int key = 0;
  QString name;
  int seat = 0, seatSt = 0;
};

// The plate as it is stored: trimmed, upper case.
QString normalPlate(const QString& plate);

class Buses {
 public:
  explicit Buses(db::Database& db) : db_(db) {}

  std::vector<BusRow> list(const BusFilter& f = {});
  // Plates beginning with the text, or (fragment) containing it.
  std::vector<BusRow> byPlate(const QString& text, bool fragment);
  std::optional<BusRow> bus(int key);
  bool plateExists(const QString& plate);
  // A new bus of the model with the plate (normalised); its key.
  int add(int model, const QString& modelName, const QString& plate);
  // The bus's model (and the name kept with it).
  void setModel(int bus, int model, const QString& modelName);
  // The plate of the bus and of its route rows, stored as typed (one transaction).
  void setPlate(int bus, const QString& plate);
  // The bus and its own route rows (one transaction). False when there was no such bus.
  bool remove(int bus);
  void setSeats(int bus, int seat, int seatSt);
  // The carrier and its report code; 0 clears both.
  void setCarrier(int bus, int carrier);
  // CARRIER_REP from the carrier's KOD_REP when the bus has a carrier with a code above 0.
  bool takeCarrierCode(int bus);
  // NMARK_BUS of each bus set to its model's current name (one transaction).
  void renewModelNames(const std::vector<int>& buses);

  std::vector<BusRoute> routes(int bus);
  // A route row for the bus; false (nothing written) when the bus already has that route.
  bool addRoute(int bus, int route);
  bool removeRoute(int routeBus);
  // The row's route changed; false when the bus already has that route.
  bool changeRoute(int routeBus, int route);

 private:
  std::vector<BusRow> read(const QString& where, const db::Params& p, const QString& order);
  db::Database& db_;
};

class BusModels {
 public:
  explicit BusModels(db::Database& db) : db_(db) {}

  // Names beginning with the text, or (fragment) containing it; blank text: every model.
  std::vector<ModelRow> list(const QString& text, bool fragment);
  std::optional<ModelRow> model(int key);
  int add(const QString& name);
  void setSeats(int model, int seat);
  void rename(int model, const QString& name);
  // Buses, trips and trip instances of model `from` move to model `into`, and `from` is
  // deleted when asked, all in one transaction: on any error nothing has changed.
  void merge(int into, int from, bool deleteFrom);

 private:
  db::Database& db_;
};

// Another station's database, reached on a connection of its own.
// The bus with this plate takes the model of that name there (created when missing): "Удачно",
// "Отсутствует " when no bus has the plate, "Ошибка" on any database error. Never throws.
QString changeModelAt(db::Database& other, const QString& plate, const QString& modelName);
// The models missing there (by name) are added: the word of the last model, "Добавлено " or
// "Присутствует", or "Ошибка" at the first error (the run ends there). Never throws.
QString copyModelsTo(db::Database& other, const std::vector<ModelRow>& models);

}  // namespace reference
