-- Receipt messages kept by the back office: each row holds up to three
-- instruction lines in force until its date; msgfiscal 'N' marks the ones
-- printed on non-fiscal receipts too.
CREATE TABLE MENSSIS (
    CODIGO      INTEGER      NOT NULL,
    INSTRUCAO1  VARCHAR(100),
    INSTRUCAO2  VARCHAR(100),
    INSTRUCAO3  VARCHAR(100),
    DTVIGENCIA  DATE,
    MSGFISCAL   CHAR(1),
    CONSTRAINT PK_MENSSIS PRIMARY KEY (CODIGO)
);
