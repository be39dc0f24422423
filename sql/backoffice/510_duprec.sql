-- Accounts receivable: one row per instalment of a sale paid on credit.
-- DUPRNUM is the title number (terminal letter, sale number, instalment
-- character); DUPRPAG is the payment date, null while the title is open.

CREATE SEQUENCE GEN_DUPREC_ID;

CREATE TABLE DUPREC (
    DUPRID                  INTEGER     NOT NULL,
    DUPRNUM                 VARCHAR(10) NOT NULL,
    DUPRNUM_DISPLAY         VARCHAR(12),
    DUPRREF                 VARCHAR(4),
    NVENDA                  INTEGER,
    DUPREMI                 DATE,
    DUPRVCORI               DATE,
    DUPRVENC                DATE,
    CLICOD                  INTEGER,
    VENCOD                  INTEGER,
    VAL_BRUTO               DOUBLE PRECISION,
    DUPRVAL                 DOUBLE PRECISION,
    DUPRPAG                 DATE,
    DUPRVALFI               DOUBLE PRECISION,
    CARCOD                  INTEGER,
    E9_NSU                  VARCHAR(20),
    E9_OUTRAS_DESPESAS      DOUBLE PRECISION,
    E9_PERTXADM_REFERENCIA  DOUBLE PRECISION,
    E9_NR_CAIXA             INTEGER,
    E9_NR_CUPOM             INTEGER,
    BANCOD                  VARCHAR(3),
    CONAPELIDO              VARCHAR(20),
    PROTESTO                CHAR(1),
    CONSTRAINT PK_DUPREC PRIMARY KEY (DUPRID)
);

CREATE UNIQUE INDEX UX_DUPREC_DUPRNUM ON DUPREC (DUPRNUM);
CREATE INDEX IX_DUPREC_VENDA ON DUPREC (NVENDA, E9_NR_CAIXA);
