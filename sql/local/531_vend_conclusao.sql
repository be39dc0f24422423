-- What an issued or cancelled sale still has to do once the commit that
-- issued or cancelled it has gone through: one row per step ('ARQUIVOS' the
-- issue's XML and PDF, 'ARQUIVOS_CANC' the cancellation's, 'CREDITO' the
-- store-credit debits), written in that same transaction and deleted once
-- the step is done, so that a program stopped in between finishes the work
-- at its next start.
CREATE TABLE VEND_CONCLUSAO (
    NVENDA                  INTEGER NOT NULL,
    ETAPA                   VARCHAR(20) NOT NULL,
    NCAIXA                  INTEGER NOT NULL,
    CONSTRAINT PK_VEND_CONCLUSAO PRIMARY KEY (NVENDA, ETAPA)
);
