-- The terminals' cash movements as copied to the back office, identified by
-- the terminal number and the terminal's own movement number.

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
    S2_NRCAIXA        INTEGER     NOT NULL,
    S2_ENVIADO        CHAR(1),
    CONSTRAINT PK_CAIXA_MOVIMENTO PRIMARY KEY (S2_NRCAIXA, S2_ID)
);
