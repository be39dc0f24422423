-- Closing lines of a cash session: one row per wallet with its entries,
-- exits, balance and the amount the operator counted at closing.

CREATE TABLE CAIXA_FECHAMENTO (
    S4_ID              INTEGER     NOT NULL,
    S4_CARCOD          INTEGER,
    S4_S1_ID           INTEGER,
    S4_VALOR_ENTRADAS  DOUBLE PRECISION,
    S4_VALOR_SAIDAS    DOUBLE PRECISION,
    S4_VALOR_SALDO     DOUBLE PRECISION,
    S4_VALOR_DIGITADO  DOUBLE PRECISION,
    S4_NRCAIXA         INTEGER,
    S4_ENVIADO         CHAR(1),
    CONSTRAINT PK_CAIXA_FECHAMENTO PRIMARY KEY (S4_ID)
);

CREATE INDEX IX_CAIXA_FECHAMENTO_SESSAO ON CAIXA_FECHAMENTO (S4_S1_ID);
