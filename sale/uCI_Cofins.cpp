#include "uCI_Cofins.h"
