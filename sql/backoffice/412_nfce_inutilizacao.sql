-- NFC-e numbers voided at the tax authority, one row per number: the
-- terminal, the sale whose old number it was (re-issue only), series, model,
-- number, the operator, the justification and the voiding protocol.

CREATE TABLE NFCE_INUTILIZACAO (
    ID             INTEGER NOT NULL,
    NCAIXA         INTEGER,
    NVENDA         INTEGER,
    SERIE          INTEGER NOT NULL,
    MODELO         INTEGER NOT NULL,
    NUMERO         INTEGER NOT NULL,
    USUOPI         VARCHAR(20),
    JUSTIFICATIVA  VARCHAR(255),
    PROTOCOLO      VARCHAR(20),
    CRIADOEM       TIMESTAMP,
    CONSTRAINT PK_NFCE_INUTILIZACAO PRIMARY KEY (ID)
);

CREATE INDEX IX_NFCE_INUTILIZACAO_NUMERO ON NFCE_INUTILIZACAO (SERIE, NUMERO);
