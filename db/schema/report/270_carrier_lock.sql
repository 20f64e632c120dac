-- A carrier's lock says who took it and when, so that a lock left behind by a desk that
-- stopped can be told from one in use: a lock older than the lease (the station's
-- SETTING.CARRIER_LOCK_MIN) is free, and the desk that takes it over says so in its log.
-- LOCK_BY is a token of the one check that holds it; a desk releases only its own token.
ALTER TABLE CARRIER_ALL ADD LOCK_AT TIMESTAMP;
ALTER TABLE CARRIER_ALL ADD LOCK_BY VARCHAR(80);

-- A carrier's fee counts against its day from before its receipt is printed. STATE 'P': the
-- receipt is on its way (removed again when the register surely did not print it); 'U': the
-- register did not answer, the row stays for the reconciliation with the register's
-- journal; NULL: registered, CHECK_INF holds its number. Every row counts against the limit.
ALTER TABLE DAY_DUES ADD STATE CHAR(1);
ALTER TABLE DAY_DUES ADD CHECK_INF INTEGER;
ALTER TABLE DAY_DUES ADD CHECKOUT INTEGER;

-- The copy of the settings row carries the lease as the station's row does.
ALTER TABLE SETTING_REP ADD CARRIER_LOCK_MIN INTEGER;

-- What a desk may do here (the desks connect with the station database's role): read the
-- carriers' days, take and release a carrier's lock, write its fees; a fee's row is removed
-- only while its receipt is still on its way.
CREATE ROLE ST_DESK;
GRANT SELECT ON CARRIER_ALL TO ROLE ST_DESK;
GRANT UPDATE (LOCK, LOCK_AT, LOCK_BY) ON CARRIER_ALL TO ROLE ST_DESK;
GRANT SELECT ON DAY_LIMIT TO ROLE ST_DESK;
GRANT SELECT, INSERT, UPDATE, DELETE ON DAY_DUES TO ROLE ST_DESK;
GRANT USAGE ON GENERATOR GEN_DAY_DUES TO ROLE ST_DESK;
GRANT SELECT ON STATION TO ROLE ST_DESK;

CREATE EXCEPTION E_DAY_DUES_KEPT 'Сбор перевозчика с чеком удалять нельзя';
SET TERM ^ ;
CREATE TRIGGER DAY_DUES_DELETE_GUARD FOR DAY_DUES ACTIVE BEFORE DELETE POSITION 100 AS
BEGIN
  IF (CURRENT_ROLE = 'ST_DESK' AND OLD.STATE IS DISTINCT FROM 'P') THEN
    EXCEPTION E_DAY_DUES_KEPT;
END^
SET TERM ; ^
