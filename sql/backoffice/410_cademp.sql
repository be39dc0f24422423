-- Issuing company, the states' internal ICMS rates and the cities.

CREATE TABLE CADEMP (
    EMPCOD                        INTEGER     NOT NULL,
    EMPNOME                       VARCHAR(40),
    NOMEABREVIADO                 VARCHAR(20),
    EMPCGC                        VARCHAR(14),
    EMPIE                         VARCHAR(15),
    EMPFONE                       VARCHAR(18),
    EMPUF                         VARCHAR(2),
    EMPCEP                        VARCHAR(8),
    EMPEND                        VARCHAR(40),
    EMPENDNR                      INTEGER,
    EMPBAIRRO                     VARCHAR(30),
    CIDCOD                        INTEGER,
    EMPENDCOMPL                   VARCHAR(20),
    EMPIM                         VARCHAR(15),
    E4_CRT                        INTEGER,
    CONTR_LOTE                    CHAR(1),
    POPIS                         DOUBLE PRECISION,
    POCOFINS                      DOUBLE PRECISION,
    DEFAULT_CLICOD                INTEGER,
    E4_NFCE_HOMOLOGACAO_COD_SEG   VARCHAR(36),
    E4_NFCE_PRODUCAO_COD_SEG      VARCHAR(36),
    E4_NFCE_PRODUCAO_ID_TOKEN     INTEGER,
    E4_NFCE_HOMOLOGACAO_ID_TOKEN  INTEGER,
    CONSTRAINT PK_CADEMP PRIMARY KEY (EMPCOD)
);

CREATE TABLE CADUF (
    P4_UF                     VARCHAR(2) NOT NULL,
    P4_ALIQUOTA_ICMS_INTERNA  DOUBLE PRECISION,
    CONSTRAINT PK_CADUF PRIMARY KEY (P4_UF)
);

-- The city table is also read by the quick searches; whichever definition
-- runs first creates it.
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CADCID')) THEN
        EXECUTE STATEMENT 'CREATE TABLE CADCID (CIDCOD INTEGER NOT NULL PRIMARY KEY,'
            || ' CIDNOME VARCHAR(60), CIDIBGE INTEGER, UF VARCHAR(2))';
END^
SET TERM ; ^
