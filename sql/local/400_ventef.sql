-- Card transactions, one per card payment, with the status of the card
-- payment flow (W1_AI_ID). Product, network and control code are sent back
-- to the card program in confirmations, undos and cancellations: they keep
-- the card program's text whole.

CREATE TABLE VENTEF (
    W1_ID                     INTEGER NOT NULL,
    W1_VENTP_ID               INTEGER NOT NULL,
    W1_PRODUTO                VARCHAR(100),
    W1_NSU                    VARCHAR(100),
    W1_CODIGO_AUTORIZACAO     VARCHAR(6),
    W1_CODIGO_REDE            VARCHAR(100),
    W1_CODIGO_BANDEIRA        VARCHAR(5),
    W1_BIN_CARTAO             VARCHAR(6),
    W1_QTD_PARCELAS           INTEGER,
    W1_TIPO_PARCEMAENTO       INTEGER,
    W1_FINALIZACAO            VARCHAR(100),
    W1_CODIGO_RESPOSTA        VARCHAR(2),
    W1_IMPRESSO               CHAR(1),
    W1_CONFIRMADO             CHAR(1),
    W1_DATA_TRANSACAO         DATE,
    W1_HORA_TRANSACAO         TIME,
    W1_VALOR_TOTAL            NUMERIC(15,2),
    W1_DOC_FISCAL_VINCULADO   VARCHAR(100),
    W1_CANCELADO              CHAR(1),
    W1_AI_ID                  INTEGER,
    W1_PRE_DATADO             DATE,
    W1_VALOR_TROCO            NUMERIC(15,2),
    W1_VALOR_DESCONTO         NUMERIC(15,2),
    W1_VALOR_ORIGINAL         NUMERIC(15,2),
    CONSTRAINT PK_VENTEF PRIMARY KEY (W1_ID)
);

CREATE INDEX IX_VENTEF_VENTP ON VENTEF (W1_VENTP_ID);
