/*
 * Turns a seat state into the debug view's pages of text lines, and reads the ticket segments of
 * one instance. SeatStatePages makes one page per set of the state: most sets become a single list
 * with no caption through page(), the sold seats are paired with their booking kind, and the other
 * stations' seats are split into three captioned lists. SoldSeatSegments is the only function that
 * reads the database.
 */
#include "sale/seat_debug.h"

namespace sale {

namespace {

// One line per seat number, in the order the set holds them.
QStringList numbers(const std::vector<int>& seats) {
  QStringList out;
  for (int s : seats) out << QString::number(s);
  return out;
}

// A page with one list whose caption is empty, as the view expects for pages of a single list.
SeatStatePage page(const QString& caption, const std::vector<int>& seats) {
  return {caption, {{QString(), numbers(seats)}}};
}

}  // namespace

std::vector<SeatStatePage> SeatStatePages(const trips::SeatState& s) {
  QStringList sold;
  // When SelVid is shorter than SelMas, the missing kinds show as 0. For example, SelMas {3,7}
  // with SelVid {1} gives "3 - 1" and "7 - 0".
  for (size_t i = 0; i < s.SelMas.size(); ++i)
    sold << QString::number(s.SelMas[i]) + " - " +
                QString::number(i < s.SelVid.size() ? s.SelVid[i] : 0);
  QStringList bron;
  for (const trips::OtherBooking& b : s.BronOther)
    bron << QString::number(b.seat) + " - " + QString::number(b.ord) + " - " +
                QString::number(b.station);
  return {
      {QStringLiteral("Продано - Код брони (SelMas)"), {{QString(), sold}}},
      page(QStringLiteral("Свободно"), s.FreeMas),
      page(QStringLiteral("Первоначально"), s.FreeMasFirst),
      page(QStringLiteral("Места , выделенные для продажи"), s.CruiseSeat),
      {QStringLiteral("Другие автостанции (OtherMas)"),
       {{QStringLiteral("Все места"), numbers(s.OtherAll)},
        {QStringLiteral("До станции назначения"), numbers(s.OtherBefore)},
        {QStringLiteral("После станции назначения"), numbers(s.OtherAfter)}}},
      {QStringLiteral("Бронь других автостанций"), {{QString(), bron}}},
      page(QStringLiteral("Начало - Отправление"), s.InDep),
      page(QStringLiteral("Начало - Назначение"), s.InAr),
      page(QStringLiteral("Отправление - Назначение"), s.DepAr),
      page(QStringLiteral("Отправление - Конечная"), s.DepOut),
      page(QStringLiteral("Назначение - Конечная"), s.ArOut),
      page(QStringLiteral("Между отправление-назначение"), s.AnyBetween),
      page(QStringLiteral("До и После"), s.BefoAfte),
  };
}

QString SeatStateCaption(const trips::SeatState& s) {
  return QStringLiteral("Информация от ") + QString::number(s.depOrd) + QStringLiteral(" до ") +
         QString::number(s.destOrd);
}

std::vector<SoldSeatSegment> SoldSeatSegments(db::Database& db, int cruiseWork,
                                              std::optional<int> seat) {
  // With seat 5 only rows with RSEAT 5 come back; without a seat every seat does. Both are ordered
  // by seat, then by departure stop order.
  const db::Rows rows =
      seat ? db.query("SELECT * FROM TICKET_SEAT_CW(?) WHERE (RSEAT = ?) ORDER BY RSEAT,RORD_FROM",
                      {cruiseWork, *seat})
           : db.query("SELECT * FROM TICKET_SEAT_CW(?) ORDER BY RSEAT,RORD_FROM", {cruiseWork});
  std::vector<SoldSeatSegment> out;
  // Station names are trimmed of surrounding blanks before they reach the grid.
  for (const db::Row& r : rows)
    out.push_back({r.toInt("RSEAT"), r.toString("RNFROM").trimmed(), r.toString("RNTO").trimmed(),
                   r.toInt("RORD_FROM"), r.toInt("RORD_TO")});
  return out;
}

}  // namespace sale
