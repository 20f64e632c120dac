-- What a desk may do with cash orders: write its orders (INS_CASH_ORDER for a payout, the
-- order's own row for an order written by hand), number them under the kind's row, and
-- delete an order (the window asks the accountant's or the administrator's right first and
-- journals the deletion in REPORT_ER).
GRANT SELECT, UPDATE ON CASH_ORDER_NUMBER TO ROLE ST_DESK;
GRANT INSERT, UPDATE, DELETE ON CASH_ORDER TO ROLE ST_DESK;
GRANT USAGE ON GENERATOR GEN_CASH_ORDER TO ROLE ST_DESK;
