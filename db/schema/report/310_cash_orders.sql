-- Payouts of cash orders in the network's day of a carrier (DAY_LIMIT): a desk records a
-- payout through DAY_LIMIT_RECORD under the carrier's lock and removes the payout of an order
-- it deletes (the network's copies of orders, CASH_ORDER_REP, it already writes).
CREATE INDEX IX_DAY_LIMIT_ORDER ON DAY_LIMIT (CASH_ORDER, STATION);

GRANT EXECUTE ON PROCEDURE DAY_LIMIT_RECORD TO ROLE ST_DESK;
GRANT INSERT ON DAY_LIMIT TO PROCEDURE DAY_LIMIT_RECORD;
GRANT USAGE ON GENERATOR GEN_DAY_LIMIT TO PROCEDURE DAY_LIMIT_RECORD;
-- Firebird 3 asks the caller, not the procedure, for the generator's use.
GRANT USAGE ON GENERATOR GEN_DAY_LIMIT TO ROLE ST_DESK;
GRANT DELETE ON DAY_LIMIT TO ROLE ST_DESK;
GRANT SELECT ON PROXY TO ROLE ST_DESK;
