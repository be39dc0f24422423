-- The terminals' cash sessions as copied to the back office. Keys are handed
-- out by each terminal's own database, so a row is identified by the terminal
-- number and the session number together.

CREATE TABLE CAIXA_CONTROLE (
    S1_ID                  INTEGER     NOT NULL,
    S1_SITUACAO            CHAR(1),
    S1_DATA_ABERTURA       DATE,
    S1_HORA_ABERTURA       TIME,
    S1_USUOPID_ABERTURA    VARCHAR(10),
    S1_DATA_FECHAMENTO     DATE,
    S1_HORA_FECHAMENTO     TIME,
    S1_USUOPID_FECHAMENTO  VARCHAR(10),
    S1_NRCAIXA             INTEGER     NOT NULL,
    S1_ENVIADO             CHAR(1),
    S1_VALOR_PROXIMO       DOUBLE PRECISION,
    S1_VALOR_ANTERIOR      DOUBLE PRECISION,
    S1_VALOR_EFETIVO       DOUBLE PRECISION,
    CONSTRAINT PK_CAIXA_CONTROLE PRIMARY KEY (S1_NRCAIXA, S1_ID)
);
