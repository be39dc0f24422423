/*
 * Picks the item's ICMS situation code, CST taking precedence over CSOSN.
 */
#include "sale/uCI_ICMS_Proprio.h"

const std::string& TCI_ICMS_Proprio::getCST_or_CSOSN() const { return CST.empty() ? CSOSN : CST; }
