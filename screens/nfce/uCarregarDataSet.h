#pragma once
// Fills an in-memory dataset of the NFC-e screens with the rows of a query
// on a connection; the fields are the dataset's own, matched by name.

#include <string>

class TClientDataSet;
class TDBConnection;

void CarregarDataSet(TClientDataSet& cds, TDBConnection* conn, const std::string& sql, int nvenda = -1);
