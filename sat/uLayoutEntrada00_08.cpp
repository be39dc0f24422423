#include "sat/uLayoutEntrada00_08.h"
