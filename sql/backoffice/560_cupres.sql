-- Quick sales prepared for the day (by the back office or by a terminal) and
-- their lines. CUPNUMDIA counts the quick sales of one date from 1 and is
-- also the quick sale's order-pad number (NRCOMANDA).
-- CUPSTATUS: 'P' pending, 'C' consumed by a sale (T9_NCAIXA/T9_NVENDA),
-- '*' released by the cancelled sale. A line with CUPSTATUS '*' is cancelled.

CREATE SEQUENCE GEN_CUPRES_ID;

CREATE TABLE CUPRES (
    CUPNUM           INTEGER NOT NULL,
    CUPDATA          DATE,
    CUPSTATUS        VARCHAR(1),
    CUPNUMDIA        INTEGER,
    NRCOMANDA        INTEGER,
    CLICOD           INTEGER,
    CLINOME          VARCHAR(60),
    USUNRO           INTEGER,
    VENCOD           INTEGER,
    CUPHORA          TIME,
    QTITENS          INTEGER,
    QTITENSCANC      INTEGER,
    VL_MERC          DOUBLE PRECISION,
    VL_DESC          DOUBLE PRECISION,
    VL_TOTAL         DOUBLE PRECISION,
    T9_VL_FRETE      DOUBLE PRECISION,
    CUPCPF           VARCHAR(14),
    T9_NCAIXA        INTEGER,
    T9_NVENDA        INTEGER,
    T9_INC_DH        TIMESTAMP,
    T9_INC_USUARIO   VARCHAR(10),
    ENDERECO_ENT     VARCHAR(60),
    NR_ENT           VARCHAR(60),
    BAIRRO_ENT       VARCHAR(60),
    COMPLEMENTO_ENT  VARCHAR(60),
    CIDCOD_ENT       INTEGER,
    UF_ENT           VARCHAR(2),
    CONSTRAINT PK_CUPRES PRIMARY KEY (CUPNUM)
);

CREATE INDEX IX_CUPRES_DATA ON CUPRES (CUPDATA, NRCOMANDA);

CREATE TABLE CUPPRO (
    CUPNUM             INTEGER NOT NULL,
    SEQ                INTEGER NOT NULL,
    PROCOD             INTEGER,
    PROREF             VARCHAR(16),
    PRONOME            VARCHAR(50),
    QTD                DOUBLE PRECISION,
    UNID               VARCHAR(3),
    VL_UNITARIO        DOUBLE PRECISION,
    VL_DESCONTO        DOUBLE PRECISION,
    VL_TOTAL           DOUBLE PRECISION,
    NRCOMANDA          INTEGER,
    VL_CUSTO_UNIT      DOUBLE PRECISION,
    U1_VRATDESC        DOUBLE PRECISION,
    U1_ENTREGA_RETIRA  VARCHAR(1),
    CUPSTATUS          VARCHAR(1),
    CONSTRAINT PK_CUPPRO PRIMARY KEY (CUPNUM, SEQ)
);
