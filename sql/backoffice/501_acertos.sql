-- Stock adjustments. The point of sale writes one ("VENDA NO PDV", type 'E')
-- each time a forced batch control covers a shortfall with the batch "PDV".

CREATE SEQUENCE GEN_ANUMERO;

CREATE TABLE ACERTOS (
    NUMERO     INTEGER NOT NULL,
    PROCOD     INTEGER NOT NULL,
    DATA       DATE,
    QTDE       DOUBLE PRECISION,
    QTDVOL     DOUBLE PRECISION,
    DESCRICAO  VARCHAR(60),
    UNITARIO   DOUBLE PRECISION,
    TIPO       CHAR(1),
    LOTE       VARCHAR(20),
    DTVALID    DATE,
    DTFAB      DATE,
    USUARIO    VARCHAR(20),
    CONSTRAINT PK_ACERTOS PRIMARY KEY (NUMERO)
);

CREATE INDEX IX_ACERTOS_PRODUTO ON ACERTOS (PROCOD, LOTE);
