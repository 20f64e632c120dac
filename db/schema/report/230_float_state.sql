-- The copy of a register period carries whether its float went in, as the station's does.
ALTER TABLE Z_OTCH_REP ADD FLOAT_STATE CHAR(1);
