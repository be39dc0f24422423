-- Net and gross weight of one unit of the product, in kilograms; the goods
-- separation printout sums them over the lots of a sale.

ALTER TABLE CADPRO
    ADD PROPESO       DOUBLE PRECISION,
    ADD PROPESOBRU    DOUBLE PRECISION;
