-- Customers (recipients of the fiscal documents).

CREATE TABLE CADCLI (
    CLICOD    INTEGER      NOT NULL,
    CLIUF     VARCHAR(2),
    CLINOME   VARCHAR(120),
    CLIMARCA  VARCHAR(120),
    CLICGC    VARCHAR(120),
    CLITAB    VARCHAR(2),
    -- Salesperson of the customer, for receivables of sales without one.
    VENCOD    INTEGER,
    -- Store credit: the balance and its history, newest line first.
    CLICREDITO DOUBLE PRECISION,
    CLIOBSCRED BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_CADCLI PRIMARY KEY (CLICOD)
);
