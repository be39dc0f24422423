-- Column configuration of the tables the business objects work on: required
-- columns beyond the mapping and default values of new records. Every
-- database a business object works on holds it.

CREATE TABLE CONFIG_FIELDS (
    CONFIG_COD    INTEGER      NOT NULL,
    TABELA        VARCHAR(120) NOT NULL,
    CAMPO         VARCHAR(120) NOT NULL,
    USUARIO       VARCHAR(100) NOT NULL,
    ALTERACAO     TIMESTAMP    NOT NULL,
    OBRIGATORIO   CHAR(1)      NOT NULL,
    VALOR_PADRAO  VARCHAR(250),
    CONSTRAINT PK_CONFIG_FIELDS PRIMARY KEY (CONFIG_COD)
);

CREATE INDEX IX_CONFIG_FIELDS_TABELA ON CONFIG_FIELDS (TABELA, CAMPO);
