-- Counters of the issuing company: the last NFC-e batch number sent by any
-- of its terminals.

CREATE TABLE CADEMP_CONTADOR (
    EMPCOD     INTEGER NOT NULL,
    NFCE_LOTE  INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT PK_CADEMP_CONTADOR PRIMARY KEY (EMPCOD)
);
