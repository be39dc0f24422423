-- Every amount that enters ('E') or leaves ('S') the drawer of a cash
-- session: change fund, sale payments, cancellations, supplies, withdrawals
-- and the counted amounts at closing.

CREATE TABLE CAIXA_MOVIMENTO (
    S2_ID             INTEGER     NOT NULL,
    S2_CARCOD         INTEGER,
    S2_VALOR          DOUBLE PRECISION,
    S2_ENTSAI         CHAR(1),
    S2_TIPO_OPERACAO  VARCHAR(40),
    S2_DESCRICAO      VARCHAR(100),
    S2_OBS            VARCHAR(500),
    S2_S1_ID          INTEGER,
    S2_DATA           DATE,
    S2_HORA           TIME,
    S2_USUOPID        VARCHAR(10),
    S2_NRCAIXA        INTEGER,
    S2_ENVIADO        CHAR(1),
    CONSTRAINT PK_CAIXA_MOVIMENTO PRIMARY KEY (S2_ID)
);

CREATE INDEX IX_CAIXA_MOVIMENTO_SESSAO ON CAIXA_MOVIMENTO (S2_S1_ID, S2_CARCOD);
CREATE INDEX IX_CAIXA_MOVIMENTO_ENVIADO ON CAIXA_MOVIMENTO (S2_ENVIADO);
