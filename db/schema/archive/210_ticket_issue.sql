-- An archived ticket keeps its reconciliation mark.
ALTER TABLE TICKET ADD RECONCILE CHAR(1);
