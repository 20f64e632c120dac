-- A booking claimed for buy-out (BLK 'B') names the desk whose receipt is printing, so that
-- the desk, stopped before it wrote the register's answer, finds and settles it at its next
-- login instead of leaving the booking claimed for ever.
ALTER TABLE TICKET ADD CLAIM_CHECKOUT INTEGER;
