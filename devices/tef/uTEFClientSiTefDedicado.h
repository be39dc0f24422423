#pragma once
// The client of a terminal set up for a dedicated SiTef link (client 2). That
// link is not driven from here: the client answers as the null client does,
// so card payments are refused and the terminal sells with other wallets.

#include "devices/tef/uTEFNulo.h"

class TTEFClientSiTefDedicado : public TTEFNulo {};
