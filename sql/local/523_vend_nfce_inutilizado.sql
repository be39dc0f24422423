-- The voiding of a note's number at the tax authority, marked on that
-- number's send-log rows: "S" and the voiding protocol.

ALTER TABLE VEND_NFCE ADD INUTILIZADO CHAR(1);
ALTER TABLE VEND_NFCE ADD PROTOCOLO_INUTILIZACAO VARCHAR(20);
