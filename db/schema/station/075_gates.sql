-- The one gate every path that takes a seat goes through (a sale, a hold, a booking), and
-- the refusals of a return that must not be recorded.

CREATE EXCEPTION SEAT_TAKEN ' Данное место продано ';
CREATE EXCEPTION DOP_SEAT_FULL 'Все билеты проданы ';
CREATE EXCEPTION INSTANCE_CLOSED ' Ведомость уже закрыта ';
CREATE EXCEPTION SEAT_OUTSIDE_BUS ' Превышение допустимого к-ва мест ';
CREATE EXCEPTION TICKET_MISSING ' Билет не найден ';
CREATE EXCEPTION TICKET_RETURNED ' Билет уже возвращен ';
CREATE EXCEPTION TICKET_UNREGISTERED ' Билет не зарегистрирован в кассовом аппарате ';
CREATE EXCEPTION TICKET_NOT_SOLD ' Бронь или блокировка места не продана ';

SET TERM ^ ;

-- Additional places (seat -99) of an instance and how many of them live tickets hold. The
-- instance's DOP_SEAT when it is set (0 included: none), else the bus model's SEAT_ST (the
-- instance's model, else the trip's): the trip list shows these places and the sale
-- counts against the same number.
CREATE OR ALTER PROCEDURE RET_DOP_SEAT (ICRUISE_WORK INTEGER)
RETURNS (RDOP_SEAT INTEGER,
  RDOP_SOLD INTEGER)
AS
BEGIN
  SELECT COALESCE(W.DOP_SEAT, M.SEAT_ST, 0) FROM CRUISE_WORK W
  LEFT JOIN CRUISE C ON C.CRUISE = W.CRUISE
  LEFT JOIN MARK_BUS M ON M.MARK_BUS = COALESCE(W.MARK_BUS, C.MARK_BUS)
  WHERE W.CRUISE_WORK = :ICRUISE_WORK
  INTO :RDOP_SEAT;
  RDOP_SEAT = COALESCE(RDOP_SEAT, 0);
  SELECT COUNT(*) FROM TICKET
  WHERE CRUISE_WORK = :ICRUISE_WORK AND SEAT = -99 AND (RET_TICKET = 0 OR RET_TICKET IS NULL)
  INTO :RDOP_SOLD;
  SUSPEND;
END^

-- Takes seat ISEAT of an instance for the stretch IFROM_ST -> ITO_ST inside the caller's
-- transaction. The instance row is locked first, so two desks taking seats of one instance
-- pass here one after the other and the second sees the first one's ticket. Refused:
-- a closed instance (INSTANCE_CLOSED); a seat above the instance's bus (SEAT_OUTSIDE_BUS);
-- a seat above 0 while a live ticket of the instance (sale, booking, hold or group
-- placeholder; cancelled bookings carry seat -500 - n and never match) rides on it over a part
-- of the new stretch (SEAT_TAKEN); an additional place (seat -99) beyond RET_DOP_SEAT
-- (DOP_SEAT_FULL). IEXCEPT_TICKET is left out of the test (a placeholder being
-- filled). The stretches are stop orders as TICKET_SEAT_CW reads them: the first stop of the
-- departure, the last stop of the destination, the first or last stop of the trip when the
-- station is not a stop; on a trip that has stops, an empty stretch counts as the whole trip.
-- Seat 0 (or below, but -99) only locks the instance and tests that it is open.
CREATE OR ALTER PROCEDURE TAKE_SEAT (ICRUISE_WORK INTEGER, ISEAT INTEGER, IFROM_ST INTEGER,
  ITO_ST INTEGER, IEXCEPT_TICKET INTEGER)
