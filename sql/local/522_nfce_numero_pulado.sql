-- NFC-e numbers drawn for a note that no local sale holds (a send that
-- failed before the sale kept its number): the voiding screen offers them.

CREATE TABLE NFCE_NUMERO_PULADO (
    ID      INTEGER NOT NULL,
    NUMERO  INTEGER NOT NULL,
    SERIE   INTEGER NOT NULL,
    DATA    DATE,
    HORA    TIME,
    CONSTRAINT PK_NFCE_NUMERO_PULADO PRIMARY KEY (ID)
);

CREATE INDEX IX_NFCE_NUMERO_PULADO_NUMERO ON NFCE_NUMERO_PULADO (SERIE, NUMERO);
