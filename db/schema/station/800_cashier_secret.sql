-- Cashiers' passwords and the count of wrong ones, where no desk can read them.
--
-- Firebird 3 has no column-level SELECT, and a desk's UPDATE ... WHERE on CASHIER needs
-- SELECT on the table, so the stored password cannot stay a column that desks may read.
-- CASHIER.PSW remains the column that every program writes (a clear-text value from the
-- directory, a hash from the login, NULL to ask for a new one), but a trigger moves what is
-- written into CASHIER_SECRET and leaves only a mark in CASHIER.PSW: '*' while a password is
-- set, NULL while there is none. A desk learns the stored value only through
-- LOGIN_PASSWORD, one personnel number at a time, to verify what the cashier typed.

CREATE TABLE CASHIER_SECRET (
  CASHIER INTEGER NOT NULL PRIMARY KEY,
  PSW VARCHAR(128),
  -- Wrong passwords in a row and when the last one was typed (the login's lock-out).
  FAILS SMALLINT DEFAULT 0 NOT NULL,
  FAIL_AT TIMESTAMP
);

SET TERM ^ ;

-- Runs after CASHIER_BI has given the row its key.
CREATE TRIGGER CASHIER_PSW_BI FOR CASHIER ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (NEW.PSW IS NULL OR NEW.PSW = '*') THEN
  BEGIN
    NEW.PSW = NULL;
    EXIT;
  END
  UPDATE OR INSERT INTO CASHIER_SECRET (CASHIER, PSW, FAILS, FAIL_AT)
    VALUES (NEW.CASHIER, NEW.PSW, 0, NULL) MATCHING (CASHIER);
  NEW.PSW = '*';
END^

CREATE TRIGGER CASHIER_PSW_BU FOR CASHIER ACTIVE BEFORE UPDATE POSITION 10 AS
BEGIN
  IF (NEW.CASHIER IS DISTINCT FROM OLD.CASHIER) THEN
    UPDATE CASHIER_SECRET SET CASHIER = NEW.CASHIER WHERE CASHIER = OLD.CASHIER;
  -- Untouched, or the mark written back as it was read.
  IF (NEW.PSW IS NOT DISTINCT FROM OLD.PSW OR NEW.PSW = '*') THEN
  BEGIN
    NEW.PSW = OLD.PSW;
    EXIT;
  END
  IF (NEW.PSW IS NULL OR TRIM(NEW.PSW) = '') THEN
  BEGIN
    UPDATE CASHIER_SECRET SET PSW = NULL WHERE CASHIER = NEW.CASHIER;
    NEW.PSW = NULL;
    EXIT;
  END
  UPDATE OR INSERT INTO CASHIER_SECRET (CASHIER, PSW) VALUES (NEW.CASHIER, NEW.PSW)
    MATCHING (CASHIER);
  NEW.PSW = '*';
END^

CREATE TRIGGER CASHIER_PSW_AD FOR CASHIER ACTIVE AFTER DELETE POSITION 10 AS
BEGIN
  DELETE FROM CASHIER_SECRET WHERE CASHIER = OLD.CASHIER;
END^

-- The stored password of one cashier, for the desk to verify what was typed (a hash, or a
-- clear-text value still to be upgraded). While the cashier is locked out (LOCK_FAILS wrong
-- passwords in a row, the last one less than LOCK_SECONDS ago) no value is returned and
-- LOCKED_S says how many seconds remain.
CREATE PROCEDURE LOGIN_PASSWORD (CASHIER_ID INTEGER)
RETURNS (PSW VARCHAR(128), LOCKED_S INTEGER)
AS
DECLARE VARIABLE FAILS SMALLINT;
DECLARE VARIABLE FAIL_AT TIMESTAMP;
BEGIN
  PSW = NULL;
  LOCKED_S = 0;
  SELECT PSW, FAILS, FAIL_AT FROM CASHIER_SECRET WHERE CASHIER = :CASHIER_ID
    INTO :PSW, :FAILS, :FAIL_AT;
  IF (FAILS >= 5 AND FAIL_AT IS NOT NULL) THEN
  BEGIN
    LOCKED_S = 60 - DATEDIFF(SECOND FROM FAIL_AT TO CURRENT_TIMESTAMP);
    IF (LOCKED_S > 0) THEN
      PSW = NULL;
    ELSE
      LOCKED_S = 0;
  END
  SUSPEND;
END^

-- A wrong password: counts it (a lock-out that has run out starts the count again) and
-- returns the count.
CREATE PROCEDURE LOGIN_FAILED (CASHIER_ID INTEGER)
RETURNS (FAILS SMALLINT)
AS
DECLARE VARIABLE FAIL_AT TIMESTAMP;
BEGIN
  FAILS = 0;
  SELECT FAILS, FAIL_AT FROM CASHIER_SECRET WHERE CASHIER = :CASHIER_ID INTO :FAILS, :FAIL_AT;
  IF (FAILS >= 5 AND DATEDIFF(SECOND FROM FAIL_AT TO CURRENT_TIMESTAMP) >= 60) THEN FAILS = 0;
  FAILS = COALESCE(FAILS, 0) + 1;
  UPDATE OR INSERT INTO CASHIER_SECRET (CASHIER, FAILS, FAIL_AT)
    VALUES (:CASHIER_ID, :FAILS, CURRENT_TIMESTAMP) MATCHING (CASHIER);
  SUSPEND;
END^

-- The right password: the count starts again.
CREATE PROCEDURE LOGIN_PASSED (CASHIER_ID INTEGER)
AS
BEGIN
  UPDATE CASHIER_SECRET SET FAILS = 0, FAIL_AT = NULL WHERE CASHIER = :CASHIER_ID AND FAILS <> 0;
END^

SET TERM ; ^
