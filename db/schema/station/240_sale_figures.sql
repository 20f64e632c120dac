-- Figures a sale writes with its receipt number, summed on the server in one statement
-- rather than read row by row: a register period grows with every sale of the shift.
-- A database made before this procedure keeps working (the desk then sums the rows itself,
-- money/zperiod.cpp). To add it to such a database run this script on it (isql), then
-- GRANT EXECUTE ON PROCEDURE Z_PERIOD_CASH TO ROLE ST_DESK.

SET TERM ^ ;

-- The cash the register should hold for a register period (IZ_OTCH; 0: the open period of
-- the cashier at the desk): the period's cash takings as INF_Z_OTCH lists them (its rows
-- without a card terminal, cash moved in and out left aside), plus the cash moved in and out
-- with a receipt number (IN_MONEY of the cashier at the desk), plus the period's opening
-- rest. RZ_OTCH is the period summed (0 when the desk has none open).
CREATE OR ALTER PROCEDURE Z_PERIOD_CASH (ICASHIER INTEGER, ICHECKOUT INTEGER, IZ_OTCH INTEGER)
RETURNS (RZ_OTCH INTEGER,
  RCASH DECIMAL(18,2))
AS
DECLARE VARIABLE ALLROWS SMALLINT;
DECLARE VARIABLE VREST DECIMAL(18,2);
DECLARE VARIABLE V DECIMAL(18,2);
BEGIN
  RZ_OTCH = COALESCE(IZ_OTCH, 0);
  IF (RZ_OTCH = 0) THEN
    SELECT FIRST 1 Z_OTCH FROM Z_OTCH
    WHERE CASHIER = :ICASHIER AND CHECKOUT = :ICHECKOUT AND LAST_Z_OTCH IS NULL
    ORDER BY Z_OTCH DESC
    INTO :RZ_OTCH;
  RZ_OTCH = COALESCE(RZ_OTCH, 0);
  ALLROWS = 1;
  IF (EXISTS (SELECT 1 FROM SETTING WHERE CHECK_INF = 'T')) THEN ALLROWS = 0;

  VREST = NULL;
  SELECT REST_SUMMA FROM Z_OTCH WHERE Z_OTCH = :RZ_OTCH INTO :VREST;
  RCASH = COALESCE(VREST, 0);

  SELECT SUM(ITOGO) FROM TICKET
  WHERE Z_OTCH = :RZ_OTCH AND COALESCE(TERMINAL, 0) = 0
    AND ((CHECK_INF > 0) OR (:ALLROWS = 1 AND (PREV_TICKET_KOD IS NULL OR PREV_TICKET_KOD = 0)
         AND (BLK IS NULL OR BLK = 'F') AND (BAGGAGE IS NULL OR BAGGAGE <> -1)))
  INTO :V;
  RCASH = RCASH + COALESCE(V, 0);
  -- An extra's receipt took its VAT (NDS_BAG) with its price (SUMMA).
  SELECT SUM(SUMMA + COALESCE(NDS_BAG, 0)) FROM TICKET_DOP
  WHERE Z_OTCH = :RZ_OTCH AND COALESCE(TERMINAL, 0) = 0 AND ((CHECK_INF > 0) OR :ALLROWS = 1)
  INTO :V;
  RCASH = RCASH + COALESCE(V, 0);
  SELECT SUM(SUMMA) FROM DUES
  WHERE Z_OTCH = :RZ_OTCH AND COALESCE(TERMINAL, 0) = 0 AND ((CHECK_INF > 0) OR :ALLROWS = 1)
  INTO :V;
  RCASH = RCASH + COALESCE(V, 0);
  SELECT SUM(SUMMA) FROM RECT
  WHERE Z_OTCH = :RZ_OTCH AND ((CHECK_INF > 0) OR :ALLROWS = 1)
    AND (CASE WHEN TERMINAL > 0 THEN TERMINAL WHEN PAY_BANK > 0 THEN PAY_BANK ELSE 0 END) = 0
  INTO :V;
  RCASH = RCASH + COALESCE(V, 0);
  SELECT SUM(COALESCE(ITOGO, 0)) FROM RET_TICKET
  WHERE Z_OTCH = :RZ_OTCH AND COALESCE(TERMINAL, 0) = 0 AND ((CHECK_INF > 0) OR :ALLROWS = 1)
  INTO :V;
  RCASH = RCASH - COALESCE(V, 0);
  SELECT SUM(ITOGO) FROM COR_TICKET
  WHERE Z_OTCH = :RZ_OTCH AND COALESCE(PAY_BANK, 0) = 0 AND ((CHECK_INF > 0) OR :ALLROWS = 1)
  INTO :V;
  RCASH = RCASH + COALESCE(V, 0);
  SELECT SUM(SUMMA) FROM STORN
  WHERE Z_OTCH = :RZ_OTCH AND COALESCE(TERMINAL, 0) = 0 AND ((CHECK_INF > 0) OR :ALLROWS = 1)
  INTO :V;
  RCASH = RCASH + COALESCE(V, 0);

  SELECT SUM(SUMMA) FROM IN_MONEY
  WHERE CASHIER = :ICASHIER AND CHECKOUT = :ICHECKOUT AND Z_OTCH = :RZ_OTCH AND CHECK_INF > 0
  INTO :V;
  RCASH = RCASH + COALESCE(V, 0);
  SUSPEND;
END^

SET TERM ; ^
