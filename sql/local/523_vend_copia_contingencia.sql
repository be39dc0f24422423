-- A sale whose NFC-e could not reach the tax authority and was issued again
-- as a copy in offline contingency: the first row (status 35, its items, no
-- payments) keeps here the number of the copy (VEND.NVENDA), which holds the
-- payments and card transactions. A marked row is never recovered, listed as
-- pending or waited for by the cash closing; its note is consulted before
-- the copy is transmitted.

ALTER TABLE VEND ADD C2_NVENDA_COPIA_CONTINGENCIA INTEGER;

CREATE INDEX IX_VEND_COPIA_CONTINGENCIA ON VEND (C2_NVENDA_COPIA_CONTINGENCIA);
