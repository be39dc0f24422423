-- Payment wallets: their flags drive payments, change, instalments, card
-- payments and the fiscal payment codes. D6_DISPONIVEL_PDVSIST "S" offers the
-- wallet at the point of sale; TECLAPDV is the sale screen's payment key that
-- opens the payment screen on the wallet.

CREATE TABLE CADCAR (
    CARCOD                INTEGER     NOT NULL,
    CARTIPO               VARCHAR(30),
    CARDEBCRE             VARCHAR(1),
    ACEITATROCO           VARCHAR(1),
    TPVENDA               VARCHAR(2),
    D6_S9_CMP             VARCHAR(2),
    D6_T1_CODIGO          VARCHAR(3),
    NRDIASCOMP            INTEGER,
    PERTXADM              DOUBLE PRECISION,
    D6_ACIONA_TEF         CHAR(1),
    D6_QTD_MAX_PARCELA    INTEGER,
    CUPVINCULADO          CHAR(1),
    D6_OBRIGA_NSU         CHAR(1),
    D6_ESCOLHER_PARCELAS  CHAR(1),
    D6_ZU_ID              INTEGER,
    D6_S9_CMP_NFE         VARCHAR(2),
    D6_BANCOD             VARCHAR(3),
    D6_CONAPELIDO         VARCHAR(20),
    D6_DISPONIVEL_PDVSIST CHAR(1),
    TECLAPDV              VARCHAR(1),
    CONSTRAINT PK_CADCAR PRIMARY KEY (CARCOD)
);
