-- Whether the float of a register period went into the register: NULL none yet, 'P' pending
-- (recorded before the register was asked; it stays when the register's answer is not known
-- or the float's IN_MONEY row could not be written after the register took it), 'T' put in
-- and recorded. A login puts the float in only while it is NULL, so a float the register may
-- have taken is never put in twice; a pending one is shown to the cashier and journalled.
-- A database made before this column keeps working as before (the login looks for it). To
-- add it to such a database run this script on it (isql).
ALTER TABLE Z_OTCH ADD FLOAT_STATE CHAR(1);
