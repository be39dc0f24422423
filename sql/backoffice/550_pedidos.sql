-- Orders of the back office that a terminal can fetch into a sale, their
-- lines and the batch quantities each order reserved.
-- SITUACAO: 'P' available, 'F' closed (usable under parameter 215 when it has
-- no observation), '*' fetched by a terminal (B5_NCAIXA/B5_NVENDA).
-- PEDHORA is the time as HHMM; PROTOCOLO reads 'EM USO' while someone works
-- on the order in the back office.

CREATE TABLE PEDRES (
    PEDNUM      INTEGER NOT NULL,
    CLICOD      INTEGER,
    VENCOD      INTEGER,
    PEDDATA     DATE,
    PEDHORA     VARCHAR(4),
    VALDESCONT  DOUBLE PRECISION,
    PEDOBS      VARCHAR(500),
    PROTOCOLO   VARCHAR(20),
    PEDTOT      DOUBLE PRECISION,
    SITUACAO    VARCHAR(1),
    BAIXAEST    VARCHAR(1),
    B5_NCAIXA   INTEGER,
    B5_NVENDA   INTEGER,
    CONSTRAINT PK_PEDRES PRIMARY KEY (PEDNUM)
);

CREATE TABLE PEDPRO (
    PNUM   INTEGER NOT NULL,
    PSEQ   INTEGER NOT NULL,
    PPRO   INTEGER NOT NULL,
    PQTD   DOUBLE PRECISION,
    PUNI   DOUBLE PRECISION,
    PDESC  VARCHAR(50),
    PREF   VARCHAR(16),
    PUNID  VARCHAR(3),
    PTOT   DOUBLE PRECISION,
    CONSTRAINT PK_PEDPRO PRIMARY KEY (PNUM, PSEQ)
);

CREATE TABLE PEDPROLOTE (
    PNUM  INTEGER NOT NULL,
    PPRO  INTEGER NOT NULL,
    LOTE  VARCHAR(20) NOT NULL,
    QTD   DOUBLE PRECISION
);

CREATE INDEX IX_PEDPROLOTE_PEDIDO ON PEDPROLOTE (PNUM, PPRO);
