-- Moving a ticket to another instance from the statements window: the seat on the new
-- instance is taken through TAKE_SEAT, so the move and a sale of that seat at another desk
-- pass the instance's lock one after the other and the second one is refused.

SET TERM ^ ;

-- Moves ticket ITICKET, with its seat and stretch, onto instance ICRUISE_WORK. Refused as
-- TAKE_SEAT refuses (SEAT_TAKEN, SEAT_OUTSIDE_BUS, DOP_SEAT_FULL, INSTANCE_CLOSED), and with
-- TICKET_MISSING when there is no such ticket. A ticket without a seat (a sum added to a
-- statement) only locks the new instance. The trip's number and date go with the ticket.
CREATE OR ALTER PROCEDURE MOVE_TICKET (ITICKET INTEGER, ICRUISE_WORK INTEGER)
AS
DECLARE VARIABLE VSEAT INTEGER;
DECLARE VARIABLE VFROM INTEGER;
DECLARE VARIABLE VTO INTEGER;
DECLARE VARIABLE VDAT DATE;
DECLARE VARIABLE VNOMER VARCHAR(15);
BEGIN
  SELECT SEAT, FROM_ST, TO_ST FROM TICKET WHERE TICKET = :ITICKET
  INTO :VSEAT, :VFROM, :VTO;
  IF (ROW_COUNT = 0) THEN EXCEPTION TICKET_MISSING;
  EXECUTE PROCEDURE TAKE_SEAT (:ICRUISE_WORK, COALESCE(:VSEAT, 0), :VFROM, :VTO, :ITICKET)
  RETURNING_VALUES :VDAT, :VNOMER;
  UPDATE TICKET SET CRUISE_WORK = :ICRUISE_WORK, DAT_CW = :VDAT, NOMER_CRUISE = :VNOMER
  WHERE TICKET = :ITICKET;
END^

SET TERM ; ^
