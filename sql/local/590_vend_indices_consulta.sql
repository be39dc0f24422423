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

-- The payments of a sale. Descending: a terminal looks up its newest sales
-- far more than the old ones (the finished-sales list and the last valid
-- sale find each sale's highest payment), and the engine searches an index
-- page from its first entries on; in ascending order today's sales would be
-- the last entries of pages that fill up with years of history, and each
-- look-up would cost more the more old sales the terminal keeps.
CREATE DESCENDING INDEX IX_VENTP_NVENDA ON VENTP (NVENDA);

-- The sales not yet posted, looked up at every opening and closing of the
-- sale screen and at the cash closing: a terminal whose commissions are off
-- (or whose commission tool fails) keeps every posted sale at status 90, so
-- the status alone does not single them out.
CREATE INDEX IX_VEND_STATUS_ENVIADO ON VEND (STATUS_ENVIADO);

-- The card transactions not yet confirmed, looked up at every card payment
-- and whenever a card proxy is made: a handful among all the terminal ever
-- took.
CREATE INDEX IX_VENTEF_CONFIRMADO ON VENTEF (W1_CONFIRMADO);
