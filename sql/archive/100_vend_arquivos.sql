-- The one table of a monthly archive database (DBArquivos/DB<YYYYMM>.FDB).
-- The program creates a missing archive database itself with these same
-- statements; this file builds one for tests and the demo.

CREATE TABLE VEND_ARQUIVOS (
    ID        INTEGER NOT NULL,
    TIPCOD    INTEGER NOT NULL,
    DATA      DATE NOT NULL,
    HORA      TIME NOT NULL,
    ARQUIVO   BLOB SUB_TYPE 0 SEGMENT SIZE 80 NOT NULL,
    NVENDA    INTEGER,
    NCAIXA    INTEGER,
    FILENAME  VARCHAR(500) CHARACTER SET NONE
);

ALTER TABLE VEND_ARQUIVOS ADD CONSTRAINT PK_VEND_ARQUIVOS PRIMARY KEY (ID);

-- The files of a sale, which every posting replaces. An archive made before
-- it gets it when the program opens it.
CREATE INDEX IX_VEND_ARQUIVOS_VENDA ON VEND_ARQUIVOS (NVENDA, NCAIXA);
