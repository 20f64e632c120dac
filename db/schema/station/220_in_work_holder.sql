-- Who holds a desk or a cashier in work: the attachment (CURRENT_CONNECTION) of the
-- workstation that set IN_WORK, and the database user it is attached as. A flag whose
-- attachment no longer exists (the workstation died or lost its connection) is free; the
-- user says whether this attachment can judge that, since a user who is not an
-- administrator sees only its own user's attachments in MON$ATTACHMENTS.
-- A database made before these columns keeps working: the workstation looks for them and
-- without them treats every flag set as held, as it always did. To add them to such a
-- database run this script on it (isql).
ALTER TABLE CHECKOUT ADD IN_WORK_ATT BIGINT;
ALTER TABLE CHECKOUT ADD IN_WORK_USER VARCHAR(63);
ALTER TABLE CASHIER ADD IN_WORK_ATT BIGINT;
ALTER TABLE CASHIER ADD IN_WORK_USER VARCHAR(63);
