-- The statements a terminal runs for every sale and for its cash session
-- read only the rows they are about, however many years of sales the local
-- database keeps (it is never purged). A database made before these indexes
-- gets them at the program's start-up (sale/uIndicesBancoLocal.cpp lists the
-- same ones).

-- The sales of a cash session: the finished-sales list and the session's
-- last valid sale.
CREATE INDEX IX_VEND_CTRLABERTURA ON VEND (CTRLABERTURA);

-- The notes issued in offline contingency that are not transmitted yet,
-- counted before every new sale.
CREATE INDEX IX_VEND_CONTINGENCIA ON VEND (C2_NFCE_TPEMIS, C2_NFCE_TRANSMITIDO);

-- The receipt printed for an access key.
CREATE INDEX IX_VEND_CHAVE_ACESSO ON VEND (CHAVE_ACESSO);
