/*
 * Stores the shared report module behind a checked accessor.
 */
#include "devices/printing/uIDMFastReport.h"

#include "platform/uSysUtils.h"

std::shared_ptr<IDMFastReport> DMFastReport;

IDMFastReport& ModuloRelatorios()
{
    if (!DMFastReport) throw Exception("Módulo de relatórios não disponível");
    // Shares no ownership: resetting DMFastReport can leave this reference dangling.
    return *DMFastReport;
}
