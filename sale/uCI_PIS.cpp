#include "sale/uCI_PIS.h"
