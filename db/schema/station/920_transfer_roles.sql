-- Transfers: a desk moves tickets and undoes moves only through the two procedures, which
-- take the seat under the instance's lock and write TRANSPLAN themselves; the desk gets no
-- right of its own to insert or delete TRANSPLAN rows.
GRANT EXECUTE ON PROCEDURE TRANSFER_TICKET TO ROLE ST_DESK;
GRANT EXECUTE ON PROCEDURE UNDO_TRANSFER TO ROLE ST_DESK;
