-- Ticket issue: the one place where a seat becomes sold, and the mark of tickets whose
-- receipt outcome the desk could not learn.

-- 'T': the receipt of this ticket went to the register but its number could not be read
-- back; the ticket is kept (the passenger may hold a printed receipt) until the cashier
-- reconciles it with the register's journal. Clean-ups of unregistered tickets spare it.
ALTER TABLE TICKET ADD RECONCILE CHAR(1);

CREATE EXCEPTION SEAT_TAKEN ' Данное место продано ';
CREATE EXCEPTION DOP_SEAT_FULL 'Все билеты проданы ';

SET TERM ^ ;

-- A new ticket with CHECK_INF 0 (a sale waiting for its receipt, or a group placeholder).
--
-- Every desk sells through here, so the test and the insert must be one step: the instance
-- row is locked first (a second desk selling on the same instance waits here, and in a
-- snapshot transaction gets an update conflict once the first commits; it then tries again
-- and sees the first desk's ticket). A seat above 0 is refused with SEAT_TAKEN while a live
-- ticket of the instance (booking, hold or placeholder included; cancelled bookings carry
-- seat -500 - n and never match) rides on it over a part of the new ticket's stretch. The
-- stretches are stop orders as TICKET_SEAT_CW reads them: the first stop of the departure,
-- the last stop of the destination, the first or last stop of the trip when the station is
-- not a stop; on a trip that has stops, an empty stretch counts as the whole trip.
-- Additional places (seat -99) are counted against RET_DOP_SEAT instead: the instance's
-- DOP_SEAT, else its bus model's SEAT_ST, as the trip list counts them.
CREATE OR ALTER PROCEDURE INS_TICKET (ICRUISE_WORK INTEGER, ISEAT INTEGER, IPRICE DECIMAL(18,2),
  IST_TAKE DECIMAL(18,2), IKOMISSION DECIMAL(18,2), IBAGGAGE SMALLINT, IPRICE_BAG DECIMAL(18,2),
  IDISCOUNT SMALLINT, IDOC_DISCOUNT VARCHAR(80), ISUM_DISCOUNT DECIMAL(18,2), IITOGO DECIMAL(18,2),
  ITO_ST INTEGER, ICASHIER INTEGER, ICHECKOUT INTEGER, ITIME_DEP TIME, ITIME_ARR TIME,
  ICHECK_INF INTEGER, IFROM_ST INTEGER)
RETURNS (RTICKET INTEGER)
AS
DECLARE VARIABLE VDAT DATE;
DECLARE VARIABLE VNOMER VARCHAR(15);
DECLARE VARIABLE VCRUISE INTEGER;
DECLARE VARIABLE VDOP INTEGER;
DECLARE VARIABLE VFIRST INTEGER;
DECLARE VARIABLE VLAST INTEGER;
DECLARE VARIABLE VFROM INTEGER;
DECLARE VARIABLE VTO INTEGER;
DECLARE VARIABLE VTFROM INTEGER;
DECLARE VARIABLE VTTO INTEGER;
DECLARE VARIABLE VCOUNT INTEGER;
BEGIN
  SELECT DAT, CRUISE, DOP_SEAT FROM CRUISE_WORK WHERE CRUISE_WORK = :ICRUISE_WORK
  WITH LOCK
  INTO :VDAT, :VCRUISE, :VDOP;
  SELECT NOMER FROM CRUISE WHERE CRUISE = :VCRUISE INTO :VNOMER;

  IF (ISEAT > 0) THEN
  BEGIN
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
    -- Counted as the trip list counts them (RET_DOP_SEAT), the instance row locked above.
    SELECT RDOP_SEAT, RDOP_SOLD FROM RET_DOP_SEAT(:ICRUISE_WORK) INTO :VDOP, :VCOUNT;
    IF (VCOUNT >= COALESCE(VDOP, 0)) THEN EXCEPTION DOP_SEAT_FULL;
  END

  RTICKET = GEN_ID(GEN_TICKET, 1);
  INSERT INTO TICKET (TICKET, CRUISE_WORK, SEAT, PRICE, ST_TAKE, KOMISSION, BAGGAGE, PRICE_BAG,
    DISCOUNT, DOC_DISCOUNT, SUM_DISCOUNT, ITOGO, TO_ST, CASHIER, CHECKOUT, TIME_DEPT, TIME_ARR,
    CHECK_INF, FROM_ST, DAT_CW, NOMER_CRUISE)
  VALUES (:RTICKET, :ICRUISE_WORK, :ISEAT, :IPRICE, :IST_TAKE, :IKOMISSION, :IBAGGAGE, :IPRICE_BAG,
    :IDISCOUNT, :IDOC_DISCOUNT, :ISUM_DISCOUNT, :IITOGO, :ITO_ST, :ICASHIER, :ICHECKOUT, :ITIME_DEP,
    :ITIME_ARR, COALESCE(:ICHECK_INF, 0), :IFROM_ST, :VDAT, :VNOMER);
END^

SET TERM ; ^
