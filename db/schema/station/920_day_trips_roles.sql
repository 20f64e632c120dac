-- The dispatcher's day at a desk: closing a statement under the instance's lock, the
-- statement's event journal, and the extra-baggage statement closed and reopened with it.
GRANT EXECUTE ON PROCEDURE CLOSE_CRUISE_WORK TO ROLE ST_DESK;
GRANT INSERT ON CRUISE_WORK_BOOK TO ROLE ST_DESK;
GRANT USAGE ON GENERATOR GEN_CRUISE_WORK_BOOK TO ROLE ST_DESK;
GRANT UPDATE (DAT_CLOSE) ON CRUISE_WORK_BG TO ROLE ST_DESK;