RETURNS (RDAT DATE, RNOMER VARCHAR(15))
AS
DECLARE VARIABLE VCRUISE INTEGER;
DECLARE VARIABLE VDOP INTEGER;
DECLARE VARIABLE VCLOSED CHAR(1);
DECLARE VARIABLE VCAPACITY INTEGER;
DECLARE VARIABLE VFIRST INTEGER;
DECLARE VARIABLE VLAST INTEGER;
DECLARE VARIABLE VFROM INTEGER;
DECLARE VARIABLE VTO INTEGER;
DECLARE VARIABLE VTFROM INTEGER;
DECLARE VARIABLE VTTO INTEGER;
DECLARE VARIABLE VCOUNT INTEGER;
BEGIN
  SELECT DAT, CRUISE, DOP_SEAT, CLOSED, SEAT FROM CRUISE_WORK WHERE CRUISE_WORK = :ICRUISE_WORK
  WITH LOCK
  INTO :RDAT, :VCRUISE, :VDOP, :VCLOSED, :VCAPACITY;
  SELECT NOMER FROM CRUISE WHERE CRUISE = :VCRUISE INTO :RNOMER;
  IF (COALESCE(TRIM(VCLOSED), 'F') = 'T') THEN EXCEPTION INSTANCE_CLOSED;

  IF (ISEAT > 0) THEN
  BEGIN
    IF (COALESCE(VCAPACITY, 0) > 0 AND ISEAT > VCAPACITY) THEN EXCEPTION SEAT_OUTSIDE_BUS;
    SELECT MIN(ORD), MAX(ORD) FROM STAY WHERE CRUISE = :VCRUISE INTO :VFIRST, :VLAST;
    VFROM = COALESCE((SELECT FIRST 1 ORD FROM STAY WHERE CRUISE = :VCRUISE AND STATION = :IFROM_ST
                      ORDER BY ORD), VFIRST, 0);
    VTO = COALESCE((SELECT FIRST 1 ORD FROM STAY WHERE CRUISE = :VCRUISE AND STATION = :ITO_ST
                    ORDER BY ORD DESC), VLAST, 0);
    IF (VFIRST IS NOT NULL AND VFROM >= VTO) THEN
    BEGIN
      VFROM = VFIRST;
      VTO = VLAST;
    END
    FOR SELECT
          COALESCE((SELECT FIRST 1 ORD FROM STAY WHERE CRUISE = :VCRUISE AND STATION = T.FROM_ST
                    ORDER BY ORD), :VFIRST, 0),
          COALESCE((SELECT FIRST 1 ORD FROM STAY WHERE CRUISE = :VCRUISE AND STATION = T.TO_ST
                    ORDER BY ORD DESC), :VLAST, 0)
        FROM TICKET T
        WHERE T.CRUISE_WORK = :ICRUISE_WORK AND T.SEAT = :ISEAT
          AND (T.RET_TICKET = 0 OR T.RET_TICKET IS NULL)
          AND T.TICKET IS DISTINCT FROM :IEXCEPT_TICKET
        INTO :VTFROM, :VTTO
    DO BEGIN
      IF (VFIRST IS NOT NULL AND VTFROM >= VTTO) THEN
      BEGIN
        VTFROM = VFIRST;
        VTTO = VLAST;
      END
      IF (VTFROM < VTO AND VFROM < VTTO) THEN EXCEPTION SEAT_TAKEN;
    END
  END
  ELSE IF (ISEAT = -99) THEN
  BEGIN
    -- Counted as the trip list counts them; the instance row is locked above.
    SELECT RDOP_SEAT, RDOP_SOLD FROM RET_DOP_SEAT(:ICRUISE_WORK) INTO :VDOP, :VCOUNT;
    IF (IEXCEPT_TICKET IS NOT NULL AND EXISTS (SELECT 1 FROM TICKET WHERE TICKET = :IEXCEPT_TICKET
                                              AND SEAT = -99)) THEN
      VCOUNT = VCOUNT - 1;
    IF (VCOUNT >= COALESCE(VDOP, 0)) THEN EXCEPTION DOP_SEAT_FULL;
  END
END^

SET TERM ; ^
