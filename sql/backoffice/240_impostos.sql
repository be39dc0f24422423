-- Tables the per-item tax calculation reads live on the back office (the
-- other code tables come from the start-up caches).

-- IBS/CBS situation codes of the tax reform; TB030 classifies each of them.
CREATE TABLE TB009 (
    FN_CST_IBS_CBS  VARCHAR(3)   NOT NULL,
    FN_NOME         VARCHAR(250),
    CONSTRAINT PK_TB009 PRIMARY KEY (FN_CST_IBS_CBS)
);

-- CEST of a product without one of its own, by NCM prefix (2 to 8 digits);
-- the longest prefix of the product's NCM wins.
CREATE TABLE TABNCM_CEST (
    Q8_NCM     VARCHAR(8)  NOT NULL,
    Q8_CEST    VARCHAR(7)  NOT NULL,
    Q8_DESCRICAO VARCHAR(250),
    CONSTRAINT PK_TABNCM_CEST PRIMARY KEY (Q8_NCM, Q8_CEST)
);
