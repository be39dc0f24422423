-- The terminals' closing lines as copied to the back office, identified by
-- the terminal number and the terminal's own line number.

CREATE TABLE CAIXA_FECHAMENTO (
    S4_ID              INTEGER     NOT NULL,
    S4_CARCOD          INTEGER,
    S4_S1_ID           INTEGER,
    S4_VALOR_ENTRADAS  DOUBLE PRECISION,
    S4_VALOR_SAIDAS    DOUBLE PRECISION,
    S4_VALOR_SALDO     DOUBLE PRECISION,
    S4_VALOR_DIGITADO  DOUBLE PRECISION,
    S4_NRCAIXA         INTEGER     NOT NULL,
    S4_ENVIADO         CHAR(1),
    CONSTRAINT PK_CAIXA_FECHAMENTO PRIMARY KEY (S4_NRCAIXA, S4_ID)
);
