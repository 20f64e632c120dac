-- The copy of the cashier row carries who holds the cashier in work, as the station's does.
ALTER TABLE CASHIER_REP ADD IN_WORK_ATT BIGINT;
ALTER TABLE CASHIER_REP ADD IN_WORK_USER VARCHAR(63);
