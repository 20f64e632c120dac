-- The demo network's carriers in the report database, by their network codes
-- (CARRIER.KOD_REP of the demo stations); the second one works international trips.
INSERT INTO CARRIER_ALL (CARRIER_ALL, CARRIER, NAME, LOCK, INTER, KOD_REP) VALUES (1, 101, 'ТОВ "Поділля-Авто"', 'F', '0', 101);
INSERT INTO CARRIER_ALL (CARRIER_ALL, CARRIER, NAME, LOCK, INTER, KOD_REP) VALUES (2, 102, 'ПП "Меркурій-Транс"', 'F', '1', 102);
INSERT INTO CARRIER_ALL (CARRIER_ALL, CARRIER, NAME, LOCK, INTER, KOD_REP) VALUES (3, 103, 'ТОВ "Дністер-Експрес"', 'F', '0', 103);
INSERT INTO CARRIER_ALL (CARRIER_ALL, CARRIER, NAME, LOCK, INTER, KOD_REP) VALUES (4, 104, 'ФОП Коваленко І. П.', 'F', '0', 104);
SET GENERATOR GEN_CARRIER_ALL TO 4;
