-- Which terminal this local database belongs to; the program reads row 1.

CREATE TABLE CONFIGURACAO (
    CONF_ID  INTEGER NOT NULL,
    NRCAIXA  INTEGER,
    CONSTRAINT PK_CONFIGURACAO PRIMARY KEY (CONF_ID)
);
