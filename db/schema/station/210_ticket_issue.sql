-- Ticket issue: the one place where a seat becomes sold, and the mark of tickets whose
-- receipt outcome the desk could not learn.

-- 'T': the receipt of this ticket went to the register but its number could not be read
-- back; the ticket is kept (the passenger may hold a printed receipt) until the cashier
-- reconciles it with the register's journal. Clean-ups of unregistered tickets spare it.
ALTER TABLE TICKET ADD RECONCILE CHAR(1);

SET TERM ^ ;

-- A new ticket with CHECK_INF 0 (a sale waiting for its receipt, or a group placeholder).
-- Every desk sells through here, and the seat is taken through TAKE_SEAT, so the test and
-- the insert are one step under the instance's lock (a second desk selling on the same
-- instance waits there, then sees the first desk's ticket or, in a snapshot transaction, gets
-- an update conflict and tries again). Additional places are counted as the trip list counts
-- them (RET_DOP_SEAT).
CREATE OR ALTER PROCEDURE INS_TICKET (ICRUISE_WORK INTEGER, ISEAT INTEGER, IPRICE DECIMAL(18,2),
  IST_TAKE DECIMAL(18,2), IKOMISSION DECIMAL(18,2), IBAGGAGE SMALLINT, IPRICE_BAG DECIMAL(18,2),
  IDISCOUNT SMALLINT, IDOC_DISCOUNT VARCHAR(80), ISUM_DISCOUNT DECIMAL(18,2), IITOGO DECIMAL(18,2),
  ITO_ST INTEGER, ICASHIER INTEGER, ICHECKOUT INTEGER, ITIME_DEP TIME, ITIME_ARR TIME,
  ICHECK_INF INTEGER, IFROM_ST INTEGER)
RETURNS (RTICKET INTEGER)
AS
DECLARE VARIABLE VDAT DATE;
DECLARE VARIABLE VNOMER VARCHAR(15);
BEGIN
  EXECUTE PROCEDURE TAKE_SEAT (:ICRUISE_WORK, :ISEAT, :IFROM_ST, :ITO_ST, NULL)
  RETURNING_VALUES :VDAT, :VNOMER;

  RTICKET = GEN_ID(GEN_TICKET, 1);
  INSERT INTO TICKET (TICKET, CRUISE_WORK, SEAT, PRICE, ST_TAKE, KOMISSION, BAGGAGE, PRICE_BAG,
    DISCOUNT, DOC_DISCOUNT, SUM_DISCOUNT, ITOGO, TO_ST, CASHIER, CHECKOUT, TIME_DEPT, TIME_ARR,
    CHECK_INF, FROM_ST, DAT_CW, NOMER_CRUISE)
  VALUES (:RTICKET, :ICRUISE_WORK, :ISEAT, :IPRICE, :IST_TAKE, :IKOMISSION, :IBAGGAGE, :IPRICE_BAG,
    :IDISCOUNT, :IDOC_DISCOUNT, :ISUM_DISCOUNT, :IITOGO, :ITO_ST, :ICASHIER, :ICHECKOUT, :ITIME_DEP,
    :ITIME_ARR, COALESCE(:ICHECK_INF, 0), :IFROM_ST, :VDAT, :VNOMER);
END^

SET TERM ; ^
