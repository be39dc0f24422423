-- Journal of the fiscal device: one row per call, written before the call
-- with the request and completed after it with the reply. Rows are never
-- changed afterwards nor deleted.

CREATE TABLE SATLOG (
    ID                       INTEGER NOT NULL,
    NVENDA                   INTEGER,
    NCAIXA                   INTEGER,
    FUNCAO                   VARCHAR(200) NOT NULL,
    REQ_SESSAO               INTEGER,
    REQ_CODIGO_ATIVACAO_SAT  VARCHAR(32),
    REQ_CHAVE_ACESSO         VARCHAR(50),
    REQ_DATA                 DATE NOT NULL,
    REQ_HORA                 TIME NOT NULL,
    REQUISICAO               BLOB SUB_TYPE 0,
    RESPOSTA                 BLOB SUB_TYPE 0,
    RESP_SESSAO              INTEGER,
    RESP_DATA                DATE,
    RESP_HORA                TIME,
    SATLOG_USUOPID           VARCHAR(10),
    CTRLABERTURA             INTEGER,
    MODELO_SAT               VARCHAR(200),
    CONSTRAINT PK_SATLOG PRIMARY KEY (ID)
);

-- The look-ups walk one sale's rows of one function.
CREATE INDEX IX_SATLOG_VENDA ON SATLOG (NCAIXA, NVENDA, FUNCAO);
