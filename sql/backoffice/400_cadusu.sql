-- Operators of the back office. The point of sale only reads them to log in
-- and to authorise supervisor operations. USUSENHA holds the enciphered
-- password as raw 8-bit bytes, so it takes no character set.

CREATE TABLE CADUSU (
    USUNRO      INTEGER     NOT NULL,
    USUOPID     VARCHAR(10),
    USUNAME     VARCHAR(30),
    SUPPDV      CHAR(1),
    USUSENHA    VARCHAR(10) CHARACTER SET NONE,
    VND_COD     INTEGER,
    OPERACX     INTEGER,
    USUINATIVO  CHAR(1),
    CONSTRAINT PK_CADUSU PRIMARY KEY (USUNRO)
);
