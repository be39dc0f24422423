-- Payments of the sales (VEND.NVENDA).

CREATE TABLE VENTP (
    VENTP_ID                        INTEGER NOT NULL,
    NVENDA                          INTEGER,
    SEQ                             INTEGER,
    NCAIXA                          INTEGER,
    CTRLABERTURA                    INTEGER,
    SITREG                          VARCHAR(1),
    TPG_CODIGO                      VARCHAR(5),
    DESCRICAO                       VARCHAR(20),
    TPVENDA                         VARCHAR(2),
    VALOR                           DOUBLE PRECISION,
    TROCO                           DOUBLE PRECISION,
    SAQUE                           DOUBLE PRECISION,
    CARCOD                          INTEGER,
    INDICEFISCAL                    INTEGER,
    TRANSACAO_TEF                   VARCHAR(30),
    S6_S9_CMP                       VARCHAR(2),
    S6_T1_CODIGO                    VARCHAR(3),
    NRDIASCOMP                      INTEGER,
    PERTXADM                        DOUBLE PRECISION,
    S6_QTD_PARCELAS                 INTEGER,
    S6_ACEITATROCO                  CHAR(1),
    S6_ACIONA_TEF                   CHAR(1),
    S6_NSU                          VARCHAR(10),
    CONSTRAINT PK_VENTP PRIMARY KEY (VENTP_ID)
);

-- IX_VENTP_NVENDA, the payments of a sale: sql/local/590_vend_indices_consulta.sql.
