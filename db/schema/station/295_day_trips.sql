-- The dispatcher closes a statement for sale under the same row lock every sale takes first
-- (TAKE_SEAT): a sale already past the gate is waited for and then counted on the printed
-- statement, a sale after the close is refused with INSTANCE_CLOSED. Nothing in between.

SET TERM ^ ;

-- Closes instance ICRUISE_WORK for sale with its actual departure time; the status is left
-- as it is (the departure itself is confirmed afterwards).
CREATE OR ALTER PROCEDURE CLOSE_CRUISE_WORK (ICRUISE_WORK INTEGER, ITIME_DEP_FACT TIME)
AS
DECLARE VARIABLE VKEY INTEGER;
BEGIN
  SELECT CRUISE_WORK FROM CRUISE_WORK WHERE CRUISE_WORK = :ICRUISE_WORK
  WITH LOCK
  INTO :VKEY;
  UPDATE CRUISE_WORK SET CLOSED = 'T', TIME_DEP_FACT = :ITIME_DEP_FACT
  WHERE CRUISE_WORK = :ICRUISE_WORK;
END^

SET TERM ; ^
