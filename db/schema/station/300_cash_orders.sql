-- Cash orders. An order's number follows the last order of its kind, so two desks that read
-- the last number at once would issue the same one: a desk takes the next number only while
-- it holds its kind's row here (updated in the transaction that inserts the order), and the
-- second desk waits for the first to commit, then reads the number the first one wrote.
CREATE TABLE CASH_ORDER_NUMBER (
  VID CHAR(1) NOT NULL PRIMARY KEY,
  TAKEN INTEGER DEFAULT 0 NOT NULL
);
INSERT INTO CASH_ORDER_NUMBER (VID, TAKEN) VALUES ('-', 0);
INSERT INTO CASH_ORDER_NUMBER (VID, TAKEN) VALUES ('+', 0);

CREATE INDEX IX_CASH_ORDER_CAUSE ON CASH_ORDER (KOD_CAUSE);
CREATE INDEX IX_CASH_ORDER_CUR_DAT ON CASH_ORDER (CUR_DAT, VID);
CREATE INDEX IX_CASH_ORDER_DAT_ORDER ON CASH_ORDER (DAT_ORDER, VID);
