-- The report database copies a station's rows whole: the reconciliation mark of baggage
-- extras, cash moves and ticket corrections (see the station's 260_baggage_cash_moves.sql).
ALTER TABLE TICKET_DOP_REP ADD RECONCILE CHAR(1);
ALTER TABLE IN_MONEY_REP ADD RECONCILE CHAR(1);
ALTER TABLE COR_TICKET_REP ADD RECONCILE CHAR(1);
