-- Baggage places bought for a ticket (TICKET_DOP of kind 1) and cash put into or taken out of
-- the register (IN_MONEY), both written before the register is asked and kept when its answer
-- is not known.
--
-- RECONCILE on TICKET_DOP, IN_MONEY and COR_TICKET: 'T' while the register's answer to the
-- row's receipt or cash move is not known (it may have printed or moved the cash), so the row
-- stays for the reconciliation with the register's journal and is never deleted; NULL
-- otherwise. A desk deletes only its own row that holds neither a receipt number nor the mark
-- (the register refused it).
--
-- A database made before this script has no such columns and no INS_BAGGAGE_EXTRA: run this
-- script on it (isql), then the grants of 900_roles.sql that name these objects.

ALTER TABLE TICKET_DOP ADD RECONCILE CHAR(1);
ALTER TABLE IN_MONEY ADD RECONCILE CHAR(1);
ALTER TABLE COR_TICKET ADD RECONCILE CHAR(1);

CREATE EXCEPTION BAGGAGE_SOLD_OUT ' По данному месту баг места проданы ';
CREATE EXCEPTION BAGGAGE_LIMIT ' Не может быть больше ';
CREATE EXCEPTION E_MONEY_HAS_RECEIPT 'Запись с номером чека удалять нельзя';

SET TERM ^ ;

-- Baggage places bought for a ticket: the extra, written with receipt number 0 until the
-- register confirms it. The ticket row is locked first, so two desks adding places to one
-- ticket pass one after the other and the second counts the first one's places. The limit
-- ILIMIT counts the ticket's own places and every extra bought for it that was not taken
-- back (BAGGAGE_SOLD_OUT when none is left, BAGGAGE_LIMIT when IKOL is more than is left);
-- a ticket taken back, a booking or a group placeholder gets no extra (TICKET_MISSING,
-- TICKET_RETURNED, TICKET_NOT_SOLD).
CREATE PROCEDURE INS_BAGGAGE_EXTRA (ITICKET INTEGER, IKOL INTEGER, ILIMIT INTEGER,
  ISUMMA DECIMAL(18,2), INDS_BAG DECIMAL(18,2), ICASHIER INTEGER, ICHECKOUT INTEGER,
  ISTATION INTEGER, ITERMINAL INTEGER, ICRUISE_WORK_BG INTEGER)
RETURNS (RTICKET_DOP INTEGER)
AS
DECLARE VARIABLE VFOUND INTEGER;
DECLARE VARIABLE VRET INTEGER;
DECLARE VARIABLE VPREV INTEGER;
DECLARE VARIABLE VBAG INTEGER;
DECLARE VARIABLE VEXTRA INTEGER;
BEGIN
  SELECT TICKET, RET_TICKET, PREV_TICKET_KOD, BAGGAGE FROM TICKET
  WHERE TICKET = :ITICKET
  WITH LOCK
  INTO :VFOUND, :VRET, :VPREV, :VBAG;
  IF (VFOUND IS NULL) THEN EXCEPTION TICKET_MISSING;
  IF (COALESCE(VRET, 0) <> 0) THEN EXCEPTION TICKET_RETURNED;
  IF (COALESCE(VPREV, 0) <> 0 OR COALESCE(VBAG, 0) < 0) THEN EXCEPTION TICKET_NOT_SOLD;
  SELECT COALESCE(SUM(D.KOL), 0) FROM TICKET_DOP D
  WHERE D.TICKET = :ITICKET AND D.KOD = 1
    AND NOT EXISTS (SELECT 1 FROM RET_TICKET R WHERE R.TICKET_DOP = D.TICKET_DOP)
  INTO :VEXTRA;
  IF (COALESCE(VBAG, 0) + VEXTRA >= ILIMIT) THEN EXCEPTION BAGGAGE_SOLD_OUT;
  IF (COALESCE(VBAG, 0) + VEXTRA + IKOL > ILIMIT) THEN EXCEPTION BAGGAGE_LIMIT;

  RTICKET_DOP = GEN_ID(GEN_TICKET_DOP, 1);
  INSERT INTO TICKET_DOP (TICKET_DOP, TICKET, KOL, SUMMA, KOD, CHECK_INF, CHECKOUT, CASHIER,
    NDS_BAG, STATION, TERMINAL, CRUISE_WORK_BG, DAT_CW, NOMER_CRUISE)
  SELECT :RTICKET_DOP, :ITICKET, :IKOL, :ISUMMA, 1, 0, :ICHECKOUT, :ICASHIER, :INDS_BAG,
    NULLIF(:ISTATION, 0), COALESCE(:ITERMINAL, 0), NULLIF(:ICRUISE_WORK_BG, 0), T.DAT_CW,
    T.NOMER_CRUISE
  FROM TICKET T WHERE T.TICKET = :ITICKET;
END^

-- A desk deletes only a money row whose register refused it: never one with a receipt number
-- or kept for reconciliation.
CREATE TRIGGER TICKET_DOP_DELETE_GUARD FOR TICKET_DOP ACTIVE BEFORE DELETE POSITION 100 AS
BEGIN
  IF (CURRENT_ROLE = 'ST_DESK' AND
      (COALESCE(OLD.CHECK_INF, 0) <> 0 OR OLD.RECONCILE IS NOT NULL)) THEN
    EXCEPTION E_MONEY_HAS_RECEIPT;
END^

CREATE TRIGGER IN_MONEY_DELETE_GUARD FOR IN_MONEY ACTIVE BEFORE DELETE POSITION 100 AS
BEGIN
  IF (CURRENT_ROLE = 'ST_DESK' AND
      (COALESCE(OLD.CHECK_INF, 0) <> 0 OR OLD.RECONCILE IS NOT NULL)) THEN
    EXCEPTION E_MONEY_HAS_RECEIPT;
END^

SET TERM ; ^
