-- What a sale still owes the back office after its local transaction has
-- committed, kept in that same transaction so that a program stopped right
-- after it finishes the work on its next start instead of losing it.

-- A fetch of an order ('P', NUMERO = PEDNUM) or of a quick sale ('R',
-- NUMERO = CUPNUM) whose items the local sale already holds while the back
-- office may not have marked it used yet. SITUACAO is the order's state as
-- read (the mark is written only over it); SEQ_INI..SEQ_FIM are the items the
-- fetch added; the *_ANTERIOR columns are the header as it was before, for
-- undoing the fetch when the order went to another terminal meanwhile.
CREATE TABLE VEND_BUSCA (
    NVENDA                  INTEGER NOT NULL,
    TIPO                    CHAR(1) NOT NULL,
    NUMERO                  INTEGER NOT NULL,
    SITUACAO                VARCHAR(1),
    SEQ_INI                 INTEGER,
    SEQ_FIM                 INTEGER,
    VENDA_CRIADA            CHAR(1),
    VENDEDOR_ANTERIOR       INTEGER,
    PEDNUM_ANTERIOR         INTEGER,
    C2_PEDNUM_ANTERIOR      INTEGER,
    C2_CUPNUM_ANTERIOR      INTEGER,
    DESCONTO_ANTERIOR       DOUBLE PRECISION,
    CONSTRAINT PK_VEND_BUSCA PRIMARY KEY (NVENDA, TIPO, NUMERO)
);

-- What a cancelled sale gives back in the back office: store credit ('C':
-- CLICOD, VALOR, DESCRICAO as the movement is written) and the release of
-- its quick sale ('R'). Each row goes once it has been applied there.
CREATE TABLE VEND_ESTORNO (
    NVENDA                  INTEGER NOT NULL,
    ITEM                    INTEGER NOT NULL,
    NCAIXA                  INTEGER NOT NULL,
    TIPO                    CHAR(1) NOT NULL,
    CLICOD                  INTEGER,
    VALOR                   DOUBLE PRECISION,
    DESCRICAO               VARCHAR(200),
    CONSTRAINT PK_VEND_ESTORNO PRIMARY KEY (NVENDA, ITEM)
);
