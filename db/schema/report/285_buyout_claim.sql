-- The copy of a ticket carries the desk that claimed its booking for buy-out, as the station's
-- row does.
ALTER TABLE TICKET_REP ADD CLAIM_CHECKOUT INTEGER;
