#pragma once
// The roll printer installed in the system by name (printer model 11,
// "Windows Bobina"): the same queue and line report as model 4; only the
// printer proxy tells them apart, by the model text.

#include "devices/printer/uImpressoraFastReport.h"

class TImpressoraFastReportBobina8cm : public TImpressoraFastReport {
public:
    std::string GetModelo() override { return "Windows Bobina"; }
};
