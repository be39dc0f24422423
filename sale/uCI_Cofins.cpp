#include "sale/uCI_Cofins.h"
