#include "uCI_PIS.h"
