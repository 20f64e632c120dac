-- The copy of a station ticket carries its reconciliation mark too.
ALTER TABLE TICKET_REP ADD RECONCILE CHAR(1);
