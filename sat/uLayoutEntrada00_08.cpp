#include "uLayoutEntrada00_08.h"
