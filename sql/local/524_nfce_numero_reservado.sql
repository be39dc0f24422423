-- NFC-e numbers on their way from the terminal's counter (CAIXAPDV.H4_NFCE_NNF
-- in the back office) to the sale that will hold them: the row is committed
-- before the back office's counter moves, and goes with the send-log row of
-- that number, once the sale holds it or it is listed as skipped. A row left
-- by a stopped program is settled at the next start against the counter: a
-- number the counter reached and no sale holds is skipped
-- (NFCE_NUMERO_PULADO); one it never reached is still free.

CREATE TABLE NFCE_NUMERO_RESERVADO (
    NCAIXA  INTEGER NOT NULL,
    SERIE   INTEGER NOT NULL,
    NUMERO  INTEGER NOT NULL,
    NVENDA  INTEGER,
    DATA    DATE,
    HORA    TIME,
    CONSTRAINT PK_NFCE_NUMERO_RESERVADO PRIMARY KEY (NCAIXA, SERIE, NUMERO)
);
