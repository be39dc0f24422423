/*
 * Keeps the installed contingency switch for the whole program in one pointer.
 */
#include "sat/uIContingenciaNFCe.h"

namespace {
// Borrowed, so the installed object must outlive its use.
IContingenciaNFCe* GContingencia = nullptr;
}

void SetContingenciaNFCe(IContingenciaNFCe* AContingencia) { GContingencia = AContingencia; }

IContingenciaNFCe* ContingenciaNFCe() { return GContingencia; }
