-- Receipts of various fees (DUES).
--
-- How long a carrier's lock in the report database holds before another desk may take it
-- over (minutes; NULL or below 1: the workstation's default). A check holds the lock only
-- while it reads the carrier's day and writes the fee, so a lock older than this was left
-- by a desk that stopped.
ALTER TABLE SETTING ADD CARRIER_LOCK_MIN INTEGER;

CREATE EXCEPTION E_DUES_HAS_RECEIPT 'Сбор с номером чека удалять нельзя';

SET TERM ^ ;

-- A desk deletes a fee only while no receipt may have printed for it: no number in it and no
-- reconciliation mark (COR 'S'), whatever the desk's statement says.
CREATE TRIGGER DUES_DELETE_GUARD FOR DUES ACTIVE BEFORE DELETE POSITION 100 AS
BEGIN
  IF (CURRENT_ROLE = 'ST_DESK' AND
      (COALESCE(OLD.CHECK_INF, 0) <> 0 OR COALESCE(OLD.COR, '') = 'S')) THEN
    EXCEPTION E_DUES_HAS_RECEIPT;
END^

SET TERM ; ^
