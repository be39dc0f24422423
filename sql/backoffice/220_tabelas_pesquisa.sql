-- Back-office tables that only the quick searches and the discount limit read:
-- salespeople, fiscal payment means (S9_CMP, two characters), card acquirers
-- (T1_CODIGO, three characters) and reasons for giving up a sale.

CREATE TABLE CADVEN (
    VENCOD INTEGER NOT NULL PRIMARY KEY,
    VENNOME VARCHAR(60),
    VENATIVO CHAR(1) DEFAULT 'S',
    PERCDESCT NUMERIC(15,4)
);

CREATE TABLE TB018 (
    S9_CMP VARCHAR(2) NOT NULL PRIMARY KEY,
    S9_DESCRICAO VARCHAR(100)
);

CREATE TABLE TB019 (
    T1_CODIGO VARCHAR(3) NOT NULL PRIMARY KEY,
    T1_EMPRESA VARCHAR(100),
    T1_CNPJ VARCHAR(18)
);

CREATE TABLE MOTIVO_DESISTENCIA (
    V2_ID INTEGER NOT NULL PRIMARY KEY,
    V2_MOTIVO VARCHAR(100)
);
