-- The statements window's move of a ticket: a desk already updates TICKET, and the move only
-- adds the seat test under the instance's lock.
GRANT EXECUTE ON PROCEDURE MOVE_TICKET TO ROLE ST_DESK;
