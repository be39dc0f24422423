-- Batches of the products: quantity in stock, the part of it placed at the
-- point of sale, validity and manufacturing dates and the blocked flag
-- ('S'/'N'; null counts as 'N'). The batch "PDV" is the one a forced
-- adjustment creates when a sale needs more than the batches hold.

CREATE TABLE PROLOTE (
    PROCOD        INTEGER     NOT NULL,
    LOTE          VARCHAR(20) NOT NULL,
    QTDE          DOUBLE PRECISION,
    H7_QLOCALPDV  DOUBLE PRECISION,
    DTVALID       DATE,
    DTFABRIC      DATE,
    LOTEBLOQ      CHAR(1),
    CONSTRAINT PK_PROLOTE PRIMARY KEY (PROCOD, LOTE)
);

CREATE INDEX IX_PROLOTE_VALIDADE ON PROLOTE (PROCOD, DTVALID);
